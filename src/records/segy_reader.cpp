/*
 * Reads a SEG-Y file trace by trace and hands each run of traces with the same field record number
 * to a callback. The binary header comes first: it settles byte order, sample format, revision and
 * sample count, and the size of a trace, on which every later read and reported offset depends,
 * follows from these. Each trace's header and samples then pass through two reused buffers into a
 * RecordTrace. One gather is filled, passed on and emptied whenever the record number changes, and
 * once more after the last trace.
 */
#include "records/segy_reader.h"

#include <segyio/segy.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file_error.h"
#include "records/record_error.h"

namespace stratovel {
namespace {

using SegyFile = std::unique_ptr<segy_file, int (*)(segy_file*)>;

bool SupportedFormat(int format) {
  return format == SEGY_IBM_FLOAT_4_BYTE || format == SEGY_SIGNED_INTEGER_4_BYTE ||
         format == SEGY_SIGNED_SHORT_2_BYTE || format == SEGY_IEEE_FLOAT_4_BYTE ||
         format == SEGY_SIGNED_CHAR_1_BYTE;
}

// The field constants are segyio's 1-based byte positions. The value starts at 0, which the
// callers mostly take as "not given".
int Field(const char* header, int field) {
  std::int32_t value = 0;
  segy_get_field(header, field, &value);
  return value;
}

// Applies a SEG-Y scalar: 12345 with -100 gives 123.45, with 10 gives 123450, with 0 stays 12345.
// Converting to double before negating or multiplying keeps the arithmetic out of int range.
double Scaled(int value, int scalar) {
  if (scalar > 0) return static_cast<double>(value) * scalar;
  if (scalar < 0) return static_cast<double>(value) / -static_cast<double>(scalar);
  return value;
}

// Samples of one trace as segyio reads them (big-endian bytes after its own
// byte swapping), to floats.
void ToFloats(int format, int count, std::vector<char>& raw, std::vector<float>& out) {
  // Every format yields count floats. The IBM case converts inside raw, so raw no longer holds the
  // file's bytes afterwards; the next trace read refills it.
  out.resize(static_cast<std::size_t>(count));
  const auto n = static_cast<std::size_t>(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  // Built by shifts, so the result does not depend on the host's byte order: 3F 80 00 00 gives
  // 0x3F800000, which is 1.0 as an IEEE float.
  const auto be32 = [&](std::size_t i) {
    return static_cast<std::uint32_t>(bytes[4 * i]) << 24 |
           static_cast<std::uint32_t>(bytes[4 * i + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[4 * i + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[4 * i + 3]);
  };
  switch (format) {
    case SEGY_IBM_FLOAT_4_BYTE:
      segy_to_native(format, count, raw.data());
      std::memcpy(out.data(), raw.data(), n * sizeof(float));
      break;
    case SEGY_IEEE_FLOAT_4_BYTE:
      for (std::size_t i = 0; i < n; ++i) out[i] = std::bit_cast<float>(be32(i));
      break;
    // The cast to int32 restores the sign before the conversion. A float holds 24 significant
    // bits, so large counts are rounded: 16777217 becomes 16777216.
    case SEGY_SIGNED_INTEGER_4_BYTE:
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<std::int32_t>(be32(i)));
      break;
    // Going through uint16 and then int16 restores the sign: FF FE is 0xFFFE, which becomes -2.
    case SEGY_SIGNED_SHORT_2_BYTE:
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<std::int16_t>(
            static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1])));
      break;
    case SEGY_SIGNED_CHAR_1_BYTE:
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<std::int8_t>(bytes[i]));
      break;
    default:
      break;
  }
}

}  // namespace

