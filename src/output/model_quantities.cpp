#include "output/model_quantities.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace stratovel {
namespace {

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
  if (!value || *value == -1.0) return std::nullopt;
  return InFileUnits(model, value);
}

ModelQuantity Make(QuantityKind kind, int layer, const char* prefix, QuantityUnit unit) {
  const bool atNode = kind == QuantityKind::Thickness || kind == QuantityKind::ThicknessStd;
  std::string name = prefix;
  name += std::to_string(layer);
  return ModelQuantity{kind, atNode ? QuantityPlacement::Node : QuantityPlacement::Cell, layer,
                       std::move(name), unit};
}

}  // namespace

const char* UnitName(QuantityUnit unit) {
  return unit == QuantityUnit::FileVelocity ? "file velocity unit" : "file distance unit";
}

std::vector<ModelQuantity> ModelQuantities(const Model& model) {
  std::vector<ModelQuantity> quantities;
  const int layers = model.LayerCount;
  for (int k = 0; k < layers; ++k) {
    quantities.push_back(Make(QuantityKind::Velocity, k, "v", QuantityUnit::FileVelocity));
    if (k >= 1)
      quantities.push_back(Make(QuantityKind::VelocityStd, k, "std_v", QuantityUnit::FileVelocity));
  }
  for (int k = 0; k + 1 < layers; ++k) {
    quantities.push_back(Make(QuantityKind::Thickness, k, "d", QuantityUnit::FileDistance));
    quantities.push_back(Make(QuantityKind::ThicknessStd, k, "std_d", QuantityUnit::FileDistance));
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
      if (!Velocity(model, k, ix, iy)) return std::nullopt;
      return Stored(model.VelocityStd, k, ix, iy);
    case QuantityKind::Thickness:
      return Thickness(model, k, ix, iy);
    case QuantityKind::ThicknessStd:
      if (!Thickness(model, k, ix, iy)) return std::nullopt;
      return InFileUnits(model, Stored(model.DepthStd, k, ix, iy));
  }
  return std::nullopt;
}

NodeLattice ModelNodes(const Model& model) {
  NodeLattice nodes;
  nodes.NX = std::max(0, std::min(model.GridNX, model.Velocity.NX()));
  nodes.NY = std::max(0, std::min(model.GridNY, model.Velocity.NY()));
  nodes.XMin = model.XMin;
  nodes.YMin = model.YMin;
  nodes.Spacing = model.GridSpacing;
  return nodes;
}

}  // namespace stratovel
