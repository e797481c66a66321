#pragma once
// Colour tables of the result plots.
//
// ViridisGradient: perceptually uniform sequential map (dark blue-violet at
// the low end, yellow at the high end) for model quantities; NaN cells are
// transparent.
// ResidualGradient: diverging blue-white-red map for residuals; meant for a
// data range symmetric about zero so that white is zero; NaN is transparent.
// LayerColour / LayerMarker: colour-blind-safe categorical colour and marker
// shape of arrivals by layer number (1 = direct wave); any integer is
// accepted and the table repeats.

#include <qcustomplot.h>

#include <QColor>

namespace stratovel {

QCPColorGradient ViridisGradient();
QCPColorGradient ResidualGradient();

QColor LayerColour(int layer);
QCPScatterStyle::ScatterShape LayerMarker(int layer);

}  // namespace stratovel
