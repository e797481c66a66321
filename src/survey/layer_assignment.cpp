#include "survey/layer_assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <thread>
#include <utility>

#include "common/median.h"
#include "common/parallel_for.h"
#include "survey/best_fit_breaks.h"
#include "survey/first_slope_breaks.h"
#include "survey/pick_outliers.h"
#include "survey/pick_series.h"
#include "survey/side_consistency.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// hypot(dx, dy), several times faster; std::hypot itself only where the
// squares could leave the range of double.
double Distance(double dx, double dy) {
  const double distance = std::sqrt(dx * dx + dy * dy);
  return distance > 1e-150 && distance < 1e150 ? distance : std::hypot(dx, dy);
}

// atan2(dy, dx) within 1.2e-5 rad, from the odd polynomial of Abramowitz
// and Stegun 4.4.49 for the arc tangent on [0, 1].
double RoughAngle(double dx, double dy) {
  const double ax = std::abs(dx), ay = std::abs(dy);
  const double z = std::min(ax, ay) / std::max(ax, ay);
  const double z2 = z * z;
  double angle =
      z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
  if (ay > ax) angle = 0.5 * std::numbers::pi - angle;
  if (dx < 0) angle = std::numbers::pi - angle;
  return dy < 0 ? -angle : angle;
}

// SectorOf for a non-zero offset, by the rough angle where that lies well
// inside a sector and by SectorOf itself near a sector's edge (which keeps
// the choice at an edge exactly SectorOf's).
class QuickSectors {
 public:
  explicit QuickSectors(int sectors)
      : sectors_(sectors), width_(2.0 * std::numbers::pi / sectors), perWidth_(1.0 / width_) {}

  int Of(double dx, double dy) const {
    // Positive: the rough angle is at least -pi - 1.2e-5.
    const double position = (RoughAngle(dx, dy) + std::numbers::pi + 0.5 * width_) * perWidth_;
    const double whole = static_cast<double>(static_cast<int>(position));
    const double fraction = position - whole;
    // 1e-3 rad is far beyond the rough angle's error.
    if (std::min(fraction, 1 - fraction) * width_ < 1e-3) return SectorOf(dx, dy, sectors_);
    const int sector = static_cast<int>(whole);
    return sector < sectors_ ? sector : sector - sectors_;
  }

 private:
  int sectors_;
  double width_, perWidth_;
};

// Below this many picks a single thread does all the work.
constexpr std::size_t kPicksPerThread = 50000;

std::size_t PartsFor(std::size_t records) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(records / kPicksPerThread, 1, std::min<std::size_t>(cores, 16));
}

// A pick of a side, in offset order.
struct SidePick {
  double offset;
  std::size_t record;
  bool outlier;
};

// One side while it is worked on: its picks [first, last) of its part.
struct Side {
  int source = 0;
  int sector = 0;
  std::size_t first = 0, last = 0;
  int outliers = 0;
  double spacing = 0;        // median gap between neighbouring offsets
  std::vector<double> own;   // the rule's crossovers; empty: not cut
  std::vector<double> used;  // the crossovers that number its picks
  SideOutcome outcome = SideOutcome::Fitted;
  bool flagged = false;
};

struct PartResult {
  int zeroOffsets = 0;
  std::vector<SidePick> picks;
  std::vector<Side> sides;
};

// Where the lines of segments [from, at) and [at, to) meet, kept above the
// last offset of the near one and at most the first of the far one.
double Crossover(const PickSeries& s, std::size_t from, std::size_t at, std::size_t to) {
  const FittedLine near = s.Fit(from, at);
  const FittedLine far = s.Fit(at, to);
  const double meet = (far.Intercept - near.Intercept) / (near.Slope - far.Slope);
  const double low = s.Offset(at - 1), high = s.Offset(at);
  if (!(meet > low)) return 0.5 * (low + high);
  return std::min(meet, high);
}

