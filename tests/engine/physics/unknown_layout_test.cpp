/*
 * Checks the numbering that maps a thickness or slowness to one unknown of the system, and the
 * reverse lookup from a number to its place. Fixed examples pin the expected numbers in both
 * directions, and a sweep over uneven counts looks for gaps and overlaps. Further cases cover
 * sources tied to receivers, where the source block shrinks and the later blocks move down, and
 * the constructor's limits on ties and total size.
 */
#include "engine/physics/unknown_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"

namespace stratovel {
namespace {

// The worked example of the header: 3 layers (planes 0 and 1), 2 sources,
// 2 receivers, 2 cells; 12 unknowns, the first 8 thicknesses.
struct PlaceCase {
  const char* name;
  UnknownKind kind;
  int plane;
  int index;
  int unknown;
};

// Source unknowns come first, then receivers, then cells. Receivers and cells run through the
// index within a plane: Receiver0Plane1 is 4 + 1 * 2 + 0 = 6 and Cell1Plane1 is 8 + 1 * 2 + 1 =
// 11.
const PlaceCase kPlaces[] = {
    {"Source0Plane0", UnknownKind::SourceThickness, 0, 0, 0},
    {"Source1Plane1", UnknownKind::SourceThickness, 1, 1, 3},
    {"Receiver0Plane0", UnknownKind::ReceiverThickness, 0, 0, 4},
    {"Receiver0Plane1", UnknownKind::ReceiverThickness, 1, 0, 6},
    {"Receiver1Plane1", UnknownKind::ReceiverThickness, 1, 1, 7},
    {"Cell0Plane0", UnknownKind::CellSlowness, 0, 0, 8},
    {"Cell1Plane1", UnknownKind::CellSlowness, 1, 1, 11},
};

class UnknownLayoutPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(UnknownLayoutPlaces, MapsBothWaysAsInTheWorkedExample) {
  const PlaceCase& c = GetParam();
  const UnknownLayout layout(3, 2, 2, 2);
  ASSERT_EQ(layout.UnknownCount(), 12);
  ASSERT_EQ(layout.ThicknessCount(), 8);
  // No unknown is negative, so a kind that no case handles fails the comparison below.
  int unknown = -1;
  switch (c.kind) {
    case UnknownKind::SourceThickness:
      unknown = layout.SourceThickness(c.plane, c.index);
      break;
    case UnknownKind::ReceiverThickness:
      unknown = layout.ReceiverThickness(c.plane, c.index);
      break;
    case UnknownKind::CellSlowness:
      unknown = layout.CellSlowness(c.plane, c.index);
      break;
  }
  EXPECT_EQ(unknown, c.unknown);
  // Starts from the table's number, not the computed one, so each direction is checked on its own.
  const UnknownPlace place = layout.PlaceOf(c.unknown);
  EXPECT_EQ(place.Kind, c.kind);
  EXPECT_EQ(place.Plane, c.plane);
  EXPECT_EQ(place.Index, c.index);
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(WorkedExample, UnknownLayoutPlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnknownLayout, EveryUnknownHasExactlyOnePlace) {
  // Uneven counts so that a slip between the blocks shows: 4 layers,
  // 3 sources, 5 receivers, 7 cells.
  const UnknownLayout layout(4, 3, 5, 7);
  // One counter per unknown: 3 planes * (3 + 5 + 7) = 45.
  std::vector<int> seen(static_cast<std::size_t>(layout.UnknownCount()), 0);
  for (int j = 0; j < layout.Planes(); ++j) {
    for (int s = 0; s < 3; ++s) ++seen[static_cast<std::size_t>(layout.SourceThickness(j, s))];
    for (int r = 0; r < 5; ++r) ++seen[static_cast<std::size_t>(layout.ReceiverThickness(j, r))];
    for (int c = 0; c < 7; ++c) ++seen[static_cast<std::size_t>(layout.CellSlowness(j, c))];
  }
  // A number given out twice would leave a 2 here, and a skipped one a 0.
  EXPECT_EQ(seen, std::vector<int>(seen.size(), 1));
}

TEST(UnknownLayout, ATiedSourceHasItsReceiversUnknownsAndTheBlocksClose) {
  // The header's tie example: source 1 tied to receiver 0 leaves 10 unknowns,
  // 6 of them thicknesses: s0 at 0 and 1, r0 r1 at 2 3 | 4 5, cells 6..9.
  const UnknownLayout layout(3, 2, 2, 2, {-1, 0});
  ASSERT_EQ(layout.UnknownCount(), 10);
  EXPECT_EQ(layout.ThicknessCount(), 6);
  EXPECT_TRUE(layout.HasTies());
  EXPECT_EQ(layout.SourceThickness(0, 0), 0);
  EXPECT_EQ(layout.SourceThickness(1, 0), 1);
  // The tied source resolves to receiver 0 in the same plane: 2 + 1 * 2 + 0 = 4.
  EXPECT_EQ(layout.SourceThickness(1, 1), 4);
  EXPECT_EQ(layout.SourceThickness(0, 1), layout.ReceiverThickness(0, 0));
  EXPECT_EQ(layout.ReceiverThickness(1, 1), 5);
  EXPECT_EQ(layout.CellSlowness(1, 1), 9);
  // Every unknown is owned once: by an untied source, a receiver or a cell.
  for (int p = 0; p < layout.UnknownCount(); ++p) {
    const UnknownPlace place = layout.PlaceOf(p);
    int back = -1;
    if (place.Kind == UnknownKind::SourceThickness) {
      // A shared unknown must be reported as the receiver's, so a source place implies -1, meaning
      // untied.
      EXPECT_EQ(layout.TiedReceiver(place.Index), -1) << p;
      back = layout.SourceThickness(place.Plane, place.Index);
    } else if (place.Kind == UnknownKind::ReceiverThickness) {
      back = layout.ReceiverThickness(place.Plane, place.Index);
    } else {
      back = layout.CellSlowness(place.Plane, place.Index);
    }
    EXPECT_EQ(back, p);
  }
  // All sources tied: the source block is empty.
  const UnknownLayout allTied(2, 2, 1, 3, {0, 0});
  EXPECT_EQ(allTied.ThicknessCount(), 1);
  EXPECT_EQ(allTied.PlaceOf(0).Kind, UnknownKind::ReceiverThickness);
  // With one receiver only index 0 can be tied to; the next case gives one tie entry for two
  // sources.
  EXPECT_THROW(UnknownLayout(2, 2, 1, 3, {0, 1}), std::invalid_argument);
  EXPECT_THROW(UnknownLayout(2, 2, 1, 3, {0}), std::invalid_argument);
}

TEST(UnknownLayout, SingleLayerHasNoUnknownsAndHugeCountsAreRefused) {
  // One layer has no planes, so the other counts don't matter.
  EXPECT_EQ(UnknownLayout(1, 10, 10, 100).UnknownCount(), 0);
  // 2999 planes x (1000 + 1000 + 1000000) unknowns is past 2^31 - 1.
  EXPECT_THROW(UnknownLayout(3000, 1000, 1000, 1000000), ArithmeticError);
}

}  // namespace
}  // namespace stratovel
