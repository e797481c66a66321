/*
 * Turns the text of a known-velocity file into table rows, checking each line's numbers but
 * keeping the fields as the texts that were read. A line passes the field count and the row limit
 * before its values are checked, and the first failure throws. Text without any fields gives an
 * empty list, not an error.
 */
#include "survey/known_velocity_file.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/errors.h"
#include "common/number_reader.h"
#include "common/text_lines.h"
#include "common/text_to_number.h"

namespace stratovel {
namespace {

// x and y finite numbers, the velocity above 0, the layer a whole number of
// at least 2 (layer 1 is the direct wave, which has no velocity unknowns;
// the whole part of the number is the layer).
void CheckKnownVelocityFields(const std::string& path, int lineNumber, const std::string& line,
                              const std::vector<std::string>& words) {
  static const char* const kColumns[] = {"x", "y", "velocity", "layer"};
  std::size_t searchFrom = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // Searching from the end of the previous word gives equal fields their own columns: in "2 2
    // 2.8 2" the last 2 is found at index 8, reported as column 9.
    const std::size_t at = line.find(words[k], searchFrom);
    searchFrom = at + words[k].size();
    const std::optional<double> value = TryTextToDouble(words[k]);
    std::string problem;
    if (!value || !std::isfinite(*value))
      problem = " is not a number";
    else if (k == 2 && !(*value > 0))
      problem = " is not a velocity above 0";
    else if (k == 3 && *value < 2)
      problem = " is not a layer number of 2 or more";
    if (!problem.empty())
      throw InputOutputError("Invalid input in \"" + path + "\", line " +
                             std::to_string(lineNumber) + ", column " + std::to_string(at + 1) +
                             " (" + kColumns[k] + "): " + QuoteToken(words[k]) + problem);
  }
}

}  // namespace

std::vector<KnownVelocityRow> ParseKnownVelocityText(const std::string& text,
                                                     const std::string& path) {
  TextLines lines(text);
  std::vector<KnownVelocityRow> rows;
  int lineNumber = 0;
  while (const std::optional<std::string_view> next = lines.Next()) {
    // Counted before blank lines are skipped, so messages give the line's place in the file.
    ++lineNumber;
    const std::string line(*next);
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;
    // CheckKnownVelocityFields reads words[0] to words[3], so the count must be settled first.
    if (words.size() != 4)
      throw InputOutputError("Line " + std::to_string(lineNumber) + " of \"" + path +
                             "\" must hold four fields: x y velocity layer");
    // Tested before the row is added: 999 rows pass, and a further non-blank line with four fields
    // throws.
    if (rows.size() == 999)
      throw InputOutputError("\"" + path + "\" holds more than 999 known velocities");
    CheckKnownVelocityFields(path, lineNumber, line, words);
    rows.push_back({words[0], words[1], words[2], words[3]});
  }
  return rows;
}

std::vector<KnownVelocityRow> ReadKnownVelocityFile(const std::string& path) {
  return ParseKnownVelocityText(ReadTextFile(path), path);
}

}  // namespace stratovel