// Gathers are delivered while the file is still being read, so an error in a later trace is thrown
// after earlier gathers have reached onGather. The callback may alter or move from its gather, but
// must not keep a reference to it.
void ForEachSegyGather(const std::string& path, const RecordReadOptions& options,
                       const std::function<void(ShotGather&)>& onGather) {
  // The deleter closes the file on every way out, including exceptions from the checks below or
  // from onGather.
  SegyFile file(segy_open(path.c_str(), "rb"), &segy_close);
  // ENOENT stands in when errno is 0, so that the error still carries a code.
  if (!file) ThrowFileError(errno ? errno : ENOENT, path);
  std::vector<char> bin(static_cast<std::size_t>(segy_binheader_size()));
  if (segy_binheader(file.get(), bin.data()) != SEGY_OK)
    throw RecordFormatError(path, 0, 3200,
                            "the file ends before its 3600 bytes of textual and binary header");
  int format = segy_format(bin.data());
  bool littleEndian = false;
  if (!SupportedFormat(format)) {
    // A little-endian file: its format code reads right with bytes swapped.
    const int swapped = ((format & 0xFF) << 8) | ((format >> 8) & 0xFF);
    // Code 5 written little-endian reads as 0x0500 = 1280 and swaps back to 5. Setting SEGY_LSB
    // changes how segyio reads from here on, so the binary header is read again: the first copy
    // has its fields in the wrong order. The last test confirms that the switch took effect.
    if (!SupportedFormat(swapped) || segy_set_format(file.get(), swapped | SEGY_LSB) != SEGY_OK ||
        segy_binheader(file.get(), bin.data()) != SEGY_OK || segy_format(bin.data()) != swapped) {
      // Name the code as the file means it: the SEG-Y codes run from 1 to 16.
      const auto segyCode = [](int code) { return code >= 1 && code <= 16; };
      if (!segyCode(format) && !segyCode(swapped))
        throw RecordFormatError(path, 0, 3224,
                                "not a shot record: it does not start as a SEG-2 file (55 3A or "
                                "3A 55), and bytes 3225-3226 hold no SEG-Y sample format code (" +
                                    std::to_string(format) + ")");
      // A little-endian 4 reads as 1024, which is no SEG-Y code, so the message names 4 and not
      // 1024.
      const bool meantSwapped = !segyCode(format) && segyCode(swapped);
      throw RecordFormatError(path, 0, 3224,
                              "sample format code " +
                                  std::to_string(meantSwapped ? swapped : format) +
                                  (meantSwapped ? " (little-endian)" : "") +
                                  " is not read (1 IBM float, 2 int32, 3 int16, 5 IEEE float, "
                                  "8 int8)");
    }
    format = swapped;
    littleEndian = true;
  } else {
    segy_set_format(file.get(), format | SEGY_MSB);
  }
  // The major revision is byte 3501. Little-endian writers disagree on
  // whether bytes 3501-3502 are two bytes (major, minor: kept in place) or
  // one 16-bit number (swapped), so there the other byte counts where
  // this one is 0.
  std::int32_t revisionField = 0;
  segy_get_bfield(bin.data(), SEGY_BIN_SEGY_REVISION, &revisionField);
  // A little-endian field that arrives as 0x0001 has 0 in its high byte, so the low byte gives
  // revision 1.
  int revision = (revisionField >> 8) & 0xFF;
  if (littleEndian && revision == 0) revision = revisionField & 0xFF;
  if (revision >= 2)
    throw RecordFormatError(path, 0, 3500,
                            "SEG-Y revision " + std::to_string(revision) +
                                " is not read (revisions 0 and 1 only: segyio does not read "
                                "extended trace headers or 8-byte samples)");
  // Revision 1 with the fixed-length flag (bytes 3503-3504) set: every
  // trace has the binary header's sample count, whatever its own header
  // says (real files carry stale counts there).
  std::int32_t fixedLength = 0;
  segy_get_bfield(bin.data(), SEGY_BIN_TRACE_FLAG, &fixedLength);
  const bool sameLength = revision == 1 && fixedLength == 1;
  const int samples = segy_samples(bin.data());
  const long trace0 = segy_trace0(bin.data());
  if (samples <= 0)
    throw RecordFormatError(path, 0, 3220, "the binary header gives no sample count");
  // Bytes of samples alone, without the trace header: 1000 int16 samples take 2000.
  const int traceBytes = segy_trsize(format, samples);
  int traceCount = 0;
  // Divides what follows trace0 by header plus samples. With 2000 sample bytes a trace takes 2240,
  // so 53760 bytes make 24 traces and any remainder is a mismatch.
  const int counted = segy_traces(file.get(), &traceCount, trace0, traceBytes);
  if (counted == SEGY_TRACE_SIZE_MISMATCH)
    throw RecordFormatError(path, 0, static_cast<std::uint64_t>(trace0),
                            "the file is not a whole number of traces of " +
                                std::to_string(samples) +
                                " samples (traces of differing lengths are not read)");
  if (counted != SEGY_OK)
    throw RecordFormatError(path, 0, static_cast<std::uint64_t>(trace0),
                            "no trace after the headers");
  std::int32_t binInterval = 0;
  segy_get_bfield(bin.data(), SEGY_BIN_INTERVAL, &binInterval);

  std::vector<char> header(SEGY_TRACE_HEADER_SIZE);
  std::vector<char> raw(static_cast<std::size_t>(traceBytes));
  ShotGather gather;
  int gatherRecord = 0;
  // Does nothing on an empty gather. The fresh ShotGather leaves Traces empty, which is what makes
  // the next trace start a new gather, whatever the callback did to the old one.
  const auto flush = [&] {
    if (gather.Traces.empty()) return;
    onGather(gather);
    gather = ShotGather();
  };
  for (int i = 0; i < traceCount; ++i) {
    // Zero-based position of the trace header, for messages. The 64-bit factors keep the product
    // from overflowing in large files.
    const auto offset = static_cast<std::uint64_t>(trace0) +
                        static_cast<std::uint64_t>(i) *
                            static_cast<std::uint64_t>(SEGY_TRACE_HEADER_SIZE + traceBytes);
    if (segy_traceheader(file.get(), i, header.data(), trace0, traceBytes) != SEGY_OK ||
        segy_readtrace(file.get(), i, raw.data(), trace0, traceBytes) != SEGY_OK)
      throw RecordFormatError(path, i + 1, offset, "the trace cannot be read");
    // A count of 0 is taken as not filled in, and the binary header's count applies.
    const int traceSamples = Field(header.data(), SEGY_TR_SAMPLE_COUNT);
    if (!sameLength && traceSamples != 0 && traceSamples != samples)
      throw RecordFormatError(path, i + 1, offset + 114,
                              "the trace has " + std::to_string(traceSamples) +
                                  " samples, the binary header " + std::to_string(samples) +
                                  " (traces of differing lengths are not read)");
    const int record = Field(header.data(), SEGY_TR_FIELD_RECORD);
    // Only neighbours are compared: records 7, 7, 8, 7 give three gathers, two of them numbered 7.
    // The test for traces keeps the initial gatherRecord from being compared with the first trace.
    if (!gather.Traces.empty() && record != gatherRecord) flush();
    if (gather.Traces.empty()) {
      gather.Path = path;
      gather.Format = "SEG-Y";
      gather.ShotNumber = record;
      gatherRecord = record;
    }
    RecordTrace trace;
    const int interval = Field(header.data(), SEGY_TR_SAMPLE_INTER);
    // The trace's own interval wins: 250 µs gives 0.25 ms. With 0 or less there, the binary
    // header's is used.
    const int micros = interval > 0 ? interval : binInterval;
    if (micros <= 0)
      throw RecordFormatError(path, i + 1, offset + 116,
                              "the sample interval is not positive (trace header " +
                                  std::to_string(interval) + " µs, binary header " +
                                  std::to_string(binInterval) + " µs)");
    trace.SampleIntervalMs = micros / 1000.0;
    trace.RecordedDelayMs = Field(header.data(), SEGY_TR_DELAY_REC_TIME);
    // Needs RecordedDelayMs set first. Both are kept, so the stated delay remains available beside
    // the derived one.
    trace.DelayMs = StartTimeMs(trace.RecordedDelayMs, options);
    // One scalar serves x and y of source and receiver, a separate one both elevations.
    const int xy = Field(header.data(), SEGY_TR_SOURCE_GROUP_SCALAR);
    const int z = Field(header.data(), SEGY_TR_ELEV_SCALAR);
    trace.Source = {Scaled(Field(header.data(), SEGY_TR_SOURCE_X), xy),
                    Scaled(Field(header.data(), SEGY_TR_SOURCE_Y), xy),
                    Scaled(Field(header.data(), SEGY_TR_SOURCE_SURF_ELEV), z)};
    trace.Receiver = {Scaled(Field(header.data(), SEGY_TR_GROUP_X), xy),
                      Scaled(Field(header.data(), SEGY_TR_GROUP_Y), xy),
                      Scaled(Field(header.data(), SEGY_TR_RECV_GROUP_ELEV), z)};
    const int channel = Field(header.data(), SEGY_TR_NUMBER_ORIG_FIELD);
    // The trace is not yet in the gather, so size + 1 is its own 1-based position: the third trace
    // of a gather without a number gets channel 3.
    trace.Channel = channel > 0 ? channel : static_cast<int>(gather.Traces.size()) + 1;
    // A 0 leaves SourceStation empty, so it is not mistaken for a station numbered 0.
    if (const int station = Field(header.data(), SEGY_TR_ENERGY_SOURCE_POINT); station != 0)
      trace.SourceStation = station;
    const int stack = Field(header.data(), SEGY_TR_STACKED_TRACES);
    trace.Stack = stack > 0 ? stack : 1;
    ToFloats(format, samples, raw, trace.Samples);
    gather.Traces.push_back(std::move(trace));
  }
  // No change of record number follows the last trace, so the final gather is delivered here.
  flush();
}

}  // namespace stratovel