double MedianSpacing(const PickSeries& s) {
  std::vector<double> gaps;
  for (std::size_t p = 1; p < s.Size(); ++p)
    if (s.Offset(p) > s.Offset(p - 1)) gaps.push_back(s.Offset(p) - s.Offset(p - 1));
  return gaps.empty() ? 0 : Median(std::move(gaps));
}

int LayerAt(const std::vector<double>& crossovers, double offset) {
  return LayerAtOffset(crossovers, offset);
}

// The least-squares lines of a side's segments (outliers left out), from
// sums about each segment's first pick so that they keep their precision.
void DescribeSegments(const std::vector<SidePick>& picks, const Side& side,
                      const std::vector<double>& times, std::size_t segments, SideReport& out) {
  struct Sums {
    double n = 0, x = 0, t = 0, xx = 0, xt = 0, tt = 0, from = 0, to = 0, t0 = 0;
  };
  std::vector<Sums> sums(segments);
  for (std::size_t p = side.first; p < side.last; ++p) {
    if (picks[p].outlier) continue;
    const double offset = picks[p].offset, time = times[picks[p].record];
    Sums& s = sums[static_cast<std::size_t>(LayerAt(side.used, offset) - 1)];
    if (s.n == 0) {
      s.from = offset;
      s.t0 = time;
    }
    s.to = offset;
    const double x = offset - s.from, t = time - s.t0;
    s.n += 1;
    s.x += x;
    s.t += t;
    s.xx += x * x;
    s.xt += x * t;
    s.tt += t * t;
  }
  double squares = 0, count = 0;
  for (const Sums& s : sums) {
    out.SegmentPicks.push_back(static_cast<int>(s.n));
    out.SegmentFrom.push_back(s.from);
    out.SegmentTo.push_back(s.to);
    double slope = 0, intercept = s.n > 0 ? s.t0 + s.t / s.n : 0;
    const double sxx = s.n > 0 ? s.xx - s.x * s.x / s.n : 0;
    const double sxt = s.n > 0 ? s.xt - s.x * s.t / s.n : 0;
    const double stt = s.n > 0 ? s.tt - s.t * s.t / s.n : 0;
    // Offsets that differ by less than the sums can hold give no slope.
    const double fitted = sxx > 0 ? sxt / sxx : 0;
    if (s.n >= 2 && s.to > s.from && std::isfinite(fitted) && fitted != 0) {
      slope = fitted;
      intercept = s.t0 + (s.t - slope * s.x) / s.n - slope * s.from;
      squares += std::max(0.0, stt - slope * sxt);
    } else {
      squares += std::max(0.0, stt);
    }
    count += s.n;
    if (!std::isfinite(intercept)) intercept = s.t0;
    out.Velocities.push_back(slope > 0 && std::isfinite(1 / slope) ? 1 / slope : 0);
    out.Intercepts.push_back(intercept);
  }
  out.Misfit = count > 0 && std::isfinite(squares) ? std::sqrt(squares / count) : 0;
}

}  // namespace

int LayerAtOffset(const std::vector<double>& crossovers, double offset) {
  return 1 + static_cast<int>(std::upper_bound(crossovers.begin(), crossovers.end(), offset) -
                              crossovers.begin());
}

std::vector<std::size_t> RecordsOfSide(const Survey& survey, int source, int sector, int sectors) {
  std::vector<std::size_t> records;
  if (source < 0 || static_cast<std::size_t>(source) >= survey.SourceXY.size()) return records;
  const TCoord shot = survey.SourceXY[static_cast<std::size_t>(source)];
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    if (survey.TimeData[i].Source != source) continue;
    const double dx = survey.ReceiverXY[i].X - shot.X, dy = survey.ReceiverXY[i].Y - shot.Y;
    if (Distance(dx, dy) == 0.0 || SectorOf(dx, dy, sectors) != sector) continue;
    records.push_back(i);
  }
  return records;
}

