/*
 * Tests the SEG-2 reader on a recorded field file, on files built in memory and on damaged copies.
 * The constructed tests fill a Seg2Recipe, turn it into bytes with BuildSeg2 and AsBytes, and
 * compare what ParseSeg2 returns with values known beforehand. The damage tests start from the
 * small file of TwoTraces, alter its bytes or its length, and expect a RecordFormatError. Sample
 * bytes must be encoded in the same byte order as the recipe's BigEndian flag, because the builder
 * copies them unchanged.
 */
#include "records/seg2_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/record_error.h"
#include "records/seg2_builder.h"

namespace stratovel {
namespace {

using testing::AsBytes;
using testing::BuildSeg2;
using testing::Float32Data;
using testing::Seg2Recipe;
using testing::Seg2TraceRecipe;

std::string FieldRecord(const std::string& name) {
  return std::string(STRATOVEL_SOURCE_DIR) + "/tests/data/records/field_example_02/" + name;
}

// Shot 1 of the field line: 24 channels of 4000 float32 samples at 0.25 ms,
// geophones every 5 m from 0 m, the shot at -2.5 m (its SOURCE_LOCATION).
TEST(Seg2FieldRecord, ReadsHeadersAndSamples) {
  const ShotGather g = ReadSeg2File(FieldRecord("1.dat"));
  EXPECT_EQ(g.Format, "SEG-2");
  ASSERT_EQ(g.Traces.size(), 24u);
  EXPECT_EQ(g.ShotNumber, 1);
  EXPECT_EQ(g.AcquisitionTime, "2022-03-22T13:58:30");
  for (std::size_t i = 0; i < g.Traces.size(); ++i) {
    const RecordTrace& t = g.Traces[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.Channel, static_cast<int>(i) + 1);
    EXPECT_EQ(t.SampleCount(), 4000u);
    EXPECT_DOUBLE_EQ(t.SampleIntervalMs, 0.25);
    EXPECT_DOUBLE_EQ(t.DelayMs, 0.0);
    EXPECT_NEAR(t.DescalingFactor, 4.2704e-5, 1e-12);
    EXPECT_DOUBLE_EQ(t.Receiver.X, 5.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(t.Source.X, -2.5);
  }
}

TEST(Seg2Constructed, FloatSamplesInBothByteOrders) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    Seg2Recipe recipe;
    recipe.BigEndian = big;
    // The date is read as day, month, year, giving 3 April. Both numbers are at most 12, so a
    // reader that swapped them would still return a valid date, but the wrong one.
    recipe.FileStrings = {"ACQUISITION_DATE 03/04/2021", "ACQUISITION_TIME 07:05:09"};
    // The header strings give times in seconds and the trace holds milliseconds: 0.0005 becomes
    // 0.5 and -0.002 becomes -2.
    recipe.Traces.push_back({4,
                             3,
                             Float32Data({1.5f, -2.0f, 0.25f}, big),
                             {"SAMPLE_INTERVAL 0.0005", "DELAY -0.002", "CHANNEL_NUMBER 7",
                              "SOURCE_LOCATION 1.5 2 3", "RECEIVER_LOCATION 10"}});
    const ShotGather g = ParseSeg2(AsBytes(BuildSeg2(recipe).Bytes), "x.sg2");
    ASSERT_EQ(g.Traces.size(), 1u);
    const RecordTrace& t = g.Traces[0];
    // These values are exact in float32, so the samples can be compared without a tolerance.
    EXPECT_EQ(t.Samples, (std::vector<float>{1.5f, -2.0f, 0.25f}));
    EXPECT_DOUBLE_EQ(t.SampleIntervalMs, 0.5);
    EXPECT_DOUBLE_EQ(t.DelayMs, -2.0);
    EXPECT_EQ(t.Channel, 7);
    EXPECT_DOUBLE_EQ(t.Source.Y, 2.0);
    EXPECT_DOUBLE_EQ(t.Source.Z, 3.0);
    EXPECT_DOUBLE_EQ(t.Receiver.X, 10.0);
    EXPECT_EQ(g.AcquisitionTime, "2021-04-03T07:05:09");
  }
}

std::vector<std::uint8_t> U16Data(const std::vector<std::uint16_t>& values, bool big) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t v : values) testing::PutU16(out, v, big);
  return out;
}

