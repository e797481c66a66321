// Every export format read back, by GDAL for the rasters and the XYZ tables
// and by parsing for the VTK file, must give the model's values where they
// lie on the ground (velocities at the centre of their cell, which reaches
// from the row's node to the next node; thicknesses at the node) and no
// value where the model has none.

#include "output/model_export.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "support/filled_model.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::ReadAll;
using testing::TempDir;

constexpr double kTolerance = 1e-12;

// Three nodes west to east, two south to north, origin (10, -5), spacing
// 2.5: x = 10, 12.5, 15 and y = -5, -2.5. With n = 1 + ix + 3 iy:
//   v0 = 1 + ix + 10 iy, none at (2, 1)
//   v1 = 2 + ix/8 + iy/2, none at (0, 1) (so std_v1 has none there either)
//   std_v1 = n/16
//   d0 = 2.5 (0.5 + ix + 3 iy) from grid units, none at (1, 0)
//   std_d0 = 2.5 n/4, none at (1, 0) although a deviation is stored there.
Model AsymmetricModel() {
  Model model = testing::FilledModel(2, 3, 2, {0.0, 0.0, 0.0, 0.0});
  model.XMin = 10;
  model.YMin = -5;
  model.GridSpacing = 2.5;
  for (int ix = 0; ix < 3; ++ix) {
    for (int iy = 0; iy < 2; ++iy) {
      const int n = 1 + ix + 3 * iy;
      model.Velocity.At(0, ix, iy) = 1 + ix + 10 * iy;
      model.Velocity.At(1, ix, iy) = 2 + ix / 8.0 + iy / 2.0;
      model.VelocityStd.At(1, ix, iy) = n / 16.0;
      model.Depth.At(0, ix, iy) = 0.5 + ix + 3 * iy;
      model.DepthStd.At(0, ix, iy) = n / 4.0;
    }
  }
  model.Velocity.At(0, 2, 1) = -1;
  model.Velocity.At(1, 0, 1) = -1;
  model.Depth.At(0, 1, 0) = -1;
  return model;
}

const std::vector<std::string> kNames = {"v0", "v1", "std_v1", "d0", "std_d0"};

std::optional<double> Expected(const std::string& name, int ix, int iy) {
  const int n = 1 + ix + 3 * iy;
  if (name == "v0") {
    if (ix == 2 && iy == 1) return std::nullopt;
    return 1 + ix + 10 * iy;
  }
  if (name == "v1" || name == "std_v1") {
    if (ix == 0 && iy == 1) return std::nullopt;
    return name == "v1" ? 2 + ix / 8.0 + iy / 2.0 : n / 16.0;
  }
  if (ix == 1 && iy == 0) return std::nullopt;
  return name == "d0" ? 2.5 * (0.5 + ix + 3 * iy) : 2.5 * n / 4.0;
}

struct Sample {
  std::string name;
  double x, y;
  std::optional<double> value;
};
using Samples = std::vector<Sample>;

bool AtNodes(const std::string& name) {
  return name == "d0" || name == "std_d0";
}

// Every quantity of every row exactly once, where its value lies: a cell
// quantity of row (ix, iy) at the cell's centre (10 + 2.5 ix + 1.25,
// -5 + 2.5 iy + 1.25), a node quantity at the node (10 + 2.5 ix,
// -5 + 2.5 iy).
void ExpectModelValues(const Samples& samples) {
  std::map<std::pair<std::string, int>, int> seen;
  for (const Sample& s : samples) {
    const double shift = AtNodes(s.name) ? 0.0 : 1.25;
    const int ix = static_cast<int>(std::lround((s.x - 10 - shift) / 2.5));
    const int iy = static_cast<int>(std::lround((s.y + 5 - shift) / 2.5));
    ASSERT_TRUE(ix >= 0 && ix < 3 && iy >= 0 && iy < 2) << s.name << " at " << s.x << ", " << s.y;
    EXPECT_NEAR(s.x, 10 + 2.5 * ix + shift, kTolerance) << s.name;
    EXPECT_NEAR(s.y, -5 + 2.5 * iy + shift, kTolerance) << s.name;
    const std::optional<double> expected = Expected(s.name, ix, iy);
    ASSERT_EQ(s.value.has_value(), expected.has_value()) << s.name << " at " << ix << ", " << iy;
    if (expected) {
      EXPECT_NEAR(*s.value, *expected, kTolerance) << s.name << " at " << ix << ", " << iy;
    }
    ++seen[{s.name, ix * 2 + iy}];
  }
  EXPECT_EQ(seen.size(), kNames.size() * 6);
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << " node " << key.second;
}

