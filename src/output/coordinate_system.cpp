/*
 * Turns the user's text into WKT along one path: trim it, let GDAL parse it, export it in the
 * dialect the caller picked. Blank text leaves before GDAL is touched and gives an empty string,
 * while a text that GDAL cannot parse or export ends in a ConversionError. The check is the OGC
 * conversion with its result dropped, so the two accept the same texts.
 */
#include "output/coordinate_system.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <memory>
#include <string_view>

#include "common/errors.h"

namespace stratovel {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// An integer alone is taken as an EPSG code.
std::string AsUserInput(const std::string& text) {
  // Needs a non-empty text, which Export ensures: an empty one would pass this test too and become
  // "EPSG:".
  if (text.find_first_not_of("0123456789") == std::string::npos) return "EPSG:" + text;
  return text;
}

struct CplFree {
  void operator()(char* text) const { CPLFree(text); }
};

// Parses the text without letting GDAL open files or network addresses;
// its error messages are kept quiet, the exception carries the text.
void Parse(OGRSpatialReference& reference, const std::string& text) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const OGRErr result = reference.SetFromUserInput(
      AsUserInput(text).c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
  // Popped before the result is tested, so that the throw below cannot leave the quiet handler
  // installed.
  CPLPopErrorHandler();
  if (result != OGRERR_NONE)
    throw ConversionError("Unknown coordinate reference system \"" + text +
                          "\": give an EPSG code such as EPSG:32633, or a WKT text.");
}

std::string Export(const std::string& text, const char* format) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) return std::string();
  OGRSpatialReference reference;
  Parse(reference, trimmed);
  const char* const options[] = {format, nullptr};
  char* raw = nullptr;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const OGRErr result = reference.exportToWkt(&raw, options);
  CPLPopErrorHandler();
  // GDAL allocated the string, so CPLFree must release it; owning it before the test covers the
  // throwing path too.
  const std::unique_ptr<char, CplFree> wkt(raw);
  if (result != OGRERR_NONE || !wkt)
    throw ConversionError("The coordinate reference system \"" + trimmed +
                          "\" cannot be written as WKT.");
  return wkt.get();
}

}  // namespace

std::string CoordinateSystemWkt(const std::string& text) {
  return Export(text, "FORMAT=WKT2_2018");
}

std::string CoordinateSystemEsriWkt(const std::string& text) {
  return Export(text, "FORMAT=WKT1_ESRI");
}

void CheckCoordinateSystem(const std::string& text) {
  CoordinateSystemWkt(text);
}

}  // namespace stratovel
