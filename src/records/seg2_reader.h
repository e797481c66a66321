#pragma once
// SEG-2, the format of engineering seismographs: one shot per file.
//
// Layout (all integers in the file's byte order, which its first two bytes
// give: 55 3A little-endian, 3A 55 big-endian):
//   byte 0   file descriptor block: id 0x3A55, revision (uint16), size M of
//            the trace-pointer sub-block (uint16), trace count N (uint16,
//            N * 4 <= M), string and line terminators (bytes 8-13)
//   byte 32  N trace pointers (uint32, from the start of the file)
//   32 + M   the file's strings, up to the first trace
//   pointer  per trace a descriptor block: id 0x4422, its size X (uint16),
//            data size (uint32), sample count (uint32), format code (byte
//            12), then strings from byte 32 of the block; the samples
//            follow at pointer + X.
// A string is a uint16 offset to the next string (counted from its own
// first byte; 0 ends the list), then "KEYWORD value" and a terminator. The
// reader takes a string's extent from the offsets alone, so odd or missing
// terminators do no harm; line breaks inside a value (NOTE) become "\n".
//
// Sample formats: 1 int16, 2 int32, 4 float32, 5 float64, 3 20-bit packed
// (4 samples in 10 bytes: a uint16 of four exponents, sample k taking bits
// 4k..4k+3, then four 16-bit one's-complement mantissas m; the value is
// (m < 0 ? m + 1 : m) * 2^exponent).
//
// Keywords used (the rest are kept in Keywords): SAMPLE_INTERVAL and DELAY
// (seconds), SOURCE_LOCATION and RECEIVER_LOCATION (x, x y or x y z),
// SOURCE_STATION_NUMBER, RECEIVER_STATION_NUMBER, CHANNEL_NUMBER,
// DESCALING_FACTOR, STACK, SHOT_SEQUENCE_NUMBER, ACQUISITION_DATE and
// ACQUISITION_TIME, NOTE. A trace keyword wins over the same file keyword.
//
// Throws RecordFormatError (file, trace, byte offset) for a file that is not
// SEG-2, truncated, or inconsistent (N * 4 > M, a pointer past the end, a
// data size that disagrees with the sample count and format, an unknown
// format code, a sample interval that is missing or not above 0), and
// InputOutputError when the file cannot be read.

#include <cstddef>
#include <span>
#include <string>

#include "records/record_options.h"
#include "records/shot_record.h"

namespace stratovel {

ShotGather ReadSeg2File(const std::string& path, const RecordReadOptions& options = {});
// The same from the file's bytes; path is used for messages and the gather.
ShotGather ParseSeg2(std::span<const std::byte> bytes, const std::string& path,
                     const RecordReadOptions& options = {});

// Whether the bytes begin like a SEG-2 file (55 3A or 3A 55).
bool LooksLikeSeg2(std::span<const std::byte> head);

}  // namespace stratovel
