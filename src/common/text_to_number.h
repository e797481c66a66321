#pragma once
// Conversion of texts typed by the user (dialog fields, known-velocity
// cells). Characters 0..32 around the text are ignored; the rest must be a
// complete decimal number ("." as decimal point, no thousands separators).

#include <optional>
#include <string>
#include <string_view>

namespace stratovel {

// The value, or nothing when the text is not a number.
std::optional<double> TryTextToDouble(std::string_view text);

// The value; throws ConversionError("\"<text>\" is not a valid floating point
// value") when the text is not a number.
double TextToDouble(std::string_view text);

}  // namespace stratovel
