#include "output/station_table.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

// A shot and a geophone half a metre apart (one grid cell, so the node
// exports keep one value for both) keep their own thicknesses here; a
// negative thickness is -1 as in the result table; z is empty without
// elevations.
TEST(StationTable, KeepsEveryStationsOwnThickness) {
  const std::vector<StationThickness> stations = {
      {StationKind::Source, 1, {11.5, 0.0}, 3.25, {5.5, 20.0}, {0.5, 2.0}, {}, {}},
      {StationKind::Receiver, 2, {12.0, 0.0}, std::nullopt, {5.25, -0.75}, {0.25, 1.5}, {}, {}},
  };
  EXPECT_EQ(StationTableText(stations, 2),
            "kind\tnumber\tx\ty\tz\td0\tstd_d0\td1\tstd_d1\n"
            "source\t1\t11.5\t0\t3.25\t5.5\t0.5\t20\t2\n"
            "receiver\t2\t12\t0\t\t5.25\t0.25\t-1\t1.5\n");

  testing::TempDir dir;
  const std::string path = dir.File("stations.csv");
  WriteStationTable(path, stations, 2);
  EXPECT_EQ(testing::ReadAll(path), StationTableText(stations, 2));
  EXPECT_THROW(WriteStationTable(dir.File("missing/stations.csv"), stations, 2), InputOutputError);
}

// Asked for, the flags follow the thicknesses; a missing one is -1.
TEST(StationTable, FlagColumnsFollowTheThicknesses) {
  const std::vector<StationThickness> stations = {
      {StationKind::Source, 1, {11.5, 0.0}, std::nullopt, {5.5, 20.0}, {0.5, 2.0}, {0, 1}, {}},
      {StationKind::Receiver, 2, {12.0, 0.0}, std::nullopt, {5.25, -0.75}, {0.25, 1.5}, {4}, {}},
  };
  EXPECT_EQ(StationTableText(stations, 2, true),
            "kind\tnumber\tx\ty\tz\td0\tstd_d0\td1\tstd_d1\tflag_d0\tflag_d1\n"
            "source\t1\t11.5\t0\t\t5.5\t0.5\t20\t2\t0\t1\n"
            "receiver\t2\t12\t0\t\t5.25\t0.25\t-1\t1.5\t4\t-1\n");
}

}  // namespace
}  // namespace stratovel