// A GDAL raster: pixel (row, column) lies at the centre given by the
// geotransform; bands without a description take fallbackName.
Samples ReadRaster(const std::string& path, const std::string& fallbackName = "") {
  GDALAllRegister();
  Samples samples;
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  EXPECT_NE(dataset, nullptr) << path;
  if (!dataset) return samples;
  double gt[6];
  EXPECT_EQ(GDALGetGeoTransform(dataset, gt), CE_None);
  const int columns = GDALGetRasterXSize(dataset), rows = GDALGetRasterYSize(dataset);
  for (int b = 1; b <= GDALGetRasterCount(dataset); ++b) {
    GDALRasterBandH band = GDALGetRasterBand(dataset, b);
    const std::string description = GDALGetDescription(band);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    EXPECT_TRUE(hasNoData) << path << " band " << b;
    std::vector<double> pixels(static_cast<std::size_t>(columns) * rows);
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, columns, rows, pixels.data(), columns, rows,
                           GDT_Float64, 0, 0),
              CE_None);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const double v = pixels[static_cast<std::size_t>(r) * columns + c];
        samples.push_back({description.empty() ? fallbackName : description,
                           gt[0] + (c + 0.5) * gt[1] + (r + 0.5) * gt[2],
                           gt[3] + (c + 0.5) * gt[4] + (r + 0.5) * gt[5],
                           v == noData ? std::nullopt : std::optional<double>(v)});
      }
    }
  }
  GDALClose(dataset);
  return samples;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

Samples ReadXyz(const std::string& path) {
  std::istringstream lines(ReadAll(path));
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = Words(line);
  EXPECT_GE(header.size(), 2u);
  EXPECT_EQ(header[0], "x");
  EXPECT_EQ(header[1], "y");
  Samples samples;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = Words(line);
    EXPECT_EQ(fields.size(), header.size()) << line;
    if (fields.size() != header.size()) continue;
    const double x = std::strtod(fields[0].c_str(), nullptr);
    const double y = std::strtod(fields[1].c_str(), nullptr);
    for (std::size_t i = 2; i < fields.size(); ++i) {
      const double v = std::strtod(fields[i].c_str(), nullptr);
      samples.push_back({header[i], x, y, v == 1.70141e38 ? std::nullopt : std::optional(v)});
    }
  }
  return samples;
}

