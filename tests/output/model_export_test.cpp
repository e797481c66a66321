// Every export format read back, by GDAL for the rasters and by parsing for
// the XYZ table and the VTK file, must give the model's values at the nodes'
// coordinates and no value where the model has none.

#include "output/model_export.h"

#include <gdal.h>
#include <gtest/gtest.h>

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
  Model model;
  model.LayerCount = 2;
  model.XMin = 10;
  model.YMin = -5;
  model.GridSpacing = 2.5;
  model.GridNX = 3;
  model.GridNY = 2;
  model.Velocity = Grid3(2, 3, 2, 0.0);
  model.VelocityStd = Grid3(2, 3, 2, 0.0);
  model.Depth = Grid3(1, 3, 2, 0.0);
  model.DepthStd = Grid3(1, 3, 2, 0.0);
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

// Every quantity at every node exactly once, at the node's coordinates.
void ExpectModelValues(const Samples& samples) {
  std::map<std::pair<std::string, int>, int> seen;
  for (const Sample& s : samples) {
    const int ix = static_cast<int>(std::lround((s.x - 10) / 2.5));
    const int iy = static_cast<int>(std::lround((s.y + 5) / 2.5));
    ASSERT_TRUE(ix >= 0 && ix < 3 && iy >= 0 && iy < 2) << s.name << " at " << s.x << ", " << s.y;
    EXPECT_NEAR(s.x, 10 + 2.5 * ix, kTolerance);
    EXPECT_NEAR(s.y, -5 + 2.5 * iy, kTolerance);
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

// Legacy VTK structured points of type BINARY: text lines, then a field of
// arrays, each a line "<name> 1 <NX*NY> double", NX * NY big-endian doubles
// and a line feed.
Samples ReadVtk(const std::string& path) {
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
  const std::size_t count = static_cast<std::size_t>(nx) * ny;
  EXPECT_EQ(nextLine(), "POINT_DATA " + std::to_string(count));
  const std::vector<std::string> field = Words(nextLine());
  EXPECT_EQ(field.size(), 3u);
  EXPECT_EQ(field[0], "FIELD");
  const int arrays = field.size() == 3u ? std::atoi(field[2].c_str()) : 0;

  Samples samples;
  for (int a = 0; a < arrays; ++a) {
    const std::vector<std::string> array = Words(nextLine());
    EXPECT_EQ(array.size(), 4u);
    if (array.size() != 4u) break;
    EXPECT_EQ(array[1], "1");
    EXPECT_EQ(array[2], std::to_string(count));
    EXPECT_EQ(array[3], "double");
    EXPECT_LE(at + 8 * count + 1, bytes.size());
    if (at + 8 * count + 1 > bytes.size()) break;
    for (std::size_t p = 0; p < count; ++p) {
      std::uint64_t bits = 0;
      for (int b = 0; b < 8; ++b) bits = (bits << 8) | static_cast<unsigned char>(bytes[at++]);
      const double v = std::bit_cast<double>(bits);
      samples.push_back({array[0], ox + static_cast<double>(p % nx) * sx,
                         oy + static_cast<double>(p / nx) * sy,
                         std::isnan(v) ? std::nullopt : std::optional(v)});
    }
    EXPECT_EQ(bytes[at++], '\n');
  }
  EXPECT_EQ(at, bytes.size());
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

TEST_P(ExportReadBack, GivesTheModelValuesAtTheNodeCoordinates) {
  TempDir dir;
  const FormatCase& c = GetParam();
  const std::optional<ExportFormat> format = ExportFormatFromName(c.name);
  ASSERT_TRUE(format);
  EXPECT_STREQ(ExportFormatName(*format), c.name);
  const std::vector<std::string> written =
      ExportModel(AsymmetricModel(), *format, dir.File("site"));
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
                      FormatCase{"tif", {"site.tif"}}, FormatCase{"xyz", {"site.xyz"}},
                      FormatCase{"vtk", {"site.vtk"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The northern row (y = -2.5) comes first: v0 there is 11, 12 and none.
TEST(EsriAsciiGrid, HeaderAndRowsFromNorthToSouth) {
  TempDir dir;
  ExportModel(AsymmetricModel(), ExportFormat::EsriAsciiGrid, dir.File("site"), {"v0"});
  EXPECT_EQ(ReadAll(dir.File("site_v0.asc")),
            "ncols 3\nnrows 2\nxllcenter 10\nyllcenter -5\ncellsize 2.5\n"
            "NODATA_value -9999\n11 12 -9999\n1 2 3\n");
}

// Pixels centred on the nodes: the top-left corner lies half a spacing
// west of x = 10 and north of y = -2.5.
TEST(GeoTiff, NodeCentredGeotransformBandNamesAndNoCrs) {
  TempDir dir;
  ExportModel(AsymmetricModel(), ExportFormat::GeoTiff, dir.File("site"));
  GDALAllRegister();
  GDALDatasetH dataset = GDALOpen(dir.File("site.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  double gt[6];
  ASSERT_EQ(GDALGetGeoTransform(dataset, gt), CE_None);
  const double expected[6] = {8.75, 2.5, 0, -1.25, 0, -2.5};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(gt[i], expected[i], kTolerance) << i;
  EXPECT_EQ(GDALGetRasterXSize(dataset), 3);
  EXPECT_EQ(GDALGetRasterYSize(dataset), 2);
  ASSERT_EQ(GDALGetRasterCount(dataset), 5);
  for (int b = 0; b < 5; ++b) {
    GDALRasterBandH band = GDALGetRasterBand(dataset, b + 1);
    EXPECT_EQ(GDALGetDescription(band), kNames[b]);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float64);
    EXPECT_EQ(GDALGetRasterNoDataValue(band, nullptr), -9999.0);
  }
  EXPECT_STREQ(GDALGetProjectionRef(dataset), "");
  GDALClose(dataset);
}

TEST(ModelExport, ChosenQuantitiesInTheGivenOrder) {
  TempDir dir;
  const Model model = AsymmetricModel();
  EXPECT_EQ(ExportModel(model, ExportFormat::EsriAsciiGrid, dir.File("s"), {"d0", "v1"}),
            (std::vector<std::string>{dir.File("s_d0.asc"), dir.File("s_v1.asc")}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("s_v0.asc")));
  ExportModel(model, ExportFormat::XyzTable, dir.File("s"), {"std_d0"});
  EXPECT_EQ(ReadAll(dir.File("s.xyz")).substr(0, 13), "x y std_d0\n10");
  EXPECT_THROW(ExportModel(model, ExportFormat::Vtk, dir.File("s"), {"std_v0"}),
               std::invalid_argument);
}

TEST(ModelExport, FormatNamesOtherThanTheFourAreRefused) {
  for (const char* name : {"", "ASC", "tiff", "csv", "vtk "})
    EXPECT_FALSE(ExportFormatFromName(name)) << name;
}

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
                                           ExportFormat::XyzTable, ExportFormat::Vtk));

}  // namespace
}  // namespace stratovel
