/*
 * Builds test names and quoted text byte by byte. NameFromText keeps runs of letters and digits
 * and puts a word for each other byte, taken from WordFor, or from HexByte when WordFor returns
 * null. QuotedText uses the same HexByte for the bytes it cannot show, so both write such a byte
 * with the same two digits.
 */
#include "support/param_names.h"

#include <charconv>
#include <cstdio>

namespace stratovel::testing {
namespace {

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* WordFor(char c) {
  switch (c) {
    case ' ':
      return "Space";
    case '\t':
      return "Tab";
    case '\n':
      return "LF";
    case '\r':
      return "CR";
    case '.':
      return "Dot";
    case ',':
      return "Comma";
    case '-':
      return "Minus";
    case '+':
      return "Plus";
    case '#':
      return "Hash";
    case '_':
      return "Underscore";
    case '/':
      return "Slash";
    case '=':
      return "Equals";
    default:
      return nullptr;
  }
}

std::string HexByte(char c) {
  char hex[4];
  // Without the cast a negative char would be widened with its sign: byte D9 would format as
  // FFFFFFD9 and be cut to FFF.
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
  return hex;
}

}  // namespace

std::string NameFromText(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  bool inWord = false;  // the last part was letters and digits
  for (const char c : text) {
    if (IsLetterOrDigit(c)) {
      // Only the first character of a run gets a separator, and none at the start of the name, so
      // "a1,5" gives a1_Comma_5.
      if (!inWord && !name.empty()) name += '_';
      name += c;
      inWord = true;
      continue;
    }
    if (!name.empty()) name += '_';
    if (const char* word = WordFor(c)) {
      name += word;
    } else {
      name += 'x';
      name += HexByte(c);
    }
    inWord = false;
  }
  return name;
}

std::string NameFromNumber(double value) {
  char digits[32];
  // to_chars writes no terminating zero, so the loop must stop at the pointer it returns.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string name;
  for (const char* p = digits; p != end; ++p) {
    if (*p == '-')
      name += "Minus";
    else if (*p == '.')
      name += 'p';
    else if (*p != '+')
      name += *p;
  }
  return name;
}

std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        // Bytes above 7F fail this test whether char is signed or not.
        if (c >= ' ' && c <= '~')
          quoted += c;
        else {
          quoted += "\\x";
          quoted += HexByte(c);
        }
    }
  }
  return quoted + '"';
}

}  // namespace stratovel::testing