// Legacy VTK structured points of type BINARY: text lines, then sections
// "CELL_DATA n" or "POINT_DATA n", each a field of arrays, an array being a
// line "<name> 1 <n> double", n big-endian doubles and a line feed. Cell
// values lie at the cells' centres, point values at the points; points past
// the table's rows must hold no value and are left out.
void ReadVtkInto(const std::string& path, Samples& samples) {
  const std::string bytes = ReadAll(path);
  std::size_t at = 0;
  auto nextLine = [&] {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) {
      at = bytes.size();
      return std::string();
    }
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    return line;
  };
  EXPECT_EQ(nextLine().rfind("# vtk DataFile Version", 0), 0u);
  nextLine();  // title
  EXPECT_EQ(nextLine(), "BINARY");
  EXPECT_EQ(nextLine(), "DATASET STRUCTURED_POINTS");
  std::istringstream dims(nextLine()), origin(nextLine()), spacing(nextLine());
  std::string word;
  int nx = 0, ny = 0, nz = 0;
  double ox = 0, oy = 0, oz = 0, sx = 0, sy = 0, sz = 0;
  dims >> word >> nx >> ny >> nz;
  EXPECT_EQ(word, "DIMENSIONS");
  origin >> word >> ox >> oy >> oz;
  EXPECT_EQ(word, "ORIGIN");
  spacing >> word >> sx >> sy >> sz;
  EXPECT_EQ(word, "SPACING");
  EXPECT_EQ(nz, 1);

  while (at < bytes.size()) {
    const std::vector<std::string> section = Words(nextLine());
    ASSERT_EQ(section.size(), 2u);
    const bool cells = section[0] == "CELL_DATA";
    EXPECT_TRUE(cells || section[0] == "POINT_DATA") << section[0];
    const int columns = cells ? nx - 1 : nx;
    const std::size_t count = static_cast<std::size_t>(columns) * (cells ? ny - 1 : ny);
    EXPECT_EQ(section[1], std::to_string(count));
    const std::vector<std::string> field = Words(nextLine());
    ASSERT_EQ(field.size(), 3u);
    EXPECT_EQ(field[0], "FIELD");
    const int arrays = std::atoi(field[2].c_str());
    for (int a = 0; a < arrays; ++a) {
      const std::vector<std::string> array = Words(nextLine());
      ASSERT_EQ(array.size(), 4u);
      EXPECT_EQ(array[1], "1");
      EXPECT_EQ(array[2], std::to_string(count));
      EXPECT_EQ(array[3], "double");
      ASSERT_LE(at + 8 * count + 1, bytes.size());
      for (std::size_t p = 0; p < count; ++p) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b) bits = (bits << 8) | static_cast<unsigned char>(bytes[at++]);
        const double v = std::bit_cast<double>(bits);
        const int i = static_cast<int>(p % static_cast<std::size_t>(columns));
        const int j = static_cast<int>(p / static_cast<std::size_t>(columns));
        if (!cells && (i == nx - 1 || j == ny - 1)) {
          EXPECT_TRUE(std::isnan(v)) << array[0] << " at point " << i << ", " << j;
          continue;
        }
        const double offset = cells ? 0.5 : 0.0;
        samples.push_back({array[0], ox + (i + offset) * sx, oy + (j + offset) * sy,
                           std::isnan(v) ? std::nullopt : std::optional(v)});
      }
      EXPECT_EQ(bytes[at++], '\n');
    }
  }
}

Samples ReadVtk(const std::string& path) {
  Samples samples;
  ReadVtkInto(path, samples);
  return samples;
}

struct FormatCase {
  const char* name;
  std::vector<std::string> files;  // written, relative to the directory
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

class ExportReadBack : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExportReadBack, GivesTheModelValuesWhereTheyLie) {
  TempDir dir;
  const FormatCase& c = GetParam();
  const std::optional<ExportFormat> format = ExportFormatFromName(c.name);
  ASSERT_TRUE(format);
  EXPECT_STREQ(ExportFormatName(*format), c.name);
  const std::vector<std::string> written =
      ExportModel(AsymmetricModel(), *format, dir.File("site"), kNames);
  std::vector<std::string> expectedFiles;
  for (const std::string& file : c.files) expectedFiles.push_back(dir.File(file));
  ASSERT_EQ(written, expectedFiles);

