// Receiver numbering, pair finding and SortByKey compared with literal
// transcriptions of the plain algorithms (nested scans, the recursive
// quicksort) on random surveys with many repeated positions and keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// The quicksort step by step as defined: recursion on the left part, loop on
// the right part, pivot followed by index. Bounds are checked with at().
void ReferenceSort(std::vector<double>& keys, std::vector<double>& companion, long l, long r) {
  long i = 0;
  do {
    i = l;
    long j = r;
    long p = (l + r) / 2;
    do {
      while (keys.at(i) < keys.at(p)) ++i;
      while (keys.at(j) > keys.at(p)) --j;
      if (i <= j) {
        std::swap(keys.at(i), keys.at(j));
        std::swap(companion.at(i), companion.at(j));
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) ReferenceSort(keys, companion, l, j);
    l = i;
  } while (i < r);
}

void ReferenceSortByKey(std::vector<double>& keys, std::vector<double>& companion) {
  if (!keys.empty()) ReferenceSort(keys, companion, 0, static_cast<long>(keys.size()) - 1);
}

TEST(SortByKey, HandTracedCase) {
  // Traced by hand: [0,2] P=1 swaps 1<->2 (P follows to 2); [0,1] swaps 0<->1.
  std::vector<double> keys = {0, 1, 0};
  std::vector<double> companion = {0, 1, 2};
  SortByKey(keys, companion);
  EXPECT_EQ(keys, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(companion, (std::vector<double>{2, 0, 1}));
}

TEST(SortByKey, MatchesTheReferenceOnRandomKeysWithTies) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 2000; ++trial) {
    const int length = std::uniform_int_distribution<int>(0, 60)(random);
    const int distinct = std::uniform_int_distribution<int>(1, 8)(random);
    std::vector<double> keys(length), companion(length);
    for (int i = 0; i < length; ++i) {
      keys[i] = std::uniform_int_distribution<int>(0, distinct - 1)(random);
      companion[i] = i;
    }
    std::vector<double> expectedKeys = keys, expectedCompanion = companion;
    ReferenceSortByKey(expectedKeys, expectedCompanion);
    SortByKey(keys, companion);
    ASSERT_EQ(keys, expectedKeys) << "trial " << trial;
    ASSERT_EQ(companion, expectedCompanion) << "trial " << trial;
  }
}

TEST(SortByKey, MillionEqualSortedAndReversedKeys) {
  // These shapes split evenly; the recursion stays shallow and the result is
  // sorted with the companion a permutation that follows the keys.
  const int n = 1'000'000;
  for (int shape = 0; shape < 3; ++shape) {
    std::vector<double> keys(n), companion(n);
    for (int i = 0; i < n; ++i) {
      keys[i] = shape == 0 ? 7.0 : shape == 1 ? i : n - i;
      companion[i] = i;
    }
    const std::vector<double> original = keys;
    SortByKey(keys, companion);
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        ASSERT_LE(keys[i - 1], keys[i]) << "shape " << shape;
      }
      const auto from = static_cast<std::size_t>(companion[i]);
      ASSERT_FALSE(seen[from]);
      seen[from] = true;
      ASSERT_EQ(original[from], keys[i]);
    }
  }
}

// Numbering by the nested scan: every record equal to an unnumbered record i
// gets (i, k).
int ReferenceNumberReceivers(const std::vector<TCoord>& xy, TTimeData& data) {
  for (auto& record : data) record.FirstRecord = -1.0;
  int k = 0;
  for (std::size_t i = 0; i < xy.size(); ++i) {
    if (data[i].FirstRecord != -1.0) continue;
    for (std::size_t j = 0; j < xy.size(); ++j) {
      if (xy[j].X == xy[i].X && xy[j].Y == xy[i].Y) {
        data[j].FirstRecord = static_cast<double>(i);
        data[j].Receiver = k;
      }
    }
    ++k;
  }
  return k;
}

// Pair finding with SortByKey and a scan of all sources per receiver.
TOdpGf ReferencePairs(const TTimeData& data, const std::vector<TCoord>& receivers,
                      const std::vector<TCoord>& sources) {
  std::vector<double> keys, companion;
  for (std::size_t i = 0; i < data.size(); ++i) {
    keys.push_back(data[i].Receiver);
    companion.push_back(static_cast<double>(i));
  }
  ReferenceSortByKey(keys, companion);
  TOdpGf pairs;
  double last = -1.0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] == last) continue;
    last = keys[k];
    const auto record = static_cast<std::size_t>(companion[k]);
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (sources[s].X == receivers[record].X && sources[s].Y == receivers[record].Y)
        pairs.push_back({static_cast<std::int32_t>(s), static_cast<std::int32_t>(keys[k]),
                         static_cast<std::int32_t>(data[record].Layer)});
    }
  }
  return pairs;
}

TEST(ReceiverNumbering, MatchesNestedScansOnRandomSurveys) {
  // Coordinates from a tiny set including +0, -0 and neighbours of 1 that
  // differ in the last bit, so positions repeat often and must be compared
  // exactly.
  const double values[] = {0.0, -0.0, 1.0, 1.0000000000000002, 0.9999999999999999, 2.5};
  std::mt19937 random(777);
  std::uniform_int_distribution<int> pick(0, 5);
  for (int trial = 0; trial < 500; ++trial) {
    const int arrivals = std::uniform_int_distribution<int>(1, 40)(random);
    const int sourceCount = std::uniform_int_distribution<int>(1, 6)(random);
    std::vector<TCoord> receivers(arrivals), sources(sourceCount);
    TTimeData data(arrivals), expected(arrivals);
    for (int i = 0; i < arrivals; ++i) {
      receivers[i] = {values[pick(random)], values[pick(random)]};
      data[i].Layer = expected[i].Layer = 1 + pick(random) * 0.7;
    }
    for (auto& s : sources) s = {values[pick(random)], values[pick(random)]};

    const int count = NumberReceivers(receivers, data);
    ASSERT_EQ(count, ReferenceNumberReceivers(receivers, expected));
    for (int i = 0; i < arrivals; ++i) {
      ASSERT_EQ(data[i].FirstRecord, expected[i].FirstRecord) << "trial " << trial;
      ASSERT_EQ(data[i].Receiver, expected[i].Receiver) << "trial " << trial;
    }

    const TOdpGf pairs = FindSourceReceiverPairs(data, receivers, sources);
    const TOdpGf expectedPairs = ReferencePairs(expected, receivers, sources);
    ASSERT_EQ(pairs.size(), expectedPairs.size()) << "trial " << trial;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      EXPECT_EQ(pairs[p].Source, expectedPairs[p].Source);
      EXPECT_EQ(pairs[p].Receiver, expectedPairs[p].Receiver);
      EXPECT_EQ(pairs[p].Layer, expectedPairs[p].Layer);
    }
  }
}

}  // namespace
}  // namespace stratovel