std::vector<std::uint8_t> U32Data(const std::vector<std::uint32_t>& values, bool big) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values) testing::PutU32(out, v, big);
  return out;
}

// Each double goes out as two 32-bit halves. The order of the halves has to follow the byte order
// too, since PutU32 only orders the bytes within one half: -7.5 is 0xC01E000000000000, which
// starts with C0 1E in big-endian order and ends with 1E C0 in little-endian order.
std::vector<std::uint8_t> Float64Data(const std::vector<double>& values, bool big) {
  std::vector<std::uint8_t> out;
  for (double v : values) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto hi = static_cast<std::uint32_t>(bits >> 32), lo = static_cast<std::uint32_t>(bits);
    testing::PutU32(out, big ? hi : lo, big);
    testing::PutU32(out, big ? lo : hi, big);
  }
  return out;
}

// One row serves both byte orders: Data is a function that encodes the same values in the order
// asked for, while Count and Expected stay the same.
struct FormatCase {
  const char* Name;
  int Format;
  std::uint32_t Count;
  std::vector<std::uint8_t> (*Data)(bool big);
  std::vector<float> Expected;
};

// Format 3 worked out by hand. Group 1: exponents 0x3210 give samples 0..3
// the exponents 0, 1, 2, 3; mantissas 5, 0xFFFD (-3 in one's complement is
// -2), 0x7FFF (32767) and 0xFFFF (-0): 5 * 1, -2 * 2, 32767 * 4, 0 * 8.
// Group 2 holds one sample: exponent 0xF (bits 0..3 of 0x000F), mantissa
// 1: 2^15. A short group still takes its 10 bytes.
std::vector<std::uint8_t> Packed20(bool big) {
  // Ten 16-bit words make two groups of five words, 20 bytes in all, although only five samples
  // are counted.
  return U16Data({0x3210, 5, 0xFFFD, 0x7FFF, 0xFFFF, 0x000F, 1, 0, 0, 0}, big);
}

const FormatCase kFormats[] = {
    {"int16",
     1,
     3,
     [](bool big) {
       // Format 1 is two's complement, unlike the mantissas of format 3: 0xFFFF is -1 here, and
       // 0x8000 is the lowest value, -32768.
       return U16Data({1, 0xFFFF, 0x8000}, big);
     },
     {1, -1, -32768}},
    {"int32",
     2,
     2,
     [](bool big) {
       // 70000 does not fit in 16 bits, so a reader that took only half of each word would fail
       // here.
       return U32Data({70000, 0xFFFFFFFE}, big);
     },
     {70000, -2}},
    {"packed20", 3, 5, Packed20, {5, -4, 131068, 0, 32768}},
    {"float32",
     4,
     2,
     [](bool big) {
       return Float32Data({0.5f, -3.25f}, big);
     },
     {0.5f, -3.25f}},
    {"float64",
     5,
     2,
     [](bool big) {
       // 1e-3 has no exact binary form; the expected value is the float nearest to it, as samples
       // are kept in single precision.
       return Float64Data({1e-3, -7.5}, big);
     },
     {1e-3f, -7.5f}},
};

TEST(Seg2Constructed, EveryFormatInBothByteOrders) {
  for (const FormatCase& c : kFormats)
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (big ? " big-endian" : " little-endian"));
      Seg2Recipe recipe;
      recipe.BigEndian = big;
      recipe.Traces.push_back({c.Format, c.Count, c.Data(big), {"SAMPLE_INTERVAL 0.001"}});
      const ShotGather g = ParseSeg2(AsBytes(BuildSeg2(recipe).Bytes), "f.sg2");
      ASSERT_EQ(g.Traces.size(), 1u);
      EXPECT_EQ(g.Traces[0].Samples, c.Expected);
    }
}

