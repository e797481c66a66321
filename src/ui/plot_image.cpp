/*
 * Writes a plot to an image file in the format named by the path's extension, optionally with a
 * temporary title row. Each format branch only records whether its write worked, and one check at
 * the end turns a failure into an exception. The titled save alters the live plot's layout first
 * and puts it back on both the normal and the throwing path.
 */
#include "ui/plot_image.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSvgGenerator>

#include "common/errors.h"

namespace stratovel {

void SavePlotImage(QCustomPlot* plot, const QString& path, int width, const QString& title) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const int w = plot->width(), h = plot->height();
  bool written = false;
  if (suffix == QStringLiteral("png")) {
    // The plot keeps its own size and only the scale changes: 800 pixels on screen saved at width
    // 1600 gives scale 2. A width of zero or less gives scale 1.
    const double scale = width > 0 && w > 0 ? static_cast<double>(width) / w : 1.0;
    written = plot->savePng(path, w, h, scale);
  } else if (suffix == QStringLiteral("pdf")) {
    written = plot->savePdf(path, w, h);
  } else if (suffix == QStringLiteral("svg")) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(QSize(w, h));
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle(title);
    QCPPainter painter;
    if (painter.begin(&generator)) {
      plot->toPainter(&painter, w, h);
      // The size is read after end(), which finishes the document; an empty file counts as not
      // written.
      written = painter.end() && QFileInfo(path).size() > 0;
    }
  } else {
    throw InputOutputError("Unknown image type \"" + suffix.toStdString() +
                           "\": use .png, .svg or .pdf");
  }
  if (!written) throw InputOutputError("Cannot write \"" + path.toStdString() + "\"");
}

QCPTextElement* AddPlotTitle(QCustomPlot* plot, const QString& text) {
  // Inserting the row first moves the existing rows down, so that cell (0, 0) is free.
  plot->plotLayout()->insertRow(0);
  auto* title =
      new QCPTextElement(plot, text, QFont(QApplication::font().family(), 10, QFont::Bold));
  plot->plotLayout()->addElement(0, 0, title);
  return title;
}

void SavePlotImageWithTitle(QCustomPlot* plot, const QString& path, int width,
                            const QString& title) {
  QCPTextElement* element = AddPlotTitle(plot, title);
  // Takes the title row out again however the save ends.
  const auto restore = [plot, element] {
    // remove() deletes the element but leaves its row empty; simplify() then drops that row.
    plot->plotLayout()->remove(element);
    plot->plotLayout()->simplify();
    plot->replot();
  };
  try {
    SavePlotImage(plot, path, width, title);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

QString AskImageFileName(QWidget* parent, const QString& caption, const QString& proposed) {
  const QString png = QStringLiteral("PNG image (*.png)");
  const QString svg = QStringLiteral("SVG image (*.svg)");
  const QString pdf = QStringLiteral("PDF document (*.pdf)");
  QString filter = png;
  // The dialog writes the chosen filter back into filter, which picks the extension below.
  QString path = QFileDialog::getSaveFileName(
      parent, caption, proposed, png + QStringLiteral(";;") + svg + QStringLiteral(";;") + pdf,
      &filter);
  if (path.isEmpty()) return path;
  if (QFileInfo(path).suffix().isEmpty())
    path += filter == svg   ? QStringLiteral(".svg")
            : filter == pdf ? QStringLiteral(".pdf")
                            : QStringLiteral(".png");
  return path;
}

}  // namespace stratovel
