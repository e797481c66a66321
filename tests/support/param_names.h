#pragma once
// Names and printed forms for the cases of parameterised tests. GoogleTest
// accepts only letters, digits and '_' in a test name, and prints a parameter
// it has no printer for as raw bytes (pointers included, so the listing
// changes from run to run); these give both a readable, stable form.

#include <string>
#include <string_view>

namespace stratovel::testing {

// Text as a test name: letters and digits stay, every other byte becomes a
// word between underscores ("1,5" -> "1_Comma_5", "-.5" -> "Minus_Dot_5",
// "\xd9" -> "xD9"); "" gives "Empty".
std::string NameFromText(std::string_view text);

// A number as a test name, from its shortest exact decimal form:
// -2.25 -> "Minus2p25", 1e-06 -> "1eMinus06", 7 -> "7".
std::string NameFromNumber(double value);

// Text in double quotes, every byte outside printable ASCII (and '"', '\')
// written as a C escape, so that it stays on one line: "a\tb\xD9".
std::string QuotedText(std::string_view text);

}  // namespace stratovel::testing
