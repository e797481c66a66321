/*
 * Lists the quantities a model offers for output and reads their values cell by cell or node by
 * node. ModelQuantities builds the descriptors from the layer count and the presence of a ground
 * surface; QuantityValue and QuantityConstrained then dispatch on a descriptor's kind. Grid reads
 * pass through Stored, which turns an index outside the grid or a non-finite number into no value,
 * and the helpers above it add the -1 marker and the conversion from grid to file units. The model
 * is only read, so calls may come in any order.
 */
#include "output/model_quantities.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "survey/value_flags.h"
#include "survey/vocabulary.h"

namespace stratovel {
namespace {

// An empty grid fails for every index, so a result the model does not hold reads as no value
// instead of going out of bounds.
bool Holds(const Grid3& grid, int layer, int ix, int iy) {
  return layer >= 0 && layer < grid.Layers() && ix >= 0 && ix < grid.NX() && iy >= 0 &&
         iy < grid.NY();
}

std::optional<double> Stored(const Grid3& grid, int layer, int ix, int iy) {
  if (!Holds(grid, layer, ix, iy)) return std::nullopt;
  const double value = grid.At(layer, ix, iy);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> Velocity(const Model& model, int layer, int ix, int iy) {
  const std::optional<double> value = Stored(model.Velocity, layer, ix, iy);
  // -1 is the stored marker for no velocity, hence the exact comparison; other finite values pass
  // unchanged.
  if (!value || *value == -1.0) return std::nullopt;
  return value;
}

// Thicknesses are held in grid units; the product is formed before any check
// of finiteness so that an overflow shows as no value.
std::optional<double> InFileUnits(const Model& model, std::optional<double> gridValue) {
  if (!gridValue) return std::nullopt;
  const double value = model.GridSpacing * *gridValue;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> Thickness(const Model& model, int boundary, int ix, int iy) {
  const std::optional<double> value = Stored(model.Depth, boundary, ix, iy);
  // The marker must be tested in grid units, before scaling: with a spacing of 5 it would become
  // -5 and pass as a thickness.
  if (!value || *value == -1.0) return std::nullopt;
  return InFileUnits(model, value);
}

// Decides the placement for Make. A kind not named here counts as a cell quantity, so a new node
// quantity has to be added to this list or it is registered at the wrong place.
bool AtNode(QuantityKind kind) {
  return kind == QuantityKind::Thickness || kind == QuantityKind::ThicknessStd ||
         kind == QuantityKind::DelayEquationCount || kind == QuantityKind::ThicknessConstrained ||
         kind == QuantityKind::ThicknessFlag || kind == QuantityKind::SurfaceElevation ||
         kind == QuantityKind::RefractorElevation || kind == QuantityKind::RefractorElevationStd;
}

// The surface may be larger than the model's grid but not smaller, so that it covers every node.
// ModelQuantities asks the same question, which keeps the elevation columns and their values in
// step.
bool HasGround(const Model& model) {
  return model.SurfaceElevation.Layers() == 1 && model.SurfaceElevation.NX() >= model.GridNX &&
         model.SurfaceElevation.NY() >= model.GridNY;
}

std::optional<double> Ground(const Model& model, int ix, int iy) {
  if (!HasGround(model)) return std::nullopt;
  return Stored(model.SurfaceElevation, 0, ix, iy);
}

// A coverage grid's value; no value where the model holds no coverage.
std::optional<double> Coverage(const Grid3& grid, int plane, int ix, int iy) {
  return Stored(grid, plane, ix, iy);
}

// A value without a flag has nothing to hide.
bool VelocityConstrained(const Model& model, int layer, int ix, int iy) {
  const std::optional<ValueFlag> flag = VelocityFlag(model, layer, ix, iy);
  // Flags other than Data count as not constrained.
  return !flag || *flag == ValueFlag::Data;
}

bool ThicknessConstrained(const Model& model, int boundary, int ix, int iy) {
  const std::optional<ValueFlag> flag = ThicknessFlag(model, boundary, ix, iy);
  return !flag || *flag == ValueFlag::Data;
}

std::optional<double> Code(std::optional<ValueFlag> flag) {
  if (!flag) return std::nullopt;
  return static_cast<double>(FlagCode(*flag));
}

// The elevation of the refractor below boundary k, or its deviation.
std::optional<double> RefractorElevation(const Model& model, int boundary, int ix, int iy,
                                         bool deviation) {
  // Without ground there is no reference level, so the deviation is withheld together with the
  // elevation.
  const std::optional<double> ground = Ground(model, ix, iy);
  if (!ground) return std::nullopt;
  double depth = 0.0, variance = 0.0;
  // Sums downward from the surface. With ground 50, spacing 5, thicknesses 2 and 1 and deviations
  // 0.6 and 0.8 in grid units, the second refractor lies at 50 - (10 + 5) = 35 with deviation
  // sqrt(3² + 4²) = 5.
  for (int j = 0; j <= boundary; ++j) {
    const std::optional<double> thickness = Thickness(model, j, ix, iy);
    const std::optional<double> spread = InFileUnits(model, Stored(model.DepthStd, j, ix, iy));
    // One gap above the refractor leaves it without a value, since a partial sum would place it
    // too high. A missing deviation withholds the elevation too.
    if (!thickness || !spread) return std::nullopt;
    depth += *thickness;
    variance += *spread * *spread;
  }
  const double value = deviation ? std::sqrt(variance) : *ground - depth;
  // Finite terms can still overflow in the sum or the squares.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A refractor's elevation rests on every thickness above it, so a single unconstrained one makes
// it unconstrained.
bool RefractorConstrained(const Model& model, int boundary, int ix, int iy) {
  for (int j = 0; j <= boundary; ++j)
    if (!ThicknessConstrained(model, j, ix, iy)) return false;
  return true;
}

// Keeps "no value here" apart from 0, which means a value exists but is not constrained.
std::optional<double> Flag(bool hasValue, bool constrained) {
  if (!hasValue) return std::nullopt;
  return constrained ? 1.0 : 0.0;
}

ModelQuantity Make(QuantityKind kind, int layer, const char* prefix, QuantityUnit unit) {
  const bool atNode = AtNode(kind);
  std::string name = QuantityName(prefix, layer);
  return ModelQuantity{kind, atNode ? QuantityPlacement::Node : QuantityPlacement::Cell, layer,
                       std::move(name), unit};
}

}  // namespace

const char* UnitName(QuantityUnit unit) {
  switch (unit) {
    case QuantityUnit::FileVelocity:
      return "file velocity unit";
    case QuantityUnit::FileDistance:
      return "file distance unit";
    case QuantityUnit::Count:
      return "count";
    case QuantityUnit::Flag:
      return "flag";
    case QuantityUnit::FlagCode:
      return "flag code";
  }
  // Reached only for a number outside the enumeration.
  return "";
}

// The order here is the order of the returned list, and the loops set which layers each kind
// exists for. Three layers give 5 velocity, 4 thickness, 8 ray and velocity flag entries and 6 for
// delay equations and thickness flags, 23 in all; a ground surface adds 5 more.
std::vector<ModelQuantity> ModelQuantities(const Model& model) {
  std::vector<ModelQuantity> quantities;
  const int layers = model.LayerCount;
  for (int k = 0; k < layers; ++k) {
    quantities.push_back(Make(QuantityKind::Velocity, k, "v", QuantityUnit::FileVelocity));
    // Layer 0 gets a velocity but no deviation entry.
    if (k >= 1)
      quantities.push_back(Make(QuantityKind::VelocityStd, k, "std_v", QuantityUnit::FileVelocity));
  }
  // Boundaries number one fewer than layers. Written as k + 1 < layers, the loop does nothing for
  // one layer or none.
  for (int k = 0; k + 1 < layers; ++k) {
    quantities.push_back(Make(QuantityKind::Thickness, k, "d", QuantityUnit::FileDistance));
    quantities.push_back(Make(QuantityKind::ThicknessStd, k, "std_d", QuantityUnit::FileDistance));
  }
  for (int k = 1; k < layers; ++k) {
    quantities.push_back(Make(QuantityKind::RayCount, k, "rays", QuantityUnit::Count));
    quantities.push_back(
        Make(QuantityKind::RayLength, k, "ray_length", QuantityUnit::FileDistance));
    quantities.push_back(
        Make(QuantityKind::VelocityConstrained, k, "constrained_v", QuantityUnit::Flag));
    quantities.push_back(Make(QuantityKind::VelocityFlag, k, "flag_v", QuantityUnit::FlagCode));
  }
  for (int k = 0; k + 1 < layers; ++k) {
    quantities.push_back(
        Make(QuantityKind::DelayEquationCount, k, "delay_eq", QuantityUnit::Count));
    quantities.push_back(
        Make(QuantityKind::ThicknessConstrained, k, "constrained_d", QuantityUnit::Flag));
    quantities.push_back(Make(QuantityKind::ThicknessFlag, k, "flag_d", QuantityUnit::FlagCode));
  }
  if (layers >= 1 && HasGround(model)) {
    // Built directly, not through Make, because the surface belongs to no layer and its name
    // carries no number.
    quantities.push_back(ModelQuantity{QuantityKind::SurfaceElevation, QuantityPlacement::Node, 0,
                                       "elevation", QuantityUnit::FileDistance});
    for (int k = 0; k + 1 < layers; ++k) {
      quantities.push_back(
          Make(QuantityKind::RefractorElevation, k, "z", QuantityUnit::FileDistance));
      quantities.push_back(
          Make(QuantityKind::RefractorElevationStd, k, "std_z", QuantityUnit::FileDistance));
    }
  }
  return quantities;
}

std::optional<double> QuantityValue(const Model& model, const ModelQuantity& quantity, int ix,
                                    int iy) {
  const int k = quantity.Layer;
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      return Velocity(model, k, ix, iy);
    case QuantityKind::VelocityStd:
      // A deviation is given only where the velocity itself has a value, so the two never disagree
      // about which cells are filled.
      if (!Velocity(model, k, ix, iy)) return std::nullopt;
      return Stored(model.VelocityStd, k, ix, iy);
    case QuantityKind::Thickness:
      return Thickness(model, k, ix, iy);
    case QuantityKind::ThicknessStd:
      if (!Thickness(model, k, ix, iy)) return std::nullopt;
      return InFileUnits(model, Stored(model.DepthStd, k, ix, iy));
    case QuantityKind::RayCount:
      // The coverage planes begin at layer 1, so layer k is plane k - 1. Layer 0 would ask for
      // plane -1, which Holds turns into no value.
      return Coverage(model.RaysPerCell, k - 1, ix, iy);
    case QuantityKind::RayLength:
      // Ray lengths are held in grid units like the thicknesses, while the ray counts above need
      // no scaling.
      return InFileUnits(model, Coverage(model.RayLengthPerCell, k - 1, ix, iy));
    case QuantityKind::VelocityConstrained:
      return Flag(Velocity(model, k, ix, iy).has_value(), VelocityConstrained(model, k, ix, iy));
    case QuantityKind::DelayEquationCount:
      return Coverage(model.DelayEquationsPerNode, k, ix, iy);
    case QuantityKind::ThicknessConstrained:
      // Tied to the thickness having a value, because ThicknessConstrained alone answers true for
      // a node without a flag.
      return Flag(Thickness(model, k, ix, iy).has_value(), ThicknessConstrained(model, k, ix, iy));
    case QuantityKind::VelocityFlag:
      return Code(VelocityFlag(model, k, ix, iy));
    case QuantityKind::ThicknessFlag:
      return Code(ThicknessFlag(model, k, ix, iy));
    case QuantityKind::SurfaceElevation:
      return Ground(model, ix, iy);
    case QuantityKind::RefractorElevation:
      return RefractorElevation(model, k, ix, iy, false);
    case QuantityKind::RefractorElevationStd:
      return RefractorElevation(model, k, ix, iy, true);
  }
  return std::nullopt;
}

// Answers only whether a value is backed by data, not whether there is one: a place without a flag
// gives true, so callers need QuantityValue as well.
bool QuantityConstrained(const Model& model, const ModelQuantity& quantity, int ix, int iy) {
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
    case QuantityKind::VelocityStd:
      return VelocityConstrained(model, quantity.Layer, ix, iy);
    case QuantityKind::Thickness:
    case QuantityKind::ThicknessStd:
      return ThicknessConstrained(model, quantity.Layer, ix, iy);
    case QuantityKind::RefractorElevation:
    case QuantityKind::RefractorElevationStd:
      return RefractorConstrained(model, quantity.Layer, ix, iy);
    default:
      // Counts, ray lengths, flags and the ground surface are not judged by the flags and pass as
      // constrained.
      return true;
  }
}

NodeLattice ModelNodes(const Model& model) {
  NodeLattice nodes;
  // The smaller of the declared and the allocated size, so that the lattice stays within both. A
  // model declaring 20 nodes whose velocity grid is still empty gives 0, and a negative size is
  // raised to 0.
  nodes.NX = std::max(0, std::min(model.GridNX, model.Velocity.NX()));
  nodes.NY = std::max(0, std::min(model.GridNY, model.Velocity.NY()));
  nodes.XMin = model.XMin;
  nodes.YMin = model.YMin;
  // Passed on unchecked; a caller that divides by the spacing has to test it, as AddSpans does.
  nodes.Spacing = model.GridSpacing;
  return nodes;
}

}  // namespace stratovel