  Samples samples;
  for (const std::string& path : written) {
    Samples more;
    if (*format == ExportFormat::XyzTable)
      more = ReadXyz(path);
    else if (*format == ExportFormat::Vtk)
      more = ReadVtk(path);
    else  // site_<name>.asc carries the name in the file name only
      more = ReadRaster(
          path, path.substr(dir.File("site_").size(), path.size() - dir.File("site_").size() - 4));
    samples.insert(samples.end(), more.begin(), more.end());
  }
  ExpectModelValues(samples);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportReadBack,
    ::testing::Values(FormatCase{"asc",
                                 {"site_v0.asc", "site_v1.asc", "site_std_v1.asc", "site_d0.asc",
                                  "site_std_d0.asc"}},
                      FormatCase{"tif", {"site_cells.tif", "site_nodes.tif"}},
                      FormatCase{"xyz", {"site_cells.xyz", "site_nodes.xyz"}},
                      FormatCase{"vtk", {"site.vtk"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The northern row (y = -2.5) comes first: v0 there is 11, 12 and none.
// A velocity grid names the corner of its first cell, a thickness grid the
// centre of its first node's pixel: both are the node (10, -5).
TEST(EsriAsciiGrid, HeaderAndRowsFromNorthToSouth) {
  TempDir dir;
  ExportModel(AsymmetricModel(), ExportFormat::EsriAsciiGrid, dir.File("site"), {"v0", "d0"});
  EXPECT_EQ(ReadAll(dir.File("site_v0.asc")),
            "ncols 3\nnrows 2\nxllcorner 10\nyllcorner -5\ncellsize 2.5\n"
            "NODATA_value -9999\n11 12 -9999\n1 2 3\n");
  EXPECT_EQ(ReadAll(dir.File("site_d0.asc")),
            "ncols 3\nnrows 2\nxllcenter 10\nyllcenter -5\ncellsize 2.5\n"
            "NODATA_value -9999\n8.75 11.25 13.75\n1.25 -9999 6.25\n");
}

// The top-left corner of the cells' raster is the north-west corner of the
// northern row of cells, (10, -5 + 2 * 2.5); the nodes' raster lies half a
// spacing to the west and south of it.
TEST(GeoTiff, GeotransformsBandNamesAndNoCrs) {
  TempDir dir;
  ExportModel(AsymmetricModel(), ExportFormat::GeoTiff, dir.File("site"));
  GDALAllRegister();
  struct File {
    const char* name;
    double west, north;
    std::vector<std::string> bands;
  };
  for (const File& f :
       {File{"site_cells.tif",
             10,
             0,
             {"v0", "v1", "std_v1", "rays1", "ray_length1", "constrained_v1", "flag_v1"}},
        File{"site_nodes.tif",
             8.75,
             -1.25,
             {"d0", "std_d0", "delay_eq0", "constrained_d0", "flag_d0"}}}) {
    GDALDatasetH dataset = GDALOpen(dir.File(f.name).c_str(), GA_ReadOnly);
    ASSERT_NE(dataset, nullptr) << f.name;
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(dataset, gt), CE_None);
    const double expected[6] = {f.west, 2.5, 0, f.north, 0, -2.5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(gt[i], expected[i], kTolerance) << f.name << i;
    EXPECT_EQ(GDALGetRasterXSize(dataset), 3);
    EXPECT_EQ(GDALGetRasterYSize(dataset), 2);
    ASSERT_EQ(GDALGetRasterCount(dataset), static_cast<int>(f.bands.size()));
    for (int b = 0; b < GDALGetRasterCount(dataset); ++b) {
      GDALRasterBandH band = GDALGetRasterBand(dataset, b + 1);
      EXPECT_EQ(GDALGetDescription(band), f.bands[static_cast<std::size_t>(b)]);
      EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float64);
      EXPECT_EQ(GDALGetRasterNoDataValue(band, nullptr), -9999.0);
    }
    EXPECT_STREQ(GDALGetProjectionRef(dataset), "");
    GDALClose(dataset);
  }
}

// The value GDAL finds at a world position of a raster (nothing outside).
std::optional<double> ValueAt(const std::string& path, double x, double y) {
  GDALAllRegister();
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!dataset) return std::nullopt;
  double gt[6], inverse[6];
  std::optional<double> value;
  if (GDALGetGeoTransform(dataset, gt) == CE_None && GDALInvGeoTransform(gt, inverse)) {
    const int column = static_cast<int>(std::floor(inverse[0] + x * inverse[1] + y * inverse[2]));
    const int row = static_cast<int>(std::floor(inverse[3] + x * inverse[4] + y * inverse[5]));
    double pixel = 0;
    if (column >= 0 && column < GDALGetRasterXSize(dataset) && row >= 0 &&
        row < GDALGetRasterYSize(dataset) &&
        GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, column, row, 1, 1, &pixel, 1, 1,
                     GDT_Float64, 0, 0) == CE_None)
      value = pixel;
  }
  GDALClose(dataset);
  return value;
}

// What a GIS user does: ask each layer for the value at a place on the
// ground. Inside cell (1, 0), at (13.5, -4), every velocity layer gives v1 of
// that cell, 2.125; at the node (15, -2.5), which holds d0 = 2.5 * 5.5,
// every thickness layer gives it, and so does a point a little off the
// node. The XYZ tables are gridded by GDAL's own XYZ reader.
TEST(ModelExport, GisLayersAgreeOnAKnownCellAndAKnownNode) {
  TempDir dir;
  const Model model = AsymmetricModel();
  ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("a"), {"v1", "d0"});
  ExportModel(model, ExportFormat::GeoTiff, dir.File("t"), {"v1", "d0"});
  ExportModel(model, ExportFormat::XyzTable, dir.File("x"), {"v1", "d0"});
  for (const char* file : {"a_v1.asc", "t_cells.tif", "x_cells.xyz"}) {
    EXPECT_EQ(ValueAt(dir.File(file), 13.5, -4.0), std::optional(2.125)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 12.6, -4.9), std::optional(2.125)) << file;
  }
  for (const char* file : {"a_d0.asc", "t_nodes.tif", "x_nodes.xyz"}) {
    EXPECT_EQ(ValueAt(dir.File(file), 15.0, -2.5), std::optional(13.75)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 14.0, -1.5), std::optional(13.75)) << file;
  }
}

