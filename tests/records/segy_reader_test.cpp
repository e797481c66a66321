#include "records/segy_reader.h"

#include <gtest/gtest.h>
#include <segyio/segy.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "records/record_error.h"
#include "records/record_reader.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

struct SegyTrace {
  int FieldRecord;
  int Channel;
  int SourceX, SourceY, GroupX, GroupY;  // as stored, before the scalar
  int ReceiverElevation, SourceElevation;
  int Delay;  // ms
  std::vector<float> Samples;
};

// Writes a revision-1 SEG-Y file through segyio itself: IEEE or IBM floats,
// in either byte order, coordinates stored with scalar xyScalar (bytes
// 71-72) and elevations with zScalar (69-70), 500 µs sampling.
void WriteSegy(const std::string& path, int format, bool littleEndian,
               const std::vector<SegyTrace>& traces, int xyScalar, int zScalar) {
  const int samples = static_cast<int>(traces.front().Samples.size());
  { std::ofstream(path, std::ios::binary); }
  segy_file* fp = segy_open(path.c_str(), "r+b");
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(segy_set_format(fp, format | (littleEndian ? SEGY_LSB : SEGY_MSB)), SEGY_OK);
  std::vector<char> text(3200, ' ');
  ASSERT_EQ(segy_write_textheader(fp, 0, text.data()), SEGY_OK);
  std::vector<char> bin(static_cast<std::size_t>(segy_binheader_size()), 0);
  segy_set_bfield(bin.data(), SEGY_BIN_INTERVAL, 500);
  segy_set_bfield(bin.data(), SEGY_BIN_SAMPLES, samples);
  segy_set_bfield(bin.data(), SEGY_BIN_FORMAT, format);
  segy_set_bfield(bin.data(), SEGY_BIN_SEGY_REVISION, 0x0100);
  ASSERT_EQ(segy_write_binheader(fp, bin.data()), SEGY_OK);
  const long trace0 = 3600;
  const int bsize = segy_trsize(format, samples);
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const SegyTrace& t = traces[i];
    std::vector<char> header(SEGY_TRACE_HEADER_SIZE, 0);
    segy_set_field(header.data(), SEGY_TR_FIELD_RECORD, t.FieldRecord);
    segy_set_field(header.data(), SEGY_TR_NUMBER_ORIG_FIELD, t.Channel);
    segy_set_field(header.data(), SEGY_TR_SOURCE_GROUP_SCALAR, xyScalar);
    segy_set_field(header.data(), SEGY_TR_ELEV_SCALAR, zScalar);
    segy_set_field(header.data(), SEGY_TR_SOURCE_X, t.SourceX);
    segy_set_field(header.data(), SEGY_TR_SOURCE_Y, t.SourceY);
    segy_set_field(header.data(), SEGY_TR_GROUP_X, t.GroupX);
    segy_set_field(header.data(), SEGY_TR_GROUP_Y, t.GroupY);
    segy_set_field(header.data(), SEGY_TR_RECV_GROUP_ELEV, t.ReceiverElevation);
    segy_set_field(header.data(), SEGY_TR_SOURCE_SURF_ELEV, t.SourceElevation);
    segy_set_field(header.data(), SEGY_TR_DELAY_REC_TIME, t.Delay);
    segy_set_field(header.data(), SEGY_TR_SAMPLE_COUNT, samples);
    segy_set_field(header.data(), SEGY_TR_SAMPLE_INTER, 500);
    ASSERT_EQ(segy_write_traceheader(fp, static_cast<int>(i), header.data(), trace0, bsize),
              SEGY_OK);
    std::vector<float> data = t.Samples;
    segy_from_native(format, samples, data.data());
    ASSERT_EQ(segy_writetrace(fp, static_cast<int>(i), data.data(), trace0, bsize), SEGY_OK);
  }
  segy_close(fp);
}

// Two shots of two traces. Coordinates stored in centimetres (scalar -100)
// and elevations in decimetres (scalar -10): source x 1234 -> 12.34 m,
// elevation 6032 -> 603.2 m; a positive scalar multiplies.
const std::vector<SegyTrace> kTraces = {
    {7, 1, 1234, 0, 2000, 50, 6032, 6040, 0, {0.0f, 1.5f, -2.25f, 1024.0f}},
    {7, 2, 1234, 0, 2500, 50, 6030, 6040, 0, {1.0f, 0.0f, 0.5f, -1.0f}},
    {8, 1, 5000, 0, 2000, 50, 6032, 6041, -4, {3.0f, 2.0f, 1.0f, 0.0f}},
    {8, 2, 5000, 0, 2500, 50, 6030, 6041, -4, {0.25f, -0.25f, 8.0f, 16.0f}},
};

std::vector<ShotGather> ReadAll(const std::string& path, const RecordReadOptions& options = {}) {
  std::vector<ShotGather> gathers;
  ForEachGather(path, options, [&](ShotGather& g) { gathers.push_back(g); });
  return gathers;
}

