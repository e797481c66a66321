/*
 * Decodes a SEG-2 file held in memory into one ShotGather. ParseSeg2 checks the file header and
 * all trace pointers first, then takes each trace in turn: its descriptor block, its keyword
 * strings, and last its samples. Bytes hides the byte order but checks no offset, so each size
 * test has to stay ahead of the reads that rely on it. Values are looked up by keyword in the
 * trace's strings and then in the file's, and broken structure ends the parse with a
 * RecordFormatError at the byte concerned.
 */
#include "records/seg2_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "common/file_error.h"
#include "records/acquisition_time.h"
#include "records/record_error.h"
#include "records/record_file.h"

namespace stratovel {
namespace {

constexpr std::size_t kFileHeaderSize = 32;
constexpr std::size_t kTraceHeaderSize = 32;
constexpr std::uint16_t kTraceBlockId = 0x4422;

// Reads integers and floats of the file's byte order; every offset has been
// checked against the size before.
class Bytes {
 public:
  Bytes(std::span<const std::byte> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t U8(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
  std::uint16_t U16(std::size_t at) const {
    const unsigned a = U8(at), b = U8(at + 1);
    return static_cast<std::uint16_t>(big_ ? (a << 8) | b : (b << 8) | a);
  }
  // Takes the most significant byte first, wherever the file's order puts it: at offset 0 when
  // big-endian, at offset 3 when little-endian.
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t byte = U8(at + (big_ ? k : 3 - k));
      v = (v << 8) | byte;
    }
    return v;
  }
  std::uint64_t U64(std::size_t at) const {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint64_t byte = U8(at + (big_ ? k : 7 - k));
      v = (v << 8) | byte;
    }
    return v;
  }
  // The view points into the file's bytes and is valid only as long as they are.
  std::string_view Text(std::size_t at, std::size_t length) const {
    return {reinterpret_cast<const char*>(bytes_.data()) + at, length};
  }

 private:
  std::span<const std::byte> bytes_;
  bool big_;
};

// Bytes of data that count samples of a format need; 0 for an unknown code.
std::uint64_t DataBytes(int format, std::uint64_t count) {
  switch (format) {
    case 1:
      return count * 2;
    case 2:
      return count * 4;
    case 3:
      // Format 3 packs four samples into 10 bytes and always fills the last group: 5 samples need
      // (5 + 3) / 4 = 2 groups, 20 bytes.
      return (count + 3) / 4 * 10;
    case 4:
      return count * 4;
    case 5:
      return count * 8;
    default:
      return 0;
  }
}

// Expects a known format and a range already checked with DataBytes, because nothing here tests
// the end of the data.
void DecodeSamples(const Bytes& b, std::size_t at, int format, std::size_t count,
                   std::vector<float>& out) {
  out.resize(count);
  switch (format) {
    case 1:
      // The cast to a signed type of the same width restores negative samples: 0xFFFE becomes -2.
      for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int16_t>(b.U16(at + 2 * i)));
      break;
    case 2:
      for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<std::int32_t>(b.U32(at + 4 * i)));
      break;
    case 3:
      // Each group starts with a 16-bit word of four exponents, followed by four 16-bit mantissas.
      // The inner loop stops at count, so the padding of a partly filled last group is not read as
      // samples.
      for (std::size_t group = 0; group * 4 < count; ++group) {
        const std::size_t base = at + group * 10;
        const unsigned exponents = b.U16(base);
        for (std::size_t k = 0; k < 4 && group * 4 + k < count; ++k) {
          const int mantissa = static_cast<std::int16_t>(b.U16(base + 2 + 2 * k));
          // Sample k has its exponent in bits 4k to 4k + 3: in the word 0x4321 the first sample
          // has 1 and the last has 4.
          const int exponent = static_cast<int>((exponents >> (4 * k)) & 0xFu);
          // Negative mantissas are in one's complement, one off from the int16 reading: 0xFFFA
          // reads as -6 and means -5, and 0xFFFF means 0. With exponent 3, -5 becomes -40.
          const int value = mantissa < 0 ? mantissa + 1 : mantissa;
          out[group * 4 + k] = static_cast<float>(std::ldexp(static_cast<double>(value), exponent));
        }
      }
      break;
    case 4:
      // The bits are reinterpreted after U32 has put them in order, so this works for either byte
      // order.
      for (std::size_t i = 0; i < count; ++i) out[i] = std::bit_cast<float>(b.U32(at + 4 * i));
      break;
    case 5:
      for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(std::bit_cast<double>(b.U64(at + 8 * i)));
      break;
    default:
      break;
  }
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One string's bytes as keyword and value: terminators (NUL and whatever
// else ends it) stripped, line breaks inside the value as "\n".
RecordKeyword SplitKeyword(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF and a lone CR both end up as one line feed: the CR of a pair is dropped and its LF
    // kept by a later pass.
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      // Other control characters become blanks, so that those at the ends fall to the trimming
      // below while those inside still separate words.
      clean += '\n';
    } else if (c == '\0' || (static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\t')) {
      clean += ' ';
    } else {
      clean += c;
    }
  }
  std::size_t begin = 0;
  while (begin < clean.size() && IsSpace(clean[begin])) ++begin;
  std::size_t end = clean.size();
  while (end > begin && IsSpace(clean[end - 1])) --end;
  const std::string_view s = std::string_view(clean).substr(begin, end - begin);
  std::size_t split = 0;
  while (split < s.size() && !IsSpace(s[split])) ++split;
  std::string keyword(s.substr(0, split));
  // Upper case here lets Find compare exactly with the upper-case names used in ParseSeg2.
  for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t valueBegin = split;
  while (valueBegin < s.size() && IsSpace(s[valueBegin])) ++valueBegin;
  return {keyword, std::string(s.substr(valueBegin))};
}

