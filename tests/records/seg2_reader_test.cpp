#include "records/seg2_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "records/record_error.h"
#include "records/seg2_builder.h"

namespace stratovel {
namespace {

using testing::AsBytes;
using testing::BuildSeg2;
using testing::Float32Data;
using testing::Seg2Spec;
using testing::Seg2TraceSpec;

std::string FieldRecord(const std::string& name) {
  return std::string(STRATOVEL_SOURCE_DIR) + "/tests/data/records/field_example_02/" + name;
}

// Shot 1 of the field line: 24 channels of 4000 float32 samples at 0.25 ms,
// geophones every 5 m from 0 m, the shot at -2.5 m (its SOURCE_LOCATION).
TEST(Seg2FieldRecord, ReadsHeadersAndSamples) {
  const ShotGather g = ReadSeg2File(FieldRecord("1.dat"));
  EXPECT_EQ(g.Format, "SEG-2");
  ASSERT_EQ(g.Traces.size(), 24u);
  EXPECT_EQ(g.ShotNumber, 1);
  EXPECT_EQ(g.AcquisitionTime, "2022-03-22T13:58:30");
  for (std::size_t i = 0; i < g.Traces.size(); ++i) {
    const RecordTrace& t = g.Traces[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.Channel, static_cast<int>(i) + 1);
    EXPECT_EQ(t.SampleCount(), 4000u);
    EXPECT_DOUBLE_EQ(t.SampleIntervalMs, 0.25);
    EXPECT_DOUBLE_EQ(t.DelayMs, 0.0);
    EXPECT_NEAR(t.DescalingFactor, 4.2704e-5, 1e-12);
    EXPECT_DOUBLE_EQ(t.Receiver.X, 5.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(t.Source.X, -2.5);
  }
}

TEST(Seg2Constructed, FloatSamplesInBothByteOrders) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    Seg2Spec spec;
    spec.BigEndian = big;
    spec.FileStrings = {"ACQUISITION_DATE 03/04/2021", "ACQUISITION_TIME 07:05:09"};
    spec.Traces.push_back({4,
                           3,
                           Float32Data({1.5f, -2.0f, 0.25f}, big),
                           {"SAMPLE_INTERVAL 0.0005", "DELAY -0.002", "CHANNEL_NUMBER 7",
                            "SOURCE_LOCATION 1.5 2 3", "RECEIVER_LOCATION 10"}});
    const ShotGather g = ParseSeg2(AsBytes(BuildSeg2(spec).Bytes), "x.sg2");
    ASSERT_EQ(g.Traces.size(), 1u);
    const RecordTrace& t = g.Traces[0];
    EXPECT_EQ(t.Samples, (std::vector<float>{1.5f, -2.0f, 0.25f}));
    EXPECT_DOUBLE_EQ(t.SampleIntervalMs, 0.5);
    EXPECT_DOUBLE_EQ(t.DelayMs, -2.0);
    EXPECT_EQ(t.Channel, 7);
    EXPECT_DOUBLE_EQ(t.Source.Y, 2.0);
    EXPECT_DOUBLE_EQ(t.Source.Z, 3.0);
    EXPECT_DOUBLE_EQ(t.Receiver.X, 10.0);
    EXPECT_EQ(g.AcquisitionTime, "2021-04-03T07:05:09");
  }
}

}  // namespace
}  // namespace stratovel
