/*
 * Loads a text file into memory and reads decimal numbers from it one after another. The reader
 * keeps a position in a text it does not own: reading a number skips blanks, takes the run up to
 * the next blank, checks it against a strict grammar and only then converts it. Failures become
 * InputOutputError, with the line and column computed from the byte offset only when a message
 * needs them. The helpers for UTF-8 serve those messages, so that columns count characters and odd
 * bytes stay readable.
 */
#include "common/number_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/errors.h"
#include "common/file_error.h"

namespace stratovel {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and pass as blanks.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasByteOrderMark(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

// Continuation bytes have the bit pattern 10xxxxxx, so masking the top two bits is enough.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at text[i], 0 when invalid.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  // The leads 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 only code points
  // beyond U+10FFFF, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  // A sequence cut off by the end of the text is invalid; this test also keeps the reads below in
  // range.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if (!IsContinuationByte(text[i + k])) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second > 0x9F) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
  return length;
}

// Owns the descriptor and closes it on every way out, exceptions included. Copying is disabled
// because two owners would close it twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Where the token's digits lie, as checked by the grammar.
struct TokenShape {
  std::string_view integerDigits;
  std::string_view fractionDigits;
  std::string_view exponent;  // optional sign and digits, empty when absent
};

// Walks the token once from left to right. "-12.5e3" gives integer digits "12", fraction "5" and
// exponent "3". The shape is meaningful only when the result is true.
bool MatchDecimalGrammar(std::string_view token, TokenShape& shape) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const std::size_t intStart = i;
  while (i < token.size() && IsDigit(token[i])) ++i;
  shape.integerDigits = token.substr(intStart, i - intStart);
  shape.fractionDigits = {};
  if (i < token.size() && token[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    shape.fractionDigits = token.substr(fracStart, i - fracStart);
  }
  // Accepts "1." and ".5" but rejects a lone point or sign.
  if (shape.integerDigits.empty() && shape.fractionDigits.empty()) return false;
  shape.exponent = {};
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    const std::size_t expStart = ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    if (i == digitsStart) return false;
    shape.exponent = token.substr(expStart, i - expStart);
  }
  // Leftover characters make the token invalid: in "1.5,2" the walk stops at the comma.
  return i == token.size();
}

// For a nonzero number outside the double range: true when its magnitude is
// at least 1 (an overflow), false when it is below 1 (an underflow). The two
// limits are hundreds of decades apart, so the decade of the leading digit
// decides.
bool ExceedsOne(const TokenShape& shape) {
  long long decade = 0;
  const std::size_t lead = shape.integerDigits.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    decade = static_cast<long long>(shape.integerDigits.size() - lead) - 1;
  } else {
    const std::size_t fracLead = shape.fractionDigits.find_first_not_of('0');
    decade = -static_cast<long long>(fracLead) - 1;
  }
  long long exponent = 0;
  bool negative = false;
  for (char c : shape.exponent) {
    if (c == '-') negative = true;
    // Further digits are ignored once the exponent reaches a billion, so a very long exponent
    // cannot overflow the integer while its sign still decides the result.
    if (IsDigit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
  }
  decade += negative ? -exponent : exponent;
  return decade >= 0;
}

}  // namespace

std::string ReadTextFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before it is refused.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) ThrowFileError(errno, path);
  struct stat info {};
  // Checks the open descriptor rather than the path, so the file that is examined is the one that
  // is read.
  if (::fstat(file.Get(), &info) != 0) ThrowFileError(errno, path);
  if (!S_ISREG(info.st_mode)) throw InputOutputError("Not a regular file: \"" + path + "\"");
  // Non-blocking mode was only needed for the opening; it is cleared before the reads.
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string content;
  try {
    // The size is only a hint to save reallocations. The loop reads until the end of the file, so
    // a file that grew or shrank meanwhile is still read as it is.
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        ThrowFileError(errno, path);
      }
      content.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    throw InputOutputError("Not enough memory to read \"" + path + "\" (" +
                           std::to_string(info.st_size) + " bytes)");
  } catch (const std::length_error&) {
    throw InputOutputError("Not enough memory to read \"" + path + "\" (" +
                           std::to_string(info.st_size) + " bytes)");
  }
  return content;
}