// The strings of a block from `at` up to `limit`, each as keyword and value.
std::vector<RecordKeyword> ReadStrings(const Bytes& b, std::size_t at, std::size_t limit,
                                       const std::string& path, int trace) {
  std::vector<RecordKeyword> keywords;
  std::size_t pos = at;
  // Two bytes must remain for an offset; a block may also end without the closing zero.
  while (pos + 2 <= limit) {
    const std::size_t offset = b.U16(pos);
    if (offset == 0) break;
    // The offset counts its own two bytes, so 20 means 18 characters of text and the next string
    // 20 bytes on. Below 2, offset - 2 would wrap around to a huge length.
    if (offset < 2 || pos + offset > limit)
      throw RecordFormatError(path, trace, pos,
                              "string offset " + std::to_string(offset) + " runs past its block (" +
                                  std::to_string(limit) + " bytes)");
    RecordKeyword kw = SplitKeyword(b.Text(pos + 2, offset - 2));
    if (!kw.first.empty()) keywords.push_back(std::move(kw));
    pos += offset;
  }
  return keywords;
}

// The first match wins when a keyword is repeated. The pointer refers into the list and is lost if
// the list changes.
const std::string* Find(const std::vector<RecordKeyword>& keywords, std::string_view name) {
  for (const RecordKeyword& kw : keywords)
    if (kw.first == name) return &kw.second;
  return nullptr;
}

// The numbers of a value: "12.5 0 603.2", also with commas between.
std::vector<double> Numbers(std::string_view text) {
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
    std::size_t end = i;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != ',' && text[end] != ';') ++end;
    if (end == i) break;
    std::string_view token = text.substr(i, end - i);
    // from_chars does not accept a leading plus sign.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The list ends at the first token that is not wholly a number, and what came before is kept:
    // "12.5 m" gives 12.5 alone.
    if (ec != std::errc() || ptr != token.data() + token.size() || !std::isfinite(value)) break;
    numbers.push_back(value);
    i = end;
  }
  return numbers;
}