// Coverage is placed like what it counts: ray counts and lengths on the
// cells, delay equation counts on the nodes. In AsymmetricModel with
// coverage: 4 rays of 3 grid units (7.5 m at spacing 2.5) in cell (1, 0),
// whose centre is (13.75, -3.75), none elsewhere; 3 delay equations at node
// (2, 1) = (15, -2.5), none elsewhere. GDAL reads the rasters; the XYZ
// table is parsed (GDAL's XYZ reader does not take these column names).
TEST(ModelExport, CoverageReadBackWhereItLies) {
  TempDir dir;
  Model model = AsymmetricModel();
  model.RaysPerCell = Grid3(1, 3, 2, 0.0);
  model.RayLengthPerCell = Grid3(1, 3, 2, 0.0);
  model.DelayEquationsPerNode = Grid3(1, 3, 2, 0.0);
  model.RaysPerCell.At(0, 1, 0) = 4;
  model.RayLengthPerCell.At(0, 1, 0) = 3;
  model.DelayEquationsPerNode.At(0, 2, 1) = 3;
  ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("a"), {"rays1", "delay_eq0"});
  ExportModel(model, ExportFormat::GeoTiff, dir.File("t"), {"rays1", "delay_eq0"});
  ExportModel(model, ExportFormat::GeoTiff, dir.File("l"), {"ray_length1"});
  for (const char* file : {"a_rays1.asc", "t_cells.tif"}) {
    EXPECT_EQ(ValueAt(dir.File(file), 13.5, -4.0), std::optional(4.0)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 11.0, -4.0), std::optional(0.0)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 16.0, -1.0), std::optional(0.0)) << file;
  }
  EXPECT_EQ(ValueAt(dir.File("l_cells.tif"), 13.5, -4.0), std::optional(7.5));
  for (const char* file : {"a_delay_eq0.asc", "t_nodes.tif"}) {
    EXPECT_EQ(ValueAt(dir.File(file), 15.0, -2.5), std::optional(3.0)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 14.0, -1.5), std::optional(3.0)) << file;
    EXPECT_EQ(ValueAt(dir.File(file), 10.0, -5.0), std::optional(0.0)) << file;
  }

  ExportModel(model, ExportFormat::XyzTable, dir.File("x"), {"rays1", "delay_eq0"});
  std::map<std::pair<double, double>, double> rays, delays;
  for (const Sample& s : ReadXyz(dir.File("x_cells.xyz"))) rays[{s.x, s.y}] = s.value.value();
  for (const Sample& s : ReadXyz(dir.File("x_nodes.xyz"))) delays[{s.x, s.y}] = s.value.value();
  EXPECT_EQ(rays.size(), 6u);
  EXPECT_EQ((rays[{13.75, -3.75}]), 4.0);
  EXPECT_EQ((rays[{11.25, -3.75}]), 0.0);
  EXPECT_EQ(delays.size(), 6u);
  EXPECT_EQ((delays[{15.0, -2.5}]), 3.0);
  EXPECT_EQ((delays[{10.0, -5.0}]), 0.0);
}