TEST(SegyReader, WrittenBySegyioInBothByteOrdersWithScaledCoordinates) {
  testing::TempDir dir;
  for (int format : {SEGY_IEEE_FLOAT_4_BYTE, SEGY_IBM_FLOAT_4_BYTE})
    for (bool lsb : {false, true}) {
      SCOPED_TRACE(std::to_string(format) + (lsb ? " LSB" : " MSB"));
      const std::string path = dir.File("line.sgy");
      WriteSegy(path, format, lsb, kTraces, -100, -10);
      const std::string bytes = testing::ReadAll(path);  // the format code as on disk
      ASSERT_EQ(bytes.at(lsb ? 3224 : 3225), static_cast<char>(format));
      ASSERT_EQ(bytes.at(lsb ? 3225 : 3224), 0);
      const std::vector<ShotGather> gathers = ReadAll(path);
      ASSERT_EQ(gathers.size(), 2u);
      EXPECT_EQ(gathers[0].Format, "SEG-Y");
      EXPECT_EQ(gathers[0].ShotNumber, 7);
      EXPECT_EQ(gathers[1].ShotNumber, 8);
      for (std::size_t g = 0; g < 2; ++g)
        for (std::size_t t = 0; t < 2; ++t) {
          const RecordTrace& trace = gathers[g].Traces.at(t);
          const SegyTrace& in = kTraces[2 * g + t];
          EXPECT_EQ(trace.Samples, in.Samples);  // all exact in IBM and IEEE
          EXPECT_DOUBLE_EQ(trace.SampleIntervalMs, 0.5);
          EXPECT_EQ(trace.Channel, in.Channel);
          EXPECT_NEAR(trace.Source.X, in.SourceX / 100.0, 1e-12);
          EXPECT_NEAR(trace.Receiver.X, in.GroupX / 100.0, 1e-12);
          EXPECT_NEAR(trace.Receiver.Y, 0.5, 1e-12);
          EXPECT_NEAR(trace.Receiver.Z, in.ReceiverElevation / 10.0, 1e-12);
          EXPECT_NEAR(trace.Source.Z, in.SourceElevation / 10.0, 1e-12);
          EXPECT_DOUBLE_EQ(trace.DelayMs, in.Delay);
        }
    }
}

TEST(SegyReader, PositiveScalarMultipliesAndDelaySignIsOverridden) {
  testing::TempDir dir;
  const std::string path = dir.File("x.sgy");
  WriteSegy(path, SEGY_IEEE_FLOAT_4_BYTE, false, kTraces, 10, 0);
  RecordReadOptions options;
  options.Delay = DelaySign::Negated;
  options.TimeShiftMs = 1.0;
  const std::vector<ShotGather> gathers = ReadAll(path, options);
  ASSERT_EQ(gathers.size(), 2u);
  EXPECT_DOUBLE_EQ(gathers[0].Traces[0].Source.X, 12340.0);
  EXPECT_DOUBLE_EQ(gathers[0].Traces[0].Receiver.Z, 6032.0);  // scalar 0 means 1
  EXPECT_DOUBLE_EQ(gathers[1].Traces[0].DelayMs, 5.0);        // -(-4) + 1
}

TEST(SegyReader, RefusesWhatItDoesNotReadAndDamagedFiles) {
  testing::TempDir dir;
  const std::string path = dir.File("bad.sgy");
  WriteSegy(path, SEGY_IEEE_FLOAT_4_BYTE, false, kTraces, 1, 1);
  std::string bytes = testing::ReadAll(path);
  const auto rewrite = [&](const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  };
  const auto message = [&]() -> std::string {
    try {
      ReadAll(path);
    } catch (const RecordFormatError& e) {
      return e.what();
    }
    return "accepted";
  };
  std::string revision2 = bytes;
  revision2[3500] = 2;
  rewrite(revision2);
  EXPECT_NE(message().find("SEG-Y revision 2 is not read"), std::string::npos) << message();
  std::string cut = bytes.substr(0, bytes.size() - 3);
  rewrite(cut);
  EXPECT_NE(message().find("not a whole number of traces"), std::string::npos) << message();
  std::string format4 = bytes;
  format4[3225] = 4;
  rewrite(format4);
  EXPECT_NE(message().find("sample format code 4 is not read"), std::string::npos) << message();
  rewrite(bytes.substr(0, 1000));
  EXPECT_NE(message().find("byte 3200"), std::string::npos) << message();
  // A text file given as a record (the samples as numbers, one per line):
  // "0.0\n" repeated puts "0." (0x30 0x2E = 12334) at bytes 3225-3226.
  std::string text;
  while (text.size() < 4000) text += "0.0\n";
  rewrite(text);
  EXPECT_NE(message().find("byte 3224: not a shot record: it does not start as a SEG-2 file (55 3A "
                           "or 3A 55), and bytes 3225-3226 hold no SEG-Y sample format code "
                           "(12334)"),
            std::string::npos)
      << message();
  // The second trace's header says 462 samples (bytes 115-116), the binary
  // header 4; without the fixed-length flag that is refused at its byte.
  std::string stale = bytes;
  const std::size_t second = 3600 + 240 + 4 * 4;
  stale[second + 114] = 0x01;
  stale[second + 115] = static_cast<char>(0xCE);
  rewrite(stale);
  EXPECT_NE(message().find("trace 2, byte " + std::to_string(second + 114) +
                           ": the trace has 462 samples, the binary header 4"),
            std::string::npos)
      << message();
  // No sample interval in the trace header, a negative one in the binary
  // header (bytes 3217-3218).
  std::string interval = bytes;
  interval[3216] = static_cast<char>(0xF8);
  interval[3217] = 0x30;  // -2000
  interval[3600 + 116] = interval[3600 + 117] = 0;
  rewrite(interval);
  EXPECT_NE(message().find("trace 1, byte 3716: the sample interval is not positive (trace header "
                           "0 µs, binary header -2000 µs)"),
            std::string::npos)
      << message();
}