// A keyword in the trace hides the file's one even when its value holds no number; the result is
// then empty, with no second look in the file block.
std::optional<double> Number(const std::vector<RecordKeyword>& trace,
                             const std::vector<RecordKeyword>& file, std::string_view name) {
  const std::string* text = Find(trace, name);
  if (!text) text = Find(file, name);
  if (!text) return std::nullopt;
  const std::vector<double> values = Numbers(*text);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::optional<int> WholeNumber(const std::vector<RecordKeyword>& trace,
                               const std::vector<RecordKeyword>& file, std::string_view name) {
  const std::optional<double> v = Number(trace, file, name);
  // The limit keeps the rounded value inside a 32-bit int.
  if (!v || std::abs(*v) > 2.0e9) return std::nullopt;
  return static_cast<int>(std::lround(*v));
}

// Needs at least x; further numbers fill y and z, and those after the third are ignored.
std::optional<RecordPosition> Location(const std::vector<RecordKeyword>& trace,
                                       const std::vector<RecordKeyword>& file,
                                       std::string_view name) {
  const std::string* text = Find(trace, name);
  if (!text) text = Find(file, name);
  if (!text) return std::nullopt;
  const std::vector<double> v = Numbers(*text);
  if (v.empty()) return std::nullopt;
  RecordPosition p;
  p.X = v[0];
  if (v.size() > 1) p.Y = v[1];
  if (v.size() > 2) p.Z = v[2];
  return p;
}

std::string Need(std::uint64_t bytes) {
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool LooksLikeSeg2(std::span<const std::byte> head) {
  if (head.size() < 2) return false;
  const auto a = static_cast<unsigned>(head[0]), b = static_cast<unsigned>(head[1]);
  return (a == 0x55 && b == 0x3A) || (a == 0x3A && b == 0x55);
}

ShotGather ParseSeg2(std::span<const std::byte> bytes, const std::string& path,
                     const RecordReadOptions& options) {
  // Everything read from the fixed header below lies within these 32 bytes.
  if (bytes.size() < kFileHeaderSize)
    throw RecordFormatError(path, 0, bytes.size(),
                            "the file ends inside its 32-byte descriptor block");
  if (!LooksLikeSeg2(bytes))
    throw RecordFormatError(path, 0, 0, "not a SEG-2 file (it does not begin with 55 3A or 3A 55)");
  // The block id is 0x3A55, so a leading 3A means the high byte comes first.
  const bool bigEndian = static_cast<unsigned>(bytes[0]) == 0x3A;
  const Bytes b(bytes, bigEndian);
  const std::size_t size = b.Size();
  const std::size_t pointerBlock = b.U16(4);
  const std::size_t traceCount = b.U16(6);
  // Keeps the pointer loop inside the block: 24 traces need 96 bytes.
  if (traceCount * 4 > pointerBlock)
    throw RecordFormatError(path, 0, 6,
                            std::to_string(traceCount) + " traces need " + Need(traceCount * 4) +
                                " of trace pointers, the pointer block has " + Need(pointerBlock));
  const std::size_t stringsStart = kFileHeaderSize + pointerBlock;
  if (stringsStart > size)
    throw RecordFormatError(
        path, 0, size,
        "the file ends inside its trace pointer block (" + Need(pointerBlock) + " from byte 32)");

  std::vector<std::size_t> pointers(traceCount);
  // The file's strings run up to the nearest trace block. Pointers need not be in ascending order,
  // hence the minimum; without traces the strings may run to the end of the file.
  std::size_t firstTrace = size;
  for (std::size_t i = 0; i < traceCount; ++i) {
    const std::size_t at = kFileHeaderSize + 4 * i;
    pointers[i] = b.U32(at);
    // Room for a full 32-byte trace header is required here, so the fixed fields of each trace can
    // be read later without another test.
    if (pointers[i] < stringsStart || pointers[i] + kTraceHeaderSize > size)
      throw RecordFormatError(path, static_cast<int>(i + 1), at,
                              "trace pointer " + std::to_string(pointers[i]) +
                                  (pointers[i] < stringsStart
                                       ? " points into the file descriptor block"
                                       : " points past the end of the file (" + Need(size) + ")"));
    firstTrace = std::min(firstTrace, pointers[i]);
  }

  ShotGather gather;
  gather.Path = path;
  gather.Format = "SEG-2";
  gather.Keywords = ReadStrings(b, stringsStart, firstTrace, path, 0);
  gather.Traces.resize(traceCount);

  for (std::size_t i = 0; i < traceCount; ++i) {
    const int traceNo = static_cast<int>(i + 1);
    const std::size_t p = pointers[i];
    if (b.U16(p) != kTraceBlockId)
      throw RecordFormatError(path, traceNo, p, "no trace descriptor block (id 0x4422) here");
    const std::size_t blockSize = b.U16(p + 2);
    const std::uint64_t dataSize = b.U32(p + 4);
    const std::uint64_t sampleCount = b.U32(p + 8);
    const int format = b.U8(p + 12);
    // The string block runs from p + 32 to p + blockSize, so a smaller size would put its end
    // before its start.
    if (blockSize < kTraceHeaderSize || p + blockSize > size)
      throw RecordFormatError(
          path, traceNo, p + 2,
          "trace descriptor size " + std::to_string(blockSize) +
              (blockSize < kTraceHeaderSize ? " is below 32 bytes"
                                            : " runs past the end of the file"));
    // Computed in 64 bits, where a 32-bit sample count times 8 cannot overflow.
    const std::uint64_t needed = DataBytes(format, sampleCount);
    // A zero need is an error only when there are samples; an empty trace passes whatever its
    // format code.
    if (needed == 0 && sampleCount > 0)
      throw RecordFormatError(
          path, traceNo, p + 12,
          "unknown sample format code " + std::to_string(format) + " (1, 2, 3, 4 or 5)");
    if (dataSize != needed)
      throw RecordFormatError(path, traceNo, p + 4,
                              "data size " + std::to_string(dataSize) + " does not match " +
                                  std::to_string(sampleCount) + " samples of format " +
                                  std::to_string(format) + " (" + Need(needed) + ")");
    const std::size_t dataStart = p + blockSize;
    // Together with the size match above, this ties the sample count to bytes really present,
    // before DecodeSamples allocates memory for it.
    if (dataStart + dataSize > size)
      throw RecordFormatError(path, traceNo, size,
                              "the file ends inside the trace's samples (" + Need(dataSize) +
                                  " from byte " + std::to_string(dataStart) + ")");

    RecordTrace& trace = gather.Traces[i];
    trace.Keywords = ReadStrings(b, p + kTraceHeaderSize, p + blockSize, path, traceNo);
    const auto& tk = trace.Keywords;
    const auto& fk = gather.Keywords;
    const std::optional<double> interval = Number(tk, fk, "SAMPLE_INTERVAL");
    // The negated comparison rejects zero and negative intervals; more than 1000 s is refused too.
    if (!interval || !(*interval > 0.0) || *interval > 1.0e3)
      throw RecordFormatError(
          path, traceNo, p,
          interval ? "sample interval " + std::to_string(*interval) + " s is not a positive time"
                   : std::string("the trace has no SAMPLE_INTERVAL"));
    // The file gives seconds, the trace keeps milliseconds: 0.00025 becomes 0.25.
    trace.SampleIntervalMs = *interval * 1000.0;
    // Kept apart from DelayMs, before sign and shift, because ApplyTiming works out new start
    // times from it.
    trace.RecordedDelayMs = Number(tk, fk, "DELAY").value_or(0.0) * 1000.0;
    trace.DelayMs = StartTimeMs(trace.RecordedDelayMs, options);
    trace.DescalingFactor = Number(tk, fk, "DESCALING_FACTOR").value_or(1.0);
    if (auto s = Location(tk, fk, "SOURCE_LOCATION")) trace.Source = *s;
    if (auto r = Location(tk, fk, "RECEIVER_LOCATION")) trace.Receiver = *r;
    // Without a channel number, the trace's 1-based place in the file serves.
    trace.Channel = WholeNumber(tk, fk, "CHANNEL_NUMBER").value_or(traceNo);
    trace.SourceStation = WholeNumber(tk, fk, "SOURCE_STATION_NUMBER");
    trace.ReceiverStation = WholeNumber(tk, fk, "RECEIVER_STATION_NUMBER");
    trace.Stack = WholeNumber(tk, fk, "STACK").value_or(1);
    DecodeSamples(b, dataStart, format, static_cast<std::size_t>(sampleCount), trace.Samples);
  }

  // For values that belong to the whole record: the file's strings first, then the traces in
  // order, up to the first hit. The pointers stay valid because the keyword lists no longer
  // change.
  const auto findAny = [&](std::string_view name) -> const std::string* {
    if (const std::string* s = Find(gather.Keywords, name)) return s;
    for (const RecordTrace& t : gather.Traces)
      if (const std::string* s = Find(t.Keywords, name)) return s;
    return nullptr;
  };
  if (const std::string* date = findAny("ACQUISITION_DATE")) {
    const std::string* time = findAny("ACQUISITION_TIME");
    gather.AcquisitionTime = IsoDateTime(*date, time ? *time : std::string());
  }
  if (const std::string* note = findAny("NOTE")) gather.Note = *note;
  std::optional<int> shot;
  if (const std::string* s = findAny("SHOT_SEQUENCE_NUMBER")) {
    const std::vector<double> v = Numbers(*s);
    if (!v.empty() && std::abs(v[0]) < 2.0e9) shot = static_cast<int>(std::lround(v[0]));
  }
  // The digits of the file name are used when the keyword is absent, holds no number or is out of
  // range.
  gather.ShotNumber = shot ? *shot : NumberInFileName(path);
  return gather;
}

ShotGather ReadSeg2File(const std::string& path, const RecordReadOptions& options) {
  const std::vector<std::byte> bytes = ReadRecordFile(path);
  return ParseSeg2(bytes, path, options);
}

}  // namespace stratovel