// With a ground surface 50 + ix - iy (m) at the nodes, the elevations lie at
// the nodes like the thicknesses: z0 = ground - d0, with d0 = 2.5 (0.5 + ix
// + 3 iy) and std_z0 = std_d0 = 2.5 n/4. At node (2, 1) = (15, -2.5): ground
// 51, d0 = 2.5 * 5.5 = 13.75, z0 = 37.25, std_z0 = 2.5 * 6/4 = 3.75. Node
// (1, 0) has no d0, hence no z0.
TEST(ModelExport, ElevationsLieAtTheNodesInEveryFormat) {
  TempDir dir;
  Model model = AsymmetricModel();
  model.SurfaceElevation = Grid3(1, 3, 2, 0.0);
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 2; ++iy) model.SurfaceElevation.At(0, ix, iy) = 50 + ix - iy;
  const std::vector<std::string> names = {"elevation", "z0", "std_z0"};
  ExportModel(model, ExportFormat::GeoTiff, dir.File("t"), names);
  ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("a"), names);
  EXPECT_EQ(ValueAt(dir.File("a_elevation.asc"), 15.0, -2.5), std::optional(51.0));
  EXPECT_EQ(ValueAt(dir.File("a_z0.asc"), 15.0, -2.5), std::optional(37.25));
  EXPECT_EQ(ValueAt(dir.File("a_z0.asc"), 12.5, -5.0), std::optional(-9999.0));  // no data
  EXPECT_EQ(ValueAt(dir.File("a_std_z0.asc"), 15.0, -2.5), std::optional(3.75));
  EXPECT_EQ(ValueAt(dir.File("t_nodes.tif"), 14.0, -1.5), std::optional(51.0));

  ExportModel(model, ExportFormat::XyzTable, dir.File("x"), names);
  const std::string xyz = ReadAll(dir.File("x_nodes.xyz"));
  EXPECT_EQ(xyz.substr(0, xyz.find('\n')), "x y elevation z0 std_z0");
  EXPECT_NE(xyz.find("\n15 -2.5 51 37.25 3.75\n"), std::string::npos) << xyz;
  ExportModel(model, ExportFormat::Vtk, dir.File("v"), names);
  EXPECT_NE(ReadAll(dir.File("v.vtk")).find("\nz0 1 "), std::string::npos);
}

