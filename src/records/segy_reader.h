#pragma once
// SEG-Y revisions 0 and 1, read through segyio (Debian: libsegyio-dev).
//
// What is read:
//  - both byte orders (the binary header's format code tells them apart:
//    a code that is only valid when its bytes are swapped means
//    little-endian);
//  - sample formats 1 (IBM float), 2 (int32), 3 (int16), 5 (IEEE float)
//    and 8 (int8);
//  - extended textual headers (revision 1, binary header bytes 3505-3506);
//  - per trace: field record number (bytes 9-12, the shot number),
//    channel (13-16), energy source point (17-20, the source station),
//    source x, y (73-80) and receiver x, y (81-88) with the coordinate
//    scalar of bytes 71-72 (positive multiplies, negative divides, 0 means
//    1), receiver and source elevation (41-48) with the elevation scalar of
//    bytes 69-70, the recording delay (109-110, ms) and the sample interval
//    (117-118, µs; else the binary header's).
// Consecutive traces with the same field record number form one gather.
//
// What is refused, with its reason, rather than misread: revision 2 and
// later (extended trace headers, 8-byte formats and the 64-bit trace
// counts that segyio 1.8 does not read), formats 4, 6, 7 and above 8,
// traces of differing lengths (segyio reads every trace at the binary
// header's sample count; a revision-1 file with the fixed-length flag of
// bytes 3503-3504 set has that count on every trace, and a count in a
// trace header that disagrees is ignored), a file whose size is not a
// whole number of traces, and a sample interval that is not positive in
// the trace header nor in the binary header.
//
// Throws RecordFormatError (file, trace, byte offset) and InputOutputError.

#include <functional>
#include <string>

#include "records/record_options.h"
#include "records/shot_record.h"

namespace stratovel {

// Calls onGather with each gather of the file in file order; only one
// gather is in memory at a time.
void ForEachSegyGather(const std::string& path, const RecordReadOptions& options,
                       const std::function<void(ShotGather&)>& onGather);

}  // namespace stratovel