SideReport DescribeSide(const Survey& survey, int source, int sector, int sectors,
                        const std::vector<std::size_t>& records,
                        const std::vector<double>& crossovers) {
  const TCoord shot = survey.SourceXY[static_cast<std::size_t>(source)];
  std::vector<SidePick> picks;
  for (std::size_t i : records)
    picks.push_back(
        {Distance(survey.ReceiverXY[i].X - shot.X, survey.ReceiverXY[i].Y - shot.Y), i, false});
  std::sort(picks.begin(), picks.end(),
            [](const SidePick& a, const SidePick& b) { return a.offset < b.offset; });
  Side side;
  side.first = 0;
  side.last = picks.size();
  side.used = crossovers;
  SideReport report;
  report.Source = source;
  report.Sector = sector;
  double azimuth = sector * 360.0 / std::max(2, sectors) - 180.0;
  if (azimuth <= -180.0) azimuth += 360.0;
  report.Azimuth = azimuth;
  report.Picks = static_cast<int>(picks.size());
  report.Outcome = SideOutcome::Fixed;
  report.Crossovers = crossovers;
  DescribeSegments(picks, side, survey.RawTime, crossovers.size() + 1, report);
  return report;
}

int LayerAssignmentOptions::MinPicks() const {
  if (MinPicksPerSegment > 0) return std::max(2, MinPicksPerSegment);
  return Rule == BreakRule::FirstBreak ? 2 : 3;
}

int SectorOf(double dx, double dy, int sectors) {
  // Sector 0 is centred on the -x direction, so that +x and -x (the two
  // sides of a profile along x) are whole sectors for any even count.
  const double width = 2.0 * std::numbers::pi / sectors;
  const double angle = std::atan2(dy, dx) + std::numbers::pi + 0.5 * width;
  const int sector = static_cast<int>(std::floor(angle / width));
  return sector % sectors;
}