// Terminators as seismographs write them: none at all, CR LF, a NUL pair,
// and lines of a NOTE broken by LF inside one string.
TEST(Seg2Constructed, OddTerminatorsAndFreeFormStrings) {
  const std::vector<std::vector<std::uint8_t>> terminators = {{}, {'\r', '\n'}, {0, 0}, {0}};
  for (const auto& terminator : terminators) {
    SCOPED_TRACE(terminator.size());
    Seg2Recipe recipe;
    recipe.Terminator = terminator;
    // The keyword in lower case with blanks around it must still be recognised, while the free
    // text and the empty string must be passed over without an error. The date with the year first
    // keeps its order, and the fraction of the second is kept.
    recipe.FileStrings = {"NOTE line one\nline two", "  acquisition_date   2022-03-22  ",
                          "ACQUISITION_TIME 13:58:30.5", "FREE TEXT WITHOUT MEANING", ""};
    // A tab may separate keyword and value, and commas may separate coordinates.
    recipe.Traces.push_back({4,
                             1,
                             Float32Data({1.0f}, false),
                             {"SAMPLE_INTERVAL\t0.00025", "RECEIVER_LOCATION 5,0,603.2",
                              "SOURCE_STATION_NUMBER 12", "STACK 4"}});
    const ShotGather g = ParseSeg2(AsBytes(BuildSeg2(recipe).Bytes), "t.sg2");
    EXPECT_EQ(g.Note, "line one\nline two");
    EXPECT_EQ(g.AcquisitionTime, "2022-03-22T13:58:30.5");
    const RecordTrace& t = g.Traces.at(0);
    EXPECT_DOUBLE_EQ(t.SampleIntervalMs, 0.25);
    EXPECT_DOUBLE_EQ(t.Receiver.Z, 603.2);
    EXPECT_EQ(t.SourceStation, 12);
    EXPECT_EQ(t.Stack, 4);
    EXPECT_EQ(t.Channel, 1);  // no CHANNEL_NUMBER: the trace's place
  }
}

TEST(Seg2Constructed, DelaySignOverrideAndTimeShift) {
  Seg2Recipe recipe;
  recipe.Traces.push_back({4, 1, Float32Data({0}, false), {"SAMPLE_INTERVAL 0.001", "DELAY 0.01"}});
  // The same bytes are parsed twice, so only the options can account for the different start
  // times.
  const auto bytes = AsBytes(BuildSeg2(recipe).Bytes);
  EXPECT_DOUBLE_EQ(ParseSeg2(bytes, "d").Traces[0].DelayMs, 10.0);
  RecordReadOptions options;
  options.Delay = DelaySign::Negated;
  options.TimeShiftMs = 2.5;
  // The sign is applied before the shift: 0.01 s is 10 ms, negated -10, plus 2.5 gives -7.5.
  // Negating after the shift would give -12.5.
  EXPECT_DOUBLE_EQ(ParseSeg2(bytes, "d", options).Traces[0].DelayMs, -7.5);
}

// A small valid file to damage: two traces of four float32 samples.
testing::Seg2Layout TwoTraces() {
  // Header, pointers and the empty string list take 42 bytes, padded to 44, where trace 1 starts.
  // Each trace takes 60 bytes of descriptor and strings plus 16 of samples, so trace 2 starts at
  // 120 and the file has 196 bytes.
  Seg2Recipe recipe;
  for (int i = 0; i < 2; ++i)
    recipe.Traces.push_back({4, 4, Float32Data({1, 2, 3, 4}, false), {"SAMPLE_INTERVAL 0.0005"}});
  return BuildSeg2(recipe);
}

// Writes in little-endian order, matching the files of TwoTraces. It overwrites and does not
// extend, so the four bytes from `at` must lie inside the file.
void SetU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Some expected offsets depend on the layout and cannot stand in the table. Byte then holds a
// marker close to UINT64_MAX, which the test replaces once the damaged file exists: minus 1 is the
// data size of trace 1, minus 2 the format code of trace 2, minus 3 the start of trace 1.
struct DamageCase {
  const char* Name;
  void (*Damage)(testing::Seg2Layout& file);
  int Trace;            // named in the message (0: the file's header)
  std::uint64_t Byte;   // UINT64_MAX: the file's size after the damage
  const char* Problem;  // part of the message
};

