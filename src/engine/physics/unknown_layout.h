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
//
// Station ties (station_ties.h): a source tied to a receiver has no
// thickness unknowns of its own; SourceThickness gives the receiver's. The
// source block then numbers only the untied sources, in source order. In the
// example above with source 1 tied to receiver 0:
//   index  0 | 1 | 2  3 | 4  5 | 6  7 | 8  9
//   what   s0| s0| r0 r1| r0 r1| c0 c1| c0 c1
// and SourceThickness(1, 1) == ReceiverThickness(1, 0) == 4.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
  // indices. layerCount < 2 gives a layout without unknowns. sourceTies:
  // empty (no ties) or one entry per source, the receiver number it is tied
  // to or -1 (TieSourcesToReceivers); std::invalid_argument for an entry
  // outside -1..receivers-1 or a list of another length.
  UnknownLayout(int layerCount, int sources, int receivers, int cells,
                std::vector<int> sourceTies = {})
      : planes_(layerCount > 1 ? layerCount - 1 : 0),
        sources_(sources),
        receivers_(receivers),
        cells_(cells),
        untiedSources_(sources),
        tie_(std::move(sourceTies)) {
    if (!tie_.empty()) NumberUntiedSources();
    const std::int64_t thicknesses = static_cast<std::int64_t>(planes_) *
                                     (static_cast<std::int64_t>(untiedSources_) + receivers);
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

  // The receiver a source is tied to, or -1.
  int TiedReceiver(int source) const {
    return tie_.empty() ? -1 : tie_[static_cast<std::size_t>(source)];
  }
  bool HasTies() const { return untiedSources_ != sources_; }
  const std::vector<int>& SourceTies() const { return tie_; }

  // A tied source's thickness is its receiver's.
  int SourceThickness(int plane, int source) const {
    if (tie_.empty()) return sources_ * plane + source;
    const int receiver = tie_[static_cast<std::size_t>(source)];
    if (receiver >= 0) return ReceiverThickness(plane, receiver);
    return untiedSources_ * plane + slot_[static_cast<std::size_t>(source)];
  }
  int ReceiverThickness(int plane, int receiver) const {
    return untiedSources_ * planes_ + receivers_ * plane + receiver;
  }
  int CellSlowness(int plane, int cell) const { return thicknesses_ + cells_ * plane + cell; }

  // The inverse mapping; unknown in 0..UnknownCount()-1. A thickness shared
  // by tied stations is the receiver's.
  UnknownPlace PlaceOf(int unknown) const {
    if (unknown < untiedSources_ * planes_) {
      const int slot = unknown % untiedSources_;
      const int source = tie_.empty() ? slot : untied_[static_cast<std::size_t>(slot)];
      return {UnknownKind::SourceThickness, unknown / untiedSources_, source};
    }
    if (unknown < thicknesses_) {
      const int k = unknown - untiedSources_ * planes_;
      return {UnknownKind::ReceiverThickness, k / receivers_, k % receivers_};
    }
    const int k = unknown - thicknesses_;
    return {UnknownKind::CellSlowness, k / cells_, k % cells_};
  }

 private:
  void NumberUntiedSources() {
    if (tie_.size() != static_cast<std::size_t>(sources_))
      throw std::invalid_argument("UnknownLayout: one station tie per source expected.");
    slot_.assign(tie_.size(), -1);
    untied_.clear();
    for (std::size_t s = 0; s < tie_.size(); ++s) {
      if (tie_[s] < -1 || tie_[s] >= receivers_)
        throw std::invalid_argument("UnknownLayout: a source tied to no receiver of the survey.");
      if (tie_[s] >= 0) continue;
      slot_[s] = static_cast<int>(untied_.size());
      untied_.push_back(static_cast<int>(s));
    }
    untiedSources_ = static_cast<int>(untied_.size());
  }

  int planes_ = 0, sources_ = 0, receivers_ = 0, cells_ = 0;
  int untiedSources_ = 0;  // sources with thickness unknowns of their own
  int thicknesses_ = 0, unknowns_ = 0;
  std::vector<int> tie_;     // per source: tied receiver or -1; empty: no ties
  std::vector<int> slot_;    // per source: its place in the source block, -1 when tied
  std::vector<int> untied_;  // per slot: the source
};

}  // namespace stratovel
