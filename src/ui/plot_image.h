#pragma once
// Saving a plot as an image file, as the map and the section pages do.

#include <QString>

class QCPTextElement;
class QCustomPlot;
class QWidget;

namespace stratovel {

// Writes the plot as it is shown to a file whose format follows the name's
// extension: ".png", ".svg" or ".pdf" (any case). A PNG is `width` pixels
// wide (0: the width shown on screen) and as high as the shown plot's
// proportions give; SVG and PDF take the size on screen. The plot is drawn
// at its own size so that its layout stays as shown. `title` names an SVG
// document. Throws InputOutputError when the extension is none of these or
// the file cannot be written.
void SavePlotImage(QCustomPlot* plot, const QString& path, int width, const QString& title);

// Puts a bold title above everything else the plot lays out, as a new first
// row of its layout, and returns it for its text to be set.
QCPTextElement* AddPlotTitle(QCustomPlot* plot, const QString& text = QString());

// Saves as SavePlotImage does, with `title` drawn above the plot in the file
// (and naming an SVG document); the plot on screen is left as it was.
void SavePlotImageWithTitle(QCustomPlot* plot, const QString& path, int width,
                            const QString& title);

// Asks for the name of an image to save, starting at `proposed` (a path with
// a ".png" name); the chosen filter's extension is added to a name typed
// without one. Returns an empty text when the user cancels.
QString AskImageFileName(QWidget* parent, const QString& caption, const QString& proposed);

}  // namespace stratovel