// A revision-1 file whose fixed-length flag (bytes 3503-3504) is set has
// the binary header's sample count on every trace: a stale count in a
// trace header (as in segyio's f3.sgy, 462 for 75) is not a reason to
// refuse it.
TEST(SegyReader, TheFixedLengthFlagPassesOverAStaleTraceSampleCount) {
  testing::TempDir dir;
  const std::string path = dir.File("fixed.sgy");
  WriteSegy(path, SEGY_IEEE_FLOAT_4_BYTE, false, kTraces, -100, -10);
  std::string bytes = testing::ReadAll(path);
  bytes[3503] = 1;
  for (std::size_t t = 0; t < kTraces.size(); ++t) {
    const std::size_t header = 3600 + t * (240 + 4 * 4);
    bytes[header + 114] = 0x01;
    bytes[header + 115] = static_cast<char>(0xCE);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const std::vector<ShotGather> gathers = ReadAll(path);
  ASSERT_EQ(gathers.size(), 2u);
  EXPECT_EQ(gathers[1].Traces[1].Samples, kTraces[3].Samples);
}

// Little-endian writers store the revision either as two bytes in place
// (major 2 at byte 3501: "02 00") or as a swapped 16-bit number (segyio:
// 0x0200 as "00 02"); either way revision 2 is refused, and a revision-1
// file in the first style ("01 00", as segyio's f3-lsb.sgy) with the
// fixed-length flag takes the binary header's sample count.
TEST(SegyReader, TheRevisionOfALittleEndianFileIsReadInBothStyles) {
  testing::TempDir dir;
  const std::string path = dir.File("lsb.sgy");
  WriteSegy(path, SEGY_IEEE_FLOAT_4_BYTE, true, kTraces, 1, 1);
  const std::string bytes = testing::ReadAll(path);
  ASSERT_EQ(bytes.substr(3500, 2), std::string("\x00\x01", 2));  // segyio's 0x0100
  struct Case {
    const char* name;
    const char revision[2];
    bool refused;
  };
  const Case cases[] = {{"major byte in place", {2, 0}, true},
                        {"swapped 16-bit number", {0, 2}, true},
                        {"revision 1, major byte in place", {1, 0}, false}};
  for (const Case& c : cases) {
    std::string changed = bytes;
    changed[3500] = c.revision[0];
    changed[3501] = c.revision[1];
    changed[3502] = 1;                              // the fixed-length flag, little-endian
    changed[3600 + 114] = static_cast<char>(0xCE);  // a stale count of 462
    changed[3600 + 115] = 0x01;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    std::string message = "accepted";
    try {
      ReadAll(path);
    } catch (const RecordFormatError& e) {
      message = e.what();
    }
    if (c.refused)
      EXPECT_NE(message.find("SEG-Y revision 2 is not read"), std::string::npos)
          << c.name << ": " << message;
    else
      EXPECT_EQ(message, "accepted") << c.name;
  }
}

// A little-endian file with a format code that is not read names the code
// as the file means it (4, not 1024).
TEST(SegyReader, AnUnreadFormatOfALittleEndianFileIsNamedAsMeant) {
  testing::TempDir dir;
  const std::string path = dir.File("lsb.sgy");
  WriteSegy(path, SEGY_IEEE_FLOAT_4_BYTE, true, kTraces, 1, 1);
  std::string bytes = testing::ReadAll(path);
  bytes[3224] = 4;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  try {
    ReadAll(path);
    ADD_FAILURE() << "accepted";
  } catch (const RecordFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("sample format code 4 (little-endian) is not read"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace stratovel
