// Feeds arbitrary bytes to the parser of known-velocity files (--known).
// The program's own exceptions are expected outcomes; anything else (a
// crash, a sanitizer report, a hang, another exception) is a finding, and so
// is a row that breaks the reader's promises: at most 999 rows, each of four
// non-empty fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.h"
#include "survey/known_velocity_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<stratovel::KnownVelocityRow> rows =
        stratovel::ParseKnownVelocityText(text, "/fuzz/known.txt");
    if (rows.size() > 999) __builtin_trap();
    for (const stratovel::KnownVelocityRow& row : rows)
      if (row.X.empty() || row.Y.empty() || row.Velocity.empty() || row.Layer.empty())
        __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
