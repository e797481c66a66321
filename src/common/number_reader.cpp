#include "common/number_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/errors.h"
#include "common/file_error.h"

namespace stratovel {

namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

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
    if (IsDigit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
  }
  decade += negative ? -exponent : exponent;
  return decade >= 0;
}

}  // namespace

std::string ReadTextFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) ThrowFileError(errno, path);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowFileError(errno, path);
  if (S_ISDIR(info.st_mode)) ThrowFileError(EISDIR, path);

  std::string content;
  if (S_ISREG(info.st_mode) && info.st_size > 0)
    content.reserve(static_cast<std::size_t>(info.st_size));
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
  return content;
}

bool ParseDecimalToken(std::string_view token, double& value) {
  TokenShape shape;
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
  value = negative ? -magnitude : magnitude;
  return true;
}

double NumberReader::ReadNumber() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
  double value = 0.0;
  if (start == pos_ || !ParseDecimalToken(text_.substr(start, pos_ - start), value))
    throw InputOutputError("Invalid input");
  return value;
}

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