TEST(ModelExport, CoordinateSystemGoesIntoTheGeoTiffAndBesideEsriGrids) {
  TempDir dir;
  const Model model = AsymmetricModel();
  EXPECT_EQ(ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("s"), {"v1"}, "EPSG:32633"),
            (std::vector<std::string>{dir.File("s_v1.asc"), dir.File("s_v1.prj")}));
  EXPECT_NE(ReadAll(dir.File("s_v1.prj")).find("UTM_Zone_33N"), std::string::npos);
  ExportModel(model, ExportFormat::GeoTiff, dir.File("s"), {"v1"}, "32633");
  GDALAllRegister();
  OGRSpatialReferenceH utm33 = OSRNewSpatialReference(nullptr);
  ASSERT_EQ(OSRImportFromEPSG(utm33, 32633), OGRERR_NONE);
  for (const char* file : {"s_cells.tif", "s_v1.asc"}) {
    GDALDatasetH dataset = GDALOpen(dir.File(file).c_str(), GA_ReadOnly);
    ASSERT_NE(dataset, nullptr) << file;
    OGRSpatialReferenceH reference = OSRNewSpatialReference(GDALGetProjectionRef(dataset));
    ASSERT_NE(reference, nullptr) << file;
    EXPECT_TRUE(OSRIsSame(reference, utm33)) << file << ": " << GDALGetProjectionRef(dataset);
    OSRDestroySpatialReference(reference);
    GDALClose(dataset);
  }
  OSRDestroySpatialReference(utm33);
}

TEST(ModelExport, UnknownCoordinateSystemIsRefusedBeforeWriting) {
  TempDir dir;
  for (const char* crs : {"EPSG:999999", "not a system", "/etc/passwd"}) {
    for (const ExportFormat format : {ExportFormat::EsriAsciiGrid, ExportFormat::GeoTiff}) {
      try {
        ExportModel(AsymmetricModel(), format, dir.File("s"), {}, crs);
        ADD_FAILURE() << crs << " was taken";
      } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find(crs), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ModelExport, ChosenQuantitiesInTheGivenOrder) {
  TempDir dir;
  const Model model = AsymmetricModel();
  EXPECT_EQ(ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("s"), {"d0", "v1"}),
            (std::vector<std::string>{dir.File("s_d0.asc"), dir.File("s_v1.asc")}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("s_v0.asc")));
  EXPECT_EQ(ExportModel(model, ExportFormat::XyzTable, dir.File("s"), {"std_d0"}),
            (std::vector<std::string>{dir.File("s_nodes.xyz")}));
  EXPECT_EQ(ReadAll(dir.File("s_nodes.xyz")).substr(0, 13), "x y std_d0\n10");
  EXPECT_THROW(ExportModel(model, ExportFormat::Vtk, dir.File("s"), {"std_v0"}),
               std::invalid_argument);
}

TEST(ModelExport, FormatNamesOtherThanTheFourAreRefused) {
  for (const char* name : {"", "ASC", "tiff", "csv", "vtk "})
    EXPECT_FALSE(ExportFormatFromName(name)) << name;
}

}  // namespace

// Found by GoogleTest through the enumeration's own namespace.
void PrintTo(ExportFormat format, std::ostream* os) {
  *os << ExportFormatName(format);
}

namespace {

class ExportFailure : public ::testing::TestWithParam<ExportFormat> {};

TEST_P(ExportFailure, UnwritablePathThrowsInputOutputErrorNamingTheFile) {
  TempDir dir;
  const std::string base = dir.File("missing/site");
  try {
    ExportModel(AsymmetricModel(), GetParam(), base);
    FAIL() << "no error";
  } catch (const InputOutputError& e) {
    EXPECT_NE(std::string(e.what()).find(base), std::string::npos) << e.what();
  }
}

TEST_P(ExportFailure, EmptyModelThrowsInputOutputError) {
  TempDir dir;
  Model model = AsymmetricModel();
  model.GridNY = 0;
  EXPECT_THROW(ExportModel(model, GetParam(), dir.File("site")), InputOutputError);
  EXPECT_THROW(ExportModel(Model{}, GetParam(), dir.File("site")), InputOutputError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportFailure,
                         ::testing::Values(ExportFormat::EsriAsciiGrid, ExportFormat::GeoTiff,
                                           ExportFormat::XyzTable, ExportFormat::Vtk),
                         [](const auto& info) {
                           return std::string(ExportFormatName(info.param));
                         });

}  // namespace
}  // namespace stratovel
