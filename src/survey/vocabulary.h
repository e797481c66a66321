#pragma once
// The one scheme by which the program names layers, the model's quantities
// and the parts of a survey in its labels, legends, tooltips and messages.
//
//  - Layers are numbered from 1 at the top, as the travel-time files number
//    their arrivals: layer 1 is the top layer, whose picks are the direct
//    waves; an arrival of layer n ran along the top of layer n.
//  - The model's quantities keep the names of the result table's columns,
//    whose index counts from 0: v<k> is the velocity of layer k + 1, d<k> its
//    thickness, z<k> the elevation of its base (the top of layer k + 2). A
//    label that shows such a name names the layer beside it: "v1 (layer 2)",
//    "z0 (top of layer 2)".
//  - A shot is a source: where a shot was fired. A receiver is a geophone.
//    The offset is the horizontal distance from a shot to a receiver.
//    Files keep their own column names and values ("source_x", a station of
//    kind "source").
//
// Layer numbers below 1 are written as they are (a survey's layer numbers
// come from its file).

#include <string>

namespace stratovel {

inline constexpr const char* kShotWord = "shot";
inline constexpr const char* kShotsWord = "shots";
inline constexpr const char* kReceiverWord = "receiver";
inline constexpr const char* kReceiversWord = "receivers";
inline constexpr const char* kOffsetWord = "offset";

// A quantity's name as the result table's column: prefix and index,
// "std_v" and 1 give "std_v1".
std::string QuantityName(const char* prefix, int index);

// "layer 2".
std::string LayerName(int layer);
// The names of layer n's quantities: "v1", "d1" for layer 2; z of layer n is
// the elevation of its top, so "z0" for layer 2 (layer 1's top is the
// ground).
std::string VelocityName(int layer);
std::string ThicknessName(int layer);
std::string TopElevationName(int layer);
// A layer as a legend names it: "layer 2 (v1)".
std::string LayerCaption(int layer);

}  // namespace stratovel
