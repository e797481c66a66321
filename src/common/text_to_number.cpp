/*
 * Turns typed text into a double: blanks are cut from both ends and the rest goes to
 * ParseDecimalToken, whose refusal becomes nullopt or a ConversionError.
 */
#include "common/text_to_number.h"

#include "common/errors.h"
#include "common/number_reader.h"

namespace stratovel {

namespace {

// The cast keeps bytes of 128 and above, which are negative where char is signed, from passing as
// blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<double> TryTextToDouble(std::string_view text) {
  double value = 0.0;
  if (!ParseDecimalToken(TrimBlanks(text), value)) return std::nullopt;
  return value;
}

double TextToDouble(std::string_view text) {
  if (const auto value = TryTextToDouble(text)) return *value;
  throw ConversionError("\"" + std::string(text) + "\" is not a valid floating point value");
}

}  // namespace stratovel
