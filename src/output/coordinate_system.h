#pragma once
// Coordinate reference systems of exported GIS files, read by GDAL/OGR from
// what the user typed: an authority code ("EPSG:32633", or just "32633"), a
// WKT or PROJ text. Neither files nor network addresses are read.
// An empty text (blanks only) means no reference system.

#include <string>

namespace stratovel {

// The reference system as OGC WKT, "" for an empty text. Throws
// ConversionError naming the text when GDAL does not know it.
std::string CoordinateSystemWkt(const std::string& text);

// The same in the ESRI dialect of WKT, as a ".prj" file beside an ESRI
// grid holds it.
std::string CoordinateSystemEsriWkt(const std::string& text);

// Throws ConversionError as CoordinateSystemWkt does.
void CheckCoordinateSystem(const std::string& text);

}  // namespace stratovel