std::vector<int> AssignLayers(const Survey& survey, const LayerAssignmentOptions& options,
                              LayerAssignmentReport* report) {
  LayerAssignmentReport local;
  LayerAssignmentReport& out = report ? *report : local;
  out = LayerAssignmentReport{};
  const std::size_t records = survey.TimeData.size();
  const int layers = std::clamp(options.Layers, 2, 3);
  const auto segments = static_cast<std::size_t>(layers);
  const auto minPicks = static_cast<std::size_t>(options.MinPicks());
  const int sectors = std::max(2, options.Sectors);
  const auto sectorCount = static_cast<std::size_t>(sectors);
  const bool firstBreak = options.Rule == BreakRule::FirstBreak;
  BreakCriteria criteria;
  criteria.MinPicks = minPicks;
  criteria.MinVelocityRatio = options.MinVelocityRatio;
  criteria.MaxFirstBreakOffset = options.MaxDirectOffset;

  std::map<std::pair<int, int>, const FixedSide*> fixed;
  for (const FixedSide& side : options.Fixed)
    if (side.Crossovers.size() == segments - 1) fixed[{side.Source, side.Sector}] = &side;

  // The records of each source, in record order: bySource[k] for k in
  // [sourceStart[s], sourceStart[s + 1]), or k itself when the records come
  // grouped by source in source order already (as a travel-time file has
  // them).
  const std::size_t sources = survey.SourceXY.size();
  std::vector<std::size_t> sourceStart(sources + 1, 0);
  bool grouped = true;
  for (std::size_t i = 0; i < records; ++i) {
    const auto source = static_cast<std::size_t>(survey.TimeData[i].Source);
    ++sourceStart[source + 1];
    grouped = grouped && (i == 0 || survey.TimeData[i - 1].Source <= survey.TimeData[i].Source);
  }
  for (std::size_t s = 0; s < sources; ++s) sourceStart[s + 1] += sourceStart[s];
  std::vector<std::size_t> bySource;
  if (!grouped) {
    bySource.resize(records);
    std::vector<std::size_t> next(sourceStart.begin(), sourceStart.end() - 1);
    for (std::size_t i = 0; i < records; ++i)
      bySource[next[static_cast<std::size_t>(survey.TimeData[i].Source)]++] = i;
  }

  // Each thread takes a run of whole shots holding about its share of the
  // picks and cuts each of their sides on its own.
  const std::size_t parts =
      options.Threads > 0 ? static_cast<std::size_t>(options.Threads) : PartsFor(records);
  std::vector<std::size_t> firstSource(parts + 1, sources);
  for (std::size_t part = 0; part < parts; ++part)
    firstSource[part] = static_cast<std::size_t>(
        std::lower_bound(sourceStart.begin(), sourceStart.end() - 1, records * part / parts) -
        sourceStart.begin());
  std::vector<PartResult> results(parts);
  auto fitPart = [&](std::size_t part) {
    PartResult& result = results[part];
    std::vector<PickSeries::Pick> shot, bySector, kept;
    std::vector<int> sectorOf;
    std::vector<std::size_t> sectorStart(sectorCount + 1), next(sectorCount);
    PickSeries series, clean;
    BestFitWork work;
    const QuickSectors quick(sectors);
    for (std::size_t source = firstSource[part]; source < firstSource[part + 1]; ++source) {
      // The shot's picks by sector, each sector in record order; zero
      // offsets stay direct waves.
      shot.clear();
      sectorOf.clear();
      std::fill(sectorStart.begin(), sectorStart.end(), 0);
      const TCoord at = survey.SourceXY[source];
      for (std::size_t k = sourceStart[source]; k < sourceStart[source + 1]; ++k) {
        const std::size_t i = grouped ? k : bySource[k];
        const double dx = survey.ReceiverXY[i].X - at.X;
        const double dy = survey.ReceiverXY[i].Y - at.Y;
        const double offset = Distance(dx, dy);
        if (offset == 0.0) {
          ++result.zeroOffsets;
          continue;
        }
        shot.push_back({offset, i});
        sectorOf.push_back(quick.Of(dx, dy));
        ++sectorStart[static_cast<std::size_t>(sectorOf.back()) + 1];
      }
      for (std::size_t c = 0; c < sectorCount; ++c) sectorStart[c + 1] += sectorStart[c];
      bySector.resize(shot.size());
      std::copy(sectorStart.begin(), sectorStart.end() - 1, next.begin());
      for (std::size_t k = 0; k < shot.size(); ++k)
        bySector[next[static_cast<std::size_t>(sectorOf[k])]++] = shot[k];
      for (std::size_t c = 0; c < sectorCount; ++c) {
        const PickSeries::Pick* first = bySector.data() + sectorStart[c];
        const PickSeries::Pick* last = bySector.data() + sectorStart[c + 1];
        if (first == last) continue;
        Side side;
        side.source = static_cast<int>(source);
        side.sector = static_cast<int>(c);
        series.Load(first, last, survey.RawTime);
        const std::size_t m = series.Size();
        std::vector<std::uint8_t> outlier(m, 0);
        std::vector<std::size_t> breaks;
        const PickSeries* cut = &series;
        if (firstBreak) {
          const double noise = PickNoise(series);
          outlier = OutlierPicks(series, noise);
          side.outliers = static_cast<int>(std::count(outlier.begin(), outlier.end(), 1));
          if (side.outliers > 0) {
            kept.clear();
            for (std::size_t p = 0; p < m; ++p)
              if (!outlier[p]) kept.push_back(series.SortedPick(p));
            clean.Load(kept.data(), kept.data() + kept.size(), survey.RawTime);
            cut = &clean;
          }
          breaks = FirstSlopeBreaks(*cut, layers, criteria, noise);
        } else {
          breaks = BestFitBreaks(series, layers, minPicks, options.MaxDirectOffset, work);
        }
        if (!breaks.empty()) {
          breaks.insert(breaks.begin(), 0);
          breaks.push_back(cut->Size());
          for (std::size_t k = 1; k + 1 < breaks.size(); ++k)
            side.own.push_back(Crossover(*cut, breaks[k - 1], breaks[k], breaks[k + 1]));
        }
        side.spacing = MedianSpacing(series);
        side.first = result.picks.size();
        for (std::size_t p = 0; p < m; ++p)
          result.picks.push_back({series.Offset(p), series.Record(p), outlier[p] != 0});
        side.last = result.picks.size();
        result.sides.push_back(std::move(side));
      }
    }
  };
  ParallelFor(static_cast<std::int64_t>(parts), 1, [&](std::int64_t begin, std::int64_t end) {
    for (auto part = begin; part < end; ++part) fitPart(static_cast<std::size_t>(part));
  });

  // Every side with the crossovers it will use: the user's, its own, or
  // (flagged) its neighbours'.
  struct SideAt {
    std::size_t part, index;
  };
  std::vector<SideAt> order;
  for (std::size_t part = 0; part < parts; ++part) {
    out.ZeroOffsetPicks += results[part].zeroOffsets;
    for (std::size_t k = 0; k < results[part].sides.size(); ++k) order.push_back({part, k});
  }
  auto sideOf = [&](const SideAt& at) -> Side& { return results[at.part].sides[at.index]; };
  for (const SideAt& at : order) {
    Side& side = sideOf(at);
    const auto found = fixed.find({side.source, side.sector});
    if (found != fixed.end()) {
      side.outcome = SideOutcome::Fixed;
      side.used = found->second->Crossovers;
      std::sort(side.used.begin(), side.used.end());
    } else if (!side.own.empty()) {
      side.outcome = SideOutcome::Fitted;
      side.used = side.own;
    } else {
      side.outcome = SideOutcome::Median;
    }
  }
  // A side that could not be cut takes the median of its neighbours'
  // crossovers where there are such (else the survey's, below); a side
  // that differs markedly from every neighbour is flagged and takes it too.
  std::vector<Neighbourhood> near;
  if (firstBreak) {
    std::vector<SideCrossovers> view;
    view.reserve(order.size());
    for (const SideAt& at : order) {
      const Side& side = sideOf(at);
      view.push_back({survey.SourceXY[static_cast<std::size_t>(side.source)], side.sector,
                      side.used, side.spacing});
    }
    near = NeighbourCrossovers(view, options.Neighbours);
    for (std::size_t k = 0; k < order.size(); ++k) {
      Side& side = sideOf(order[k]);
      if (side.outcome != SideOutcome::Fitted ||
          !DiffersMarkedly(view[k], near[k].Others, options.NeighbourRatio))
        continue;
      side.flagged = true;
      side.outcome = SideOutcome::Neighbours;
      side.used = near[k].Medians;
      for (std::size_t c = 1; c < side.used.size(); ++c)
        side.used[c] = std::max(side.used[c], side.used[c - 1]);
    }
  }
  std::vector<std::vector<double>> crossovers(segments - 1);
  for (const SideAt& at : order) {
    const Side& side = sideOf(at);
    if (side.outcome == SideOutcome::Median) continue;
    for (std::size_t k = 0; k < crossovers.size(); ++k) crossovers[k].push_back(side.used[k]);
  }
  std::vector<int> assigned(records, 1);
  if (crossovers[0].empty()) {
    for (std::size_t i = 0; i < records; ++i) assigned[i] = survey.TimeData[i].Layer;
    return assigned;
  }
  for (std::size_t k = 0; k < crossovers.size(); ++k) {
    double median = Median(crossovers[k]);
    if (k > 0) median = std::max(median, out.MedianCrossovers.back());
    out.MedianCrossovers.push_back(median);
  }

  // Number the picks; remember each record's side for the pair rule.
  std::vector<std::int32_t> sideOfRecord;
  if (firstBreak && options.ReciprocalPairs) sideOfRecord.assign(records, -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    Side& side = sideOf(order[k]);
    if (side.outcome == SideOutcome::Median) {
      side.used = near.empty() || near[k].Medians.empty() ? out.MedianCrossovers : near[k].Medians;
      for (std::size_t c = 1; c < side.used.size(); ++c)
        side.used[c] = std::max(side.used[c], side.used[c - 1]);
    }
    const std::vector<SidePick>& picks = results[order[k].part].picks;
    for (std::size_t p = side.first; p < side.last; ++p) {
      assigned[picks[p].record] = LayerAt(side.used, picks[p].offset);
      if (!sideOfRecord.empty()) sideOfRecord[picks[p].record] = static_cast<std::int32_t>(k);
    }
  }

  if (!sideOfRecord.empty()) {
    std::vector<double> spacings;
    for (const SideAt& at : order)
      if (sideOf(at).spacing > 0) spacings.push_back(sideOf(at).spacing);
    const double tolerance = spacings.empty() ? 0 : 0.5 * Median(spacings) * (1 + 1e-9);
    // How sure a pick's layer is: its distance from the nearest crossover of
    // its side, relative to that crossover; a fixed side is surest.
    auto sureness = [&](std::size_t record) {
      const Side& side = sideOf(order[static_cast<std::size_t>(sideOfRecord[record])]);
      if (side.outcome == SideOutcome::Fixed) return std::numeric_limits<double>::infinity();
      const TCoord shot = survey.SourceXY[static_cast<std::size_t>(side.source)];
      const double offset =
          Distance(survey.ReceiverXY[record].X - shot.X, survey.ReceiverXY[record].Y - shot.Y);
      double sure = std::numeric_limits<double>::infinity();
      for (double c : side.used)
        if (c > 0) sure = std::min(sure, std::abs(offset - c) / c);
      return sure;
    };
    for (const auto& [a, b] : ReciprocalRecordPairs(survey, tolerance)) {
      if (sideOfRecord[a] < 0 || sideOfRecord[b] < 0) continue;
      ++out.ReciprocalPairs;
      if (assigned[a] == assigned[b]) continue;
      const bool aWins = sureness(a) >= sureness(b);
      (aWins ? assigned[b] : assigned[a]) = aWins ? assigned[a] : assigned[b];
      ++out.ReciprocalChanges;
    }
  }

  out.Sides.reserve(order.size());
  const double width = 360.0 / sectors;
  for (const SideAt& at : order) {
    const Side& side = sideOf(at);
    SideReport side_report;
    side_report.Source = side.source;
    side_report.Sector = side.sector;
    double azimuth = side.sector * width - 180.0;
    if (azimuth <= -180.0) azimuth += 360.0;
    side_report.Azimuth = azimuth;
    side_report.Picks = static_cast<int>(side.last - side.first);
    side_report.Outliers = side.outliers;
    side_report.Outcome = side.outcome;
    side_report.Flagged = side.flagged;
    side_report.OwnCrossover = side.own.empty() ? 0 : side.own[0];
    side_report.Crossovers = side.used;
    DescribeSegments(results[at.part].picks, side, survey.RawTime, segments, side_report);
    out.OutlierPicks += side.outliers;
    switch (side.outcome) {
      case SideOutcome::Fitted:
        ++out.FittedSectors;
        break;
      case SideOutcome::Median:
        ++out.MedianSectors;
        break;
      case SideOutcome::Neighbours:
        ++out.FlaggedSectors;
        break;
      case SideOutcome::Fixed:
        ++out.FixedSectors;
        break;
    }
    out.Sides.push_back(std::move(side_report));
  }
  return assigned;
}

Survey WithLayers(const Survey& survey, const std::vector<int>& layers) {
  Survey changed = survey;
  for (std::size_t i = 0; i < changed.TimeData.size(); ++i)
    changed.TimeData[i].LayerAsRead = layers[i];
  DeriveSurveyGeometry(changed, survey.InputPath);
  return changed;
}

}  // namespace stratovel
