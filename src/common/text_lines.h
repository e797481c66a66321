#pragma once
// The lines of a text, one after another: a leading UTF-8 byte-order mark is
// skipped, and a line ends at LF, CR or CR LF (a file's last line needs no
// end). Each line is a view into the text itself, so its offset in the text
// is line.data() - text.data().
//
//   TextLines lines(ReadTextFile(path));   // the text must outlive it
//   while (std::optional<std::string_view> line = lines.Next()) ...

#include <cstddef>
#include <optional>
#include <string_view>

namespace stratovel {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // The next line without its end; nothing after the last line.
  std::optional<std::string_view> Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n' && (pos_ == end || text_[end] == '\r')) ++pos_;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace stratovel
