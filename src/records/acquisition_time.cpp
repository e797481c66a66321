/*
 * Turns free-form date and time texts into ISO 8601 strings. Both parsers first cut the text into
 * runs of letters and digits, so the kind and number of separators do not matter, then check each
 * field before converting it and the ranges before formatting. Failure is signalled by an empty
 * string, which IsoDateTime uses to decide what it can join. No state is kept between calls.
 */
#include "records/acquisition_time.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace stratovel {
namespace {

// The text split at every character that is neither a letter nor a digit.
std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      current += c;
    } else if (!current.empty()) {
      fields.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

// The limit of nine digits keeps the value within a 32-bit int, so std::stoi on an accepted field
// neither throws nor overflows.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// 1..12 for a month name or its first three letters (any case), else 0.
int MonthOfName(const std::string& name) {
  static const std::array<const char*, 12> kNames = {
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  if (name.size() < 3) return 0;
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t m = 0; m < kNames.size(); ++m) {
    const std::string full = kNames[m];
    // Any prefix of three or more letters matches, so "Sept" gives 9, while "Sep22" matches
    // nothing.
    if (lower.size() <= full.size() && full.compare(0, lower.size(), lower) == 0)
      return static_cast<int>(m) + 1;
  }
  return 0;
}

// Expects text that passed AllDigits. A three-digit year such as "122" is returned unchanged and
// then fails ValidDate's lower limit of 1900.
int FullYear(const std::string& text) {
  const int year = std::stoi(text);
  if (text.size() <= 2) return year >= 70 ? 1900 + year : 2000 + year;
  return year;
}

bool ValidDate(int year, int month, int day) {
  static const std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before the day so that the table index stays within 0..11.
  return year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::string IsoDate(std::string_view date) {
  const std::vector<std::string> f = Fields(date);
  if (f.size() != 3) return "";
  int year = 0, month = 0, day = 0;
  if (AllDigits(f[0]) && f[0].size() == 4 && AllDigits(f[1]) && AllDigits(f[2])) {
    year = std::stoi(f[0]);
    month = std::stoi(f[1]);
    day = std::stoi(f[2]);
  } else if (AllDigits(f[0]) && AllDigits(f[2]) && f[0].size() <= 2) {
    day = std::stoi(f[0]);
    // An unknown month name gives 0, which ValidDate rejects below.
    month = AllDigits(f[1]) ? std::stoi(f[1]) : MonthOfName(f[1]);
    year = FullYear(f[2]);
  } else {
    return "";
  }
  if (!ValidDate(year, month, day)) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string IsoTime(std::string_view time) {
  // Fields split at ":" or "."; a fourth field is the fraction of a second.
  std::vector<std::string> f = Fields(time);
  if (f.size() < 2 || f.size() > 4) return "";
  for (const std::string& field : f)
    if (!AllDigits(field)) return "";
  const int hour = std::stoi(f[0]);
  const int minute = std::stoi(f[1]);
  const int second = f.size() > 2 ? std::stoi(f[2]) : 0;
  // Second 60 is let through for leap seconds.
  if (hour > 23 || minute > 59 || second > 60) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  std::string result = text;
  // The fraction is appended as text, so its leading zeros survive: "13:58:30.05" keeps ".05".
  if (f.size() == 4) result += "." + f[3];
  return result;
}

std::string IsoDateTime(std::string_view date, std::string_view time) {
  const std::string d = IsoDate(date);
  if (d.empty()) return "";
  const std::string t = IsoTime(time);
  return t.empty() ? d : d + "T" + t;
}

}  // namespace stratovel
