#pragma once
// The failure of reading a shot record: the file breaks its format at a
// known place. The message names the file, the trace (1-based; 0 = the
// file's own header) and the byte offset from the start of the file, e.g.
//   Invalid record "shot12.dat", trace 3, byte 4712: data size 15996 does
//   not match 4000 samples of format 4 (16000 bytes)

#include <cstdint>
#include <string>

#include "common/errors.h"

namespace stratovel {

class RecordFormatError : public InputOutputError {
 public:
  RecordFormatError(const std::string& path, int trace, std::uint64_t byteOffset,
                    const std::string& problem)
      : InputOutputError("Invalid record \"" + path + "\"" +
                         (trace > 0 ? ", trace " + std::to_string(trace) : std::string()) +
                         ", byte " + std::to_string(byteOffset) + ": " + problem),
        trace_(trace),
        byteOffset_(byteOffset) {}

  int Trace() const { return trace_; }
  std::uint64_t ByteOffset() const { return byteOffset_; }

 private:
  int trace_;
  std::uint64_t byteOffset_;
};

}  // namespace stratovel