TextLocation LocateInText(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  TextLocation location;
  std::size_t lineStart = HasByteOrderMark(text) ? kByteOrderMark.size() : 0;
  for (std::size_t i = lineStart; i < offset; ++i) {
    const char c = text[i];
    // In CR LF only the LF ends the line, so the pair counts once.
    if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
      ++location.Line;
      lineStart = i + 1;
    }
  }
  for (std::size_t i = lineStart; i < offset; ++i)
    if (!IsContinuationByte(text[i])) ++location.Column;
  return location;
}

std::string QuoteToken(std::string_view token) {
  constexpr int kShownCharacters = 40;
  static const char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  int shown = 0;
  std::size_t i = 0;
  while (i < token.size() && shown < kShownCharacters) {
    const auto byte = static_cast<unsigned char>(token[i]);
    const std::size_t length = Utf8SequenceLength(token, i);
    // DEL is valid UTF-8 but not visible, so it is escaped like an invalid byte.
    if (length > 0 && byte != 0x7F) {
      quoted.append(token.substr(i, length));
      i += length;
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
      ++i;
    }
    // An escaped byte counts as one shown character although it takes four in the message.
    ++shown;
  }
  if (i < token.size()) quoted += "...";
  quoted += '"';
  return quoted;
}

std::string InvalidInputPrefix(const std::string& source) {
  if (source.empty()) return "Invalid input";
  return "Invalid input in \"" + source + "\"";
}

NumberReader::NumberReader(std::string_view text, std::string source)
    : text_(text), source_(std::move(source)) {
  if (HasByteOrderMark(text_)) pos_ = tokenStart_ = kByteOrderMark.size();
}

// Leaves value untouched when it returns false.
bool ParseDecimalToken(std::string_view token, double& value) {
  TokenShape shape;
  // The grammar has to come first because from_chars alone would also take "inf" and "nan" and
  // would stop quietly before trailing characters. It also guarantees a non-empty token for
  // front().
  if (!MatchDecimalGrammar(token, shape)) return false;
  // from_chars accepts no leading "+"; the grammar has already been checked.
  const bool negative = token.front() == '-';
  if (token.front() == '+' || negative) token.remove_prefix(1);
  double magnitude = 0.0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the largest double there is no finite value to round to; below
    // the smallest subnormal the nearest double is zero.
    if (ExceedsOne(shape)) return false;
    magnitude = 0.0;
  } else if (result.ec != std::errc() || result.ptr != token.data() + token.size()) {
    return false;
  }
  // The sign is applied last, so "-0" and negative underflows give negative zero.
  value = negative ? -magnitude : magnitude;
  return true;
}

// The position moves past the token before it is checked, so after a failure the reader stands
// behind the bad token and TokenStart() gives its beginning.
double NumberReader::ReadNumber() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
  tokenStart_ = start;
  double value = 0.0;
  if (start == pos_) {
    // The line of the last character that is not blank: where the content ends.
    std::size_t last = start;
    while (last > 0 && IsBlank(text_[last - 1])) --last;
    throw InputOutputError(InvalidInputPrefix(source_) + ", line " +
                           std::to_string(Locate(last > 0 ? last - 1 : 0).Line) +
                           ": the file ends where a number is expected");
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  if (!ParseDecimalToken(token, value)) {
    const TextLocation at = Locate(start);
    throw InputOutputError(InvalidInputPrefix(source_) + ", line " + std::to_string(at.Line) +
                           ", column " + std::to_string(at.Column) + ": " + QuoteToken(token) +
                           " is not a number");
  }
  return value;
}

// After ReadNumber the position is right behind the token, so this drops the rest of that number's
// line. At the end of the text it does nothing.
void NumberReader::SkipLine() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_++];
    if (c == '\n') return;
    if (c == '\r') {
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      return;
    }
  }
}

bool NumberReader::OnlyBlanksRemain() const {
  for (std::size_t i = pos_; i < text_.size(); ++i)
    if (!IsBlank(text_[i])) return false;
  return true;
}

}  // namespace stratovel
