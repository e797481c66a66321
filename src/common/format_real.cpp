/*
 * Turns doubles into text in two ways. The display form is cut to a fixed width, or goes through
 * the exponent form when the number is very small or its integer part too long; the shortest form
 * reads back as the same double.
 */
#include "common/format_real.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace stratovel {

namespace {

// Expects a decimal point in the text: without one, "100" would shrink to "1".
void RemoveTrailingZerosAndPoint(std::string& digits) {
  const std::size_t last = digits.find_last_not_of('0');
  digits.erase(last + 1);
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}

// One digit, point, 14 digits (rounded), "E", exponent without "+" or
// leading zeros; trailing zeros of the mantissa removed.
std::string ExponentForm(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14E", value);
  const std::string text = buffer;
  const std::size_t e = text.find('E');
  std::string mantissa = text.substr(0, e);
  RemoveTrailingZerosAndPoint(mantissa);
  // stoi drops the plus sign and the leading zeros: "+20" gives 20 and "-06" gives -6.
  const int exponent = std::stoi(text.substr(e + 1));
  return mantissa + "E" + std::to_string(exponent);
}

}  // namespace

std::string FormatReal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  if (value == 0.0) return "0";
  if (std::fabs(value) < 0.00001) return ExponentForm(value);

  // |value| < 1e309, so 309 integer digits, sign, point and 15 decimals fit.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.15f", value);
  std::string text = buffer;
  const std::size_t point = text.find('.');
  if (point > 15) return ExponentForm(value);

  // The sign gets a place of its own: -2.25 is cut to "-2.25000000000000", 17 characters, before
  // its zeros go.
  const std::size_t keep = value < 0 ? 17 : 16;
  if (text.size() > keep) text.resize(keep);
  RemoveTrailingZerosAndPoint(text);
  return text;
}

std::string ShortestReal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so result.ptr marks the end.
  return std::string(buffer, result.ptr);
}

}  // namespace stratovel
