/*
 * Parses, writes and applies the settings text that corrects the geometry and timing of shot
 * records. Each line is cut into tokens that remember their column, LineReader checks them and
 * reports errors at that column, and the entries land in the maps of RecordSettings. Timing
 * settings act before a file is read, through ReadOptionsFor, or afterwards through ApplyTiming;
 * positions are put onto a gather that has already been read.
 */
#include "records/record_settings.h"

#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/number_reader.h"
#include "common/output_file.h"
#include "common/text_lines.h"

namespace stratovel {
namespace {

// Text is a view into the line being parsed, so a token must not outlive the settings text.
struct Token {
  std::string_view Text;
  long Column;  // 1-based
};

// A "#" ends the line even in the middle of a word: "shift 7.dat -2#late" gives three tokens, the
// last one "-2".
std::vector<Token> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') ++i;
    tokens.push_back({line.substr(start, i - start), static_cast<long>(start) + 1});
  }
  return tokens;
}

// Decides whether a name means a number or a file. The limit of nine digits lets callers use stoi
// without overflow; a run of ten digits is therefore taken for a file name.
bool IsWhole(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The tokens of one line with checked access. The path is held by reference and must outlive the
// reader; Text does not check its index, so callers compare with Size first.
class LineReader {
 public:
  LineReader(const std::string& path, long line, std::vector<Token> tokens)
      : path_(path), line_(line), tokens_(std::move(tokens)) {}

  [[noreturn]] void Fail(std::size_t index, const std::string& problem) const {
    if (index < tokens_.size())
      throw FileFormatError(path_, line_, tokens_[index].Column, std::string(tokens_[index].Text),
                            problem);
    // A missing token is reported just behind the last one: for "shift 7.dat" the last token
    // starts at column 7 and is 5 long, which gives column 12.
    const long column =
        tokens_.empty() ? 1 : tokens_.back().Column + static_cast<long>(tokens_.back().Text.size());
    throw FileFormatError(path_, line_, column, "", problem);
  }
  std::size_t Size() const { return tokens_.size(); }
  std::string_view Text(std::size_t i) const { return tokens_[i].Text; }
  double Number(std::size_t i) const {
    double value = 0.0;
    if (i >= tokens_.size()) Fail(i, "a number is missing here");
    // The finite test also turns away an infinity or NaN that the parser might accept.
    if (!ParseDecimalToken(tokens_[i].Text, value) || !std::isfinite(value))
      Fail(i, "is not a number");
    return value;
  }
  // x [y [z]] from token `from` to the end of the line.
  RecordPosition Position(std::size_t from) const {
    if (from >= tokens_.size()) Fail(from, "the position x [y [z]] is missing");
    // Index from + 3 would be a fourth value, so the error points at the first surplus token.
    if (tokens_.size() > from + 3) Fail(from + 3, "is one value too many: a position is x [y [z]]");
    RecordPosition p;
    p.X = Number(from);
    if (from + 1 < tokens_.size()) p.Y = Number(from + 1);
    if (from + 2 < tokens_.size()) p.Z = Number(from + 2);
    return p;
  }

 private:
  const std::string& path_;
  long line_;
  std::vector<Token> tokens_;
};

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// Stops at the first bad line by exception, so a caller gets either all entries or none. Where two
// lines name the same key, the later one replaces the earlier.
RecordSettings ParseRecordSettings(const std::string& text, const std::string& path) {
  RecordSettings settings;
  TextLines lines(text);
  long lineNo = 0;
  while (std::optional<std::string_view> line = lines.Next()) {
    ++lineNo;
    // Blank lines and pure comments give no tokens and are skipped, but they still count in
    // lineNo, so that errors show the line an editor shows.
    const LineReader r(path, lineNo, Tokens(*line));
    if (r.Size() == 0) continue;
    const std::string_view kind = r.Text(0);
    if (r.Size() < 2) r.Fail(1, "a file, shot or channel is missing here");
    const std::string key(r.Text(1));
    if (kind == "source") {
      const RecordPosition p = r.Position(2);
      if (IsWhole(key))
        settings.SourceOfShot[std::stoi(key)] = p;
      else
        settings.SourceOfFile[key] = p;
    } else if (kind == "receiver") {
      // Digits alone in second place are the channel itself: "receiver 1 0 0" has its channel at 1
      // and its position from 2, "receiver 5.dat 1 60" has them at 2 and 3.
      const bool forFile = !IsWhole(key);
      const std::size_t channelAt = forFile ? 2 : 1;
      if (channelAt >= r.Size() || !IsWhole(r.Text(channelAt)))
        r.Fail(channelAt, "is not a channel number");
      const int channel = std::stoi(std::string(r.Text(channelAt)));
      settings.ReceiverOfChannel[{forFile ? key : std::string(), channel}] =
          r.Position(channelAt + 1);
    } else if (kind == "shift") {
      if (r.Size() > 3) r.Fail(3, "is one value too many: shift FILE MS");
      settings.ShiftMs[key] = r.Number(2);
    } else if (kind == "delay-sign") {
      // Points at the gap when the sign is missing, at the surplus token when there are too many.
      if (r.Size() != 3) r.Fail(r.Size() < 3 ? 2 : 3, "delay-sign FILE as-recorded|negated");
      const std::string_view sign = r.Text(2);
      if (sign == "as-recorded")
        settings.Delay[key] = DelaySign::AsRecorded;
      else if (sign == "negated")
        settings.Delay[key] = DelaySign::Negated;
      else
        r.Fail(2, "is neither as-recorded nor negated");
    } else {
      r.Fail(0, "is not an entry (source, receiver, shift or delay-sign)");
    }
  }
  return settings;
}

RecordSettings ReadRecordSettings(const std::string& path) {
  return ParseRecordSettings(ReadTextFile(path), path);
}

namespace {

std::string PositionText(const RecordPosition& p) {
  return ShortestReal(p.X) + " " + ShortestReal(p.Y) + " " + ShortestReal(p.Z);
}

// Refuses names that would be split at a blank, dropped as a comment or taken for a number when
// read back.
const std::string& WritableName(const std::string& name) {
  const bool blank = name.find_first_of(" \t\r\n") != std::string::npos;
  if (name.empty() || blank || name.front() == '#' || IsWhole(name))
    throw InputOutputError("The record name \"" + name +
                           "\" cannot be written to a record settings file (blanks, a leading "
                           "\"#\" or digits alone)");
  return name;
}

}  // namespace

std::string RecordSettingsText(const RecordSettings& settings) {
  std::string text;
  for (const auto& [file, p] : settings.SourceOfFile)
    text += "source " + WritableName(file) + " " + PositionText(p) + "\n";
  for (const auto& [shot, p] : settings.SourceOfShot)
    text += "source " + std::to_string(shot) + " " + PositionText(p) + "\n";
  // The pair's empty file name sorts first, so receivers valid for all files come before those of
  // single files.
  for (const auto& [key, p] : settings.ReceiverOfChannel)
    text += "receiver " + (key.first.empty() ? std::string() : WritableName(key.first) + " ") +
            std::to_string(key.second) + " " + PositionText(p) + "\n";
  for (const auto& [file, ms] : settings.ShiftMs)
    text += "shift " + (file == "*" ? file : WritableName(file)) + " " + ShortestReal(ms) + "\n";
  for (const auto& [file, sign] : settings.Delay)
    text += "delay-sign " + (file == "*" ? file : WritableName(file)) +
            (sign == DelaySign::Negated ? " negated\n" : " as-recorded\n");
  return text;
}

void WriteRecordSettings(const std::string& path, const RecordSettings& settings) {
  // The text is complete before the file is touched, so a name refused by WritableName leaves an
  // existing file as it was.
  WriteWholeFile(path, RecordSettingsText(settings));
}

RecordReadOptions ReadOptionsFor(const RecordSettings& settings, const std::string& path) {
  const std::string name = FileName(path);
  RecordReadOptions options;
  // The order gives the file's own entry the last word. Shift and sign are looked up separately,
  // so a file may have its own shift and still take the sign from "*".
  for (const std::string& key : {std::string("*"), name}) {
    if (auto it = settings.ShiftMs.find(key); it != settings.ShiftMs.end())
      options.TimeShiftMs = it->second;
    if (auto it = settings.Delay.find(key); it != settings.Delay.end()) options.Delay = it->second;
  }
  return options;
}

// A match replaces x, y and z together; coordinates left out of the entry do not keep the header's
// values. Traces without a match stay as they were read.
void ApplyGeometry(const RecordSettings& settings, ShotGather& gather) {
  const std::string name = FileName(gather.Path);
  std::optional<RecordPosition> source;
  if (auto it = settings.SourceOfFile.find(name); it != settings.SourceOfFile.end())
    source = it->second;
  else if (auto s = settings.SourceOfShot.find(gather.ShotNumber); s != settings.SourceOfShot.end())
    source = s->second;
  for (RecordTrace& trace : gather.Traces) {
    if (source) trace.Source = *source;
    if (auto it = settings.ReceiverOfChannel.find({name, trace.Channel});
        it != settings.ReceiverOfChannel.end())
      trace.Receiver = it->second;
    else if (auto all = settings.ReceiverOfChannel.find({std::string(), trace.Channel});
             all != settings.ReceiverOfChannel.end())
      trace.Receiver = all->second;
  }
}

// Adds the difference of two start times and leaves RecordedDelayMs alone, so later changes start
// from the same recorded value. From as-recorded without shift to negated with -1 ms, a recorded 2
// ms gives -3 - 2 = -5 ms. The settings in from must be those DelayMs reflects now; repeating a
// call with the same pair moves the traces again.
void ApplyTiming(const RecordSettings& from, const RecordSettings& to, ShotGather& gather) {
  const RecordReadOptions before = ReadOptionsFor(from, gather.Path);
  const RecordReadOptions after = ReadOptionsFor(to, gather.Path);
  for (RecordTrace& trace : gather.Traces)
    trace.DelayMs +=
        StartTimeMs(trace.RecordedDelayMs, after) - StartTimeMs(trace.RecordedDelayMs, before);
}

}  // namespace stratovel