// The number of traces is at byte 6 and the pointers start at byte 32, so the pointer of trace 2
// is at 36. Within a trace's descriptor the data size is at 4 and the format code at 12. Traces
// are numbered from 1.
const DamageCase kDamages[] = {
    {"cut inside the descriptor block", [](testing::Seg2Layout& f) { f.Bytes.resize(20); }, 0,
     UINT64_MAX, "ends inside its 32-byte descriptor block"},
    {"not SEG-2", [](testing::Seg2Layout& f) { f.Bytes[0] = 'P'; }, 0, 0, "not a SEG-2 file"},
    {"N * 4 > M",
     [](testing::Seg2Layout& f) {
       f.Bytes[6] = 3;  // three traces in a pointer block of 8 bytes
     },
     0, 6, "3 traces need 12 bytes of trace pointers, the pointer block has 8 bytes"},
    {"pointer past the end", [](testing::Seg2Layout& f) { SetU32(f.Bytes, 36, 1000000); }, 2, 36,
     "trace pointer 1000000 points past the end of the file"},
    {"cut inside the samples of the last trace",
     [](testing::Seg2Layout& f) { f.Bytes.resize(f.Bytes.size() - 3); }, 2, UINT64_MAX,
     "the file ends inside the trace's samples"},
    {"data size disagrees with the samples",
     [](testing::Seg2Layout& f) { SetU32(f.Bytes, f.TracePointers[0] + 4, 12); }, 1, UINT64_MAX - 1,
     "data size 12 does not match 4 samples of format 4 (16 bytes)"},
    {"unknown format code", [](testing::Seg2Layout& f) { f.Bytes[f.TracePointers[1] + 12] = 7; }, 2,
     UINT64_MAX - 2, "unknown sample format code 7"},
    {"no trace descriptor at the pointer",
     [](testing::Seg2Layout& f) { f.Bytes[f.TracePointers[0]] = 0; }, 1, UINT64_MAX - 3,
     "no trace descriptor block"},
};

TEST(Seg2Damaged, EachFaultNamesFileTraceAndByte) {
  for (const DamageCase& c : kDamages) {
    SCOPED_TRACE(c.Name);
    testing::Seg2Layout file = TwoTraces();
    c.Damage(file);
    std::uint64_t byte = c.Byte;
    // The size has to be taken after the damage: cutting three bytes off the 196 makes the
    // expected offset 193.
    if (byte == UINT64_MAX) byte = file.Bytes.size();
    // Offsets inside a trace's descriptor: its pointer plus the field's place.
    if (c.Byte == UINT64_MAX - 1) byte = file.TracePointers[0] + 4;
    if (c.Byte == UINT64_MAX - 2) byte = file.TracePointers[1] + 12;
    if (c.Byte == UINT64_MAX - 3) byte = file.TracePointers[0];
    try {
      ParseSeg2(AsBytes(file.Bytes), "shot7.sg2");
      // Reached only when the damaged file was parsed without an error.
      ADD_FAILURE() << "accepted";
    } catch (const RecordFormatError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"shot7.sg2\""), std::string::npos) << message;
      EXPECT_EQ(e.Trace(), c.Trace) << message;
      EXPECT_EQ(e.ByteOffset(), byte) << message;
      EXPECT_NE(message.find(c.Problem), std::string::npos) << message;
      // Faults in the file's header carry trace 0, so no trace number is looked for in their
      // message.
      if (c.Trace > 0) {
        EXPECT_NE(message.find("trace " + std::to_string(c.Trace)), std::string::npos);
      }
    }
  }
}

// Every prefix of a valid file is refused cleanly (never read past the end).
TEST(Seg2Damaged, EveryTruncationIsRefused) {
  const testing::Seg2Layout file = TwoTraces();
  // Starts with an empty file and stops one byte short of the whole, which is valid. The longest
  // cut lacks just the last byte of the last sample and must still be refused.
  for (std::size_t size = 0; size < file.Bytes.size(); ++size) {
    std::vector<std::uint8_t> cut(file.Bytes.begin(), file.Bytes.begin() + static_cast<long>(size));
    EXPECT_THROW(ParseSeg2(AsBytes(cut), "cut.sg2"), RecordFormatError) << size;
  }
}

// A file that cannot be opened has no bytes to parse, so there is no trace or offset to check,
// only the kind of error.
TEST(Seg2FieldRecord, MissingFileIsAnInputOutputError) {
  EXPECT_THROW(ReadSeg2File(FieldRecord("no such.dat")), InputOutputError);
}

}  // namespace
}  // namespace stratovel
