#pragma once
// FormatReal: the one way the program turns a double into text (status bar,
// dialog fields, result tables, exchange files).
//
//  - 0 < |v| < 1e-5, or an integer part (with sign) longer than 15 characters:
//    exponent form, 15 significant digits rounded, trailing zeros removed,
//    "E" then the exponent without "+" or leading zeros ("1E-6", "1.5E20").
//  - otherwise fixed form with 15 decimals, cut (not rounded) to 16
//    characters (17 with a leading "-"), then trailing zeros and a trailing
//    point removed ("2", "-2.25", "0.33333333333333").
// Negative zero is written "0". NaN and infinities are written "NaN", "Inf"
// and "-Inf"; the engine never lets them reach a table.

#include <string>

namespace stratovel {

std::string FormatReal(double value);

// The shortest decimal text that reads back as exactly the same double
// ("4.55", "-0", "1e+20"), for files the program reads again (saved picks).
// value must be finite.
std::string ShortestReal(double value);

}  // namespace stratovel
