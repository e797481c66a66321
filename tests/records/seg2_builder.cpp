/*
 * Lays out a SEG-2 file in memory: descriptor block, trace pointers and file strings, then for
 * each trace its descriptor, strings and samples. BuildSeg2 appends in that order and fills in the
 * pointers last, since a trace's offset is known only once everything ahead of it is written.
 * Header numbers follow the recipe's byte order, but sample bytes are copied as given, so the
 * caller must encode them in the same order.
 */
#include "records/seg2_builder.h"

#include <bit>
#include <cstring>

namespace stratovel::testing {

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v, bool bigEndian) {
  const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v & 0xFF);
  if (bigEndian) {
    out.push_back(hi);
    out.push_back(lo);
  } else {
    out.push_back(lo);
    out.push_back(hi);
  }
}

// For 0x01020304 the first byte written is 01 in big-endian order (shift 24) and 04 in
// little-endian order (shift 0).
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v, bool bigEndian) {
  for (int k = 0; k < 4; ++k) {
    const int shift = bigEndian ? 24 - 8 * k : 8 * k;
    out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

std::vector<std::uint8_t> Float32Data(const std::vector<float>& values, bool bigEndian) {
  std::vector<std::uint8_t> out;
  for (float v : values) PutU32(out, std::bit_cast<std::uint32_t>(v), bigEndian);
  return out;
}

std::vector<std::byte> AsBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::byte> out(bytes.size());
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

namespace {

void PutStrings(std::vector<std::uint8_t>& out, const std::vector<std::string>& strings,
                const std::vector<std::uint8_t>& terminator, bool bigEndian) {
  for (const std::string& s : strings) {
    // The length counts its own two bytes and the terminator: "STACK 4" with one NUL gives 2 + 7 +
    // 1 = 10. An empty string without terminator still has length 2, so it is not mistaken for the
    // 0 that ends the list.
    PutU16(out, static_cast<std::uint16_t>(2 + s.size() + terminator.size()), bigEndian);
    out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), terminator.begin(), terminator.end());
  }
  PutU16(out, 0, bigEndian);
}

}  // namespace

Seg2Layout BuildSeg2(const Seg2Recipe& recipe) {
  const bool be = recipe.BigEndian;
  const auto n = static_cast<std::uint16_t>(recipe.Traces.size());
  const auto m = static_cast<std::uint16_t>(4 * n + recipe.ExtraPointerBytes);
  std::vector<std::uint8_t> head;
  PutU16(head, 0x3A55, be);
  PutU16(head, 1, be);
  PutU16(head, m, be);
  PutU16(head, n, be);
  head.push_back(1);  // string terminator: one NUL
  head.push_back(0);
  head.push_back(0);
  head.push_back(1);  // line terminator: LF
  head.push_back(0x0A);
  head.push_back(0);
  head.resize(32 + m, 0);  // reserved bytes and the pointer block, filled below
  PutStrings(head, recipe.FileStrings, recipe.Terminator, be);
  while (head.size() % 4) head.push_back(0);

  Seg2Layout layout;
  layout.Bytes = head;
  for (std::size_t i = 0; i < recipe.Traces.size(); ++i) {
    const Seg2TraceRecipe& t = recipe.Traces[i];
    const std::size_t pointer = layout.Bytes.size();
    layout.TracePointers.push_back(pointer);
    std::vector<std::uint8_t> strings;
    PutStrings(strings, t.Strings, recipe.Terminator, be);
    while ((32 + strings.size()) % 4) strings.push_back(0);
    std::vector<std::uint8_t> block;
    PutU16(block, 0x4422, be);
    // This size includes the padded strings, so the samples start at the trace pointer plus this
    // value.
    PutU16(block, static_cast<std::uint16_t>(32 + strings.size()), be);
    // The data size comes from the bytes and the sample count from the recipe; nothing here makes
    // the two agree.
    PutU32(block, static_cast<std::uint32_t>(t.Data.size()), be);
    PutU32(block, t.SampleCount, be);
    block.push_back(static_cast<std::uint8_t>(t.Format));
    // The fields so far take 13 bytes, with the format code at offset 12; zeros fill the rest of
    // the 32.
    block.resize(32, 0);
    block.insert(block.end(), strings.begin(), strings.end());
    block.insert(block.end(), t.Data.begin(), t.Data.end());
    layout.Bytes.insert(layout.Bytes.end(), block.begin(), block.end());
  }
  std::vector<std::uint8_t> pointers;
  for (std::size_t p : layout.TracePointers) PutU32(pointers, static_cast<std::uint32_t>(p), be);
  // Overwrites zeros already in place, so no offset moves; extra pointer bytes stay zero.
  std::copy(pointers.begin(), pointers.end(), layout.Bytes.begin() + 32);
  return layout;
}

}  // namespace stratovel::testing
