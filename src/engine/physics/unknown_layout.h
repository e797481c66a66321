#pragma once
// Where each unknown of the delay-time problem sits in the unknown vector m.
// This is the only place that maps (plane, source | receiver | cell) to an
// index and back; the system builder, the model update, the exchange files
// and the plots all ask it.
//
// With nL layers there are nL - 1 planes j = 0..nL-2. Plane j holds the
// thickness of layer j (velocity plane j) under every source and every
// distinct receiver, and the slowness of layer j + 1 in every cell:
//   thickness of plane j under source s      NS*j + s
//   thickness of plane j under receiver r    NS*(nL-1) + NR*j + r
//   slowness of layer j+1 in cell c          (nL-1)*(NS+NR) + NC*j + c
// Thicknesses in grid units, slownesses in file units (time per length).
//
// Worked example: 3 layers (2 planes), 2 sources, 2 receivers, 2 cells:
//   index  0  1 | 2  3 | 4  5 | 6  7 | 8  9 | 10 11
//   what   s0 s1| s0 s1| r0 r1| r0 r1| c0 c1| c0 c1
//   plane   0   |  1   |  0   |  1   |  0   |  1
// so the thickness of plane 1 under receiver 0 is unknown 6 and the slowness
// of layer 2 (plane 1) in cell 1 is unknown 11.

#include <cstdint>
#include <limits>
#include <string>

#include "common/errors.h"

namespace stratovel {

enum class UnknownKind { SourceThickness, ReceiverThickness, CellSlowness };

struct UnknownPlace {
  UnknownKind Kind = UnknownKind::SourceThickness;
  int Plane = 0;  // 0..Planes()-1
  int Index = 0;  // source, distinct receiver or cell number
};

class UnknownLayout {
 public:
  UnknownLayout() = default;

  // Throws ArithmeticError when the unknowns cannot be numbered with 32-bit
  // indices. layerCount < 2 gives a layout without unknowns.
  UnknownLayout(int layerCount, int sources, int receivers, int cells)
      : planes_(layerCount > 1 ? layerCount - 1 : 0),
        sources_(sources),
        receivers_(receivers),
        cells_(cells) {
    const std::int64_t thicknesses =
        static_cast<std::int64_t>(planes_) * (static_cast<std::int64_t>(sources) + receivers);
    const std::int64_t unknowns = thicknesses + static_cast<std::int64_t>(planes_) * cells;
    if (unknowns > std::numeric_limits<std::int32_t>::max())
      throw ArithmeticError("Overflow: the system has too many unknowns.");
    thicknesses_ = static_cast<int>(thicknesses);
    unknowns_ = static_cast<int>(unknowns);
  }

  int Planes() const { return planes_; }
  int Sources() const { return sources_; }
  int Receivers() const { return receivers_; }
  int Cells() const { return cells_; }
  int ThicknessCount() const { return thicknesses_; }  // the first unknowns
  int UnknownCount() const { return unknowns_; }

  int SourceThickness(int plane, int source) const { return sources_ * plane + source; }
  int ReceiverThickness(int plane, int receiver) const {
    return sources_ * planes_ + receivers_ * plane + receiver;
  }
  int CellSlowness(int plane, int cell) const { return thicknesses_ + cells_ * plane + cell; }

  // The inverse mapping; unknown in 0..UnknownCount()-1.
  UnknownPlace PlaceOf(int unknown) const {
    if (unknown < sources_ * planes_)
      return {UnknownKind::SourceThickness, unknown / sources_, unknown % sources_};
    if (unknown < thicknesses_) {
      const int k = unknown - sources_ * planes_;
      return {UnknownKind::ReceiverThickness, k / receivers_, k % receivers_};
    }
    const int k = unknown - thicknesses_;
    return {UnknownKind::CellSlowness, k / cells_, k % cells_};
  }

 private:
  int planes_ = 0, sources_ = 0, receivers_ = 0, cells_ = 0;
  int thicknesses_ = 0, unknowns_ = 0;
};

}  // namespace stratovel
