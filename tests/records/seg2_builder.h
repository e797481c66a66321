#pragma once
// Builds SEG-2 files byte by byte for the reader's tests, in either byte
// order, with the strings and sample bytes the test chooses. Everything is
// laid out as the format prescribes; a test then damages the bytes it
// wants to see refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stratovel::testing {

struct Seg2TraceRecipe {
  int Format = 4;
  std::uint32_t SampleCount = 0;
  std::vector<std::uint8_t> Data;    // the sample bytes exactly as in the file
  std::vector<std::string> Strings;  // "KEYWORD value", terminator added
};

struct Seg2Recipe {
  bool BigEndian = false;
  std::vector<std::string> FileStrings;
  std::vector<Seg2TraceRecipe> Traces;
  std::vector<std::uint8_t> Terminator = {0};  // appended to every string
  std::uint16_t ExtraPointerBytes = 0;         // M beyond N * 4
};

struct Seg2Layout {
  std::vector<std::uint8_t> Bytes;
  std::vector<std::size_t> TracePointers;
};

Seg2Layout BuildSeg2(const Seg2Recipe& recipe);

// Sample bytes in the recipe's byte order.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v, bool bigEndian);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v, bool bigEndian);
std::vector<std::uint8_t> Float32Data(const std::vector<float>& values, bool bigEndian);

std::vector<std::byte> AsBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace stratovel::testing
