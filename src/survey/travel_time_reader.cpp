#include "survey/travel_time_reader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/number_reader.h"

namespace stratovel {

namespace {

// Exact (x, y) as a hash key. +0 and -0 compare equal, so -0 is stored as +0;
// NaN cannot occur because the number reader refuses it.
struct PositionKey {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  bool operator==(const PositionKey&) const = default;
};

// Keys are compared bit for bit, so there is no tolerance: coordinates that differ in the last bit
// are two positions.
std::uint64_t ExactBits(double v) {
  return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v);
}

PositionKey KeyOf(const TCoord& position) {
  return {ExactBits(position.X), ExactBits(position.Y)};
}

// Round coordinates have mantissas ending in many zero bits, and a multiplication carries bits
// upwards only. The right shifts bring the high bits down again, so that the low bits of the hash
// vary too. Unsigned overflow simply wraps.
struct PositionHash {
  std::size_t operator()(const PositionKey& key) const {
    std::uint64_t h = key.x * 0x9E3779B97F4A7C15ULL;
    h ^= (h >> 32) ^ key.y;
    h *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

std::string FirstLineMessage(const std::string& path) {
  return "Error in file \"" + path +
         "\". Source coordinate line must be the first one in the file.";
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// How many whitespace-separated numbers open the text from offset to the end
// of its line: the count stops at the first word that is not a number.
int NumbersUpToLineEnd(std::string_view text, std::size_t offset) {
  // Without a further line break the search gives npos, which min turns into the end of the text.
  const std::size_t end = std::min(text.find_first_of("\r\n", offset), text.size());
  const std::string_view rest = text.substr(offset, end - offset);
  int count = 0;
  std::size_t i = 0;
  // The cast to unsigned char keeps bytes above 127 from turning negative and passing as blanks.
  // With "5 6 abc 7" left on the line the result is 2.
  while (true) {
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) <= 32) ++i;
    const std::size_t start = i;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) > 32) ++i;
    double ignored = 0.0;
    if (i == start || !ParseDecimalToken(rest.substr(start, i - start), ignored)) return count;
    ++count;
  }
}

// Reads every record into the survey's arrays; blank content after the last
// record's line ends the file.
// Returns the offset of the last record's start.
std::size_t ReadRecords(const std::string& text, const std::string& path, Survey& survey,
                        RecordChecks& checks) {
  NumberReader reader(text, path);
  if (reader.OnlyBlanksRemain())
    throw InputOutputError(InvalidInputPrefix(path) + ", line 1: the file holds no record");
  std::size_t records = 0;
  std::size_t lastRecordStart = 0;
  bool sourceHasArrival = true;
  std::size_t sourceStart = 0;
  do {
    double value[4];
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
      if (k > 0 && reader.OnlyBlanksRemain())
        throw InputOutputError(
            InvalidInputPrefix(path) + ", line " + std::to_string(reader.Locate(start).Line) +
            ": the file ends after " + std::to_string(k) + " of the record's 4 numbers");
      value[k] = reader.ReadNumber();
      if (k == 0) start = reader.TokenStart();
    }
    const std::size_t layerStart = reader.TokenStart();
    const std::string_view layerToken =
        reader.Text().substr(layerStart, reader.Position() - layerStart);
    // Four more numbers after the record are almost always a second record
    // whose line break was lost; they are skipped as further columns.
    if (NumbersUpToLineEnd(reader.Text(), reader.Position()) >= 4) checks.JoinedRecords(layerStart);
    reader.SkipLine();
    const double a = value[0], b = value[1], c = value[2], d = value[3];
    if (records == 0 && d != 0.0) throw FirstLineError(FirstLineMessage(path));
    if (++records > static_cast<std::size_t>(INT_MAX))
      throw InputOutputError("Too many records in file \"" + path + "\"");
    lastRecordStart = start;
    if (HasLineBreak(reader.Text().substr(start, layerStart - start)))
      checks.RecordOverLineBreak(start);
    if (d == 0.0) {
      if (!sourceHasArrival) checks.SourceWithoutArrival(sourceStart);
      sourceHasArrival = false;
      sourceStart = start;
      survey.SourceXY.push_back({a, b});
      continue;
    }
    sourceHasArrival = true;
    if (!LayerNumberSupported(d)) {
      const TextLocation at = reader.Locate(layerStart);
      throw InputOutputError("Layer number out of range in \"" + path + "\", line " +
                             std::to_string(at.Line) + ", column " + std::to_string(at.Column) +
                             ": " + QuoteToken(layerToken) + " (layers 1 to " +
                             std::to_string(kMaxLayerNumber) + " are supported)");
    }
    checks.Arrival(start, survey.SourceXY.back(), {a, b}, c, d);

    survey.ReceiverXY.push_back({a, b});
    TTimeRecord arrival;
    arrival.Source = static_cast<std::int32_t>(survey.SourceXY.size()) - 1;
    arrival.Time = c;
    arrival.LayerAsRead = d;
    survey.TimeData.push_back(arrival);
    survey.RawTime.push_back(c);
  } while (!reader.OnlyBlanksRemain());
  if (!sourceHasArrival) checks.SourceWithoutArrival(sourceStart);
  return lastRecordStart;
}

// The whole part of a layer number must fit a 32-bit integer, since the
// layer count and the pair records hold it as one (files read by other
// readers; the travel-time reader refuses such numbers with their line).
void CheckLayerRange(double layer, const std::string& path) {
  // Both integer limits are exact as doubles, so the comparison does not round; 2147483647.5
  // truncates to the largest int and is accepted.
  const double whole = std::trunc(layer);
  if (whole > static_cast<double>(INT_MAX) || whole < static_cast<double>(INT_MIN))
    throw InputOutputError("Layer number out of range in file \"" + path + "\"");
}

// Sorts the inclusive range l to r. The indices are signed because j can end one below l. Keys 3 1
// 2 take 1 as pivot and become 1 3 2, then the part 3 2 becomes 2 3.
void SortRange(std::vector<double>& keys, std::vector<double>& companion, std::ptrdiff_t l,
               std::ptrdiff_t r) {
  // Each partition step is the one the algorithm prescribes; of the two parts
  // the smaller is sorted by recursion and the larger by the loop, which keeps
  // the stack depth logarithmic. The parts are disjoint, so the order in which
  // they are handled does not change the result.
  while (l < r) {
    std::ptrdiff_t i = l;
    std::ptrdiff_t j = r;
    std::ptrdiff_t p = l + (r - l) / 2;
    do {
      while (keys[i] < keys[p]) ++i;
      while (keys[j] > keys[p]) --j;
      // Equality is included so that both indices step past a shared element; otherwise the loop
      // would not end.
      if (i <= j) {
        std::swap(keys[i], keys[j]);
        std::swap(companion[i], companion[j]);
        // p is the pivot's index, not its value, so it has to follow the pivot when a swap moves
        // it. The else matters: a second independent test would set p straight back.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Now j < i, and the parts left to sort are l to j and i to r. An element between them is
    // already in its final place.
    if (j - l < r - i) {
      if (l < j) SortRange(keys, companion, l, j);
      l = i;
    } else {
      if (i < r) SortRange(keys, companion, i, r);
      r = j;
    }
  }
}

}  // namespace

// Starting from the first element makes all-negative input work. Empty input throws
// std::out_of_range from at().
double ArrayMax(const std::vector<double>& values) {
  double result = values.at(0);
  for (double v : values)
    if (v > result) result = v;
  return result;
}

double ArrayMin(const std::vector<double>& values) {
  double result = values.at(0);
  for (double v : values)
    if (v < result) result = v;
  return result;
}

// The companion needs at least as many elements as keys, since both are swapped at the same
// indices.
void SortByKey(std::vector<double>& keys, std::vector<double>& companion) {
  if (keys.empty()) return;
  SortRange(keys, companion, 0, static_cast<std::ptrdiff_t>(keys.size()) - 1);
}

void SplitInputPath(const std::string& path, std::string& directory, std::string& baseName) {
  const std::size_t slash = path.rfind('/');
  const std::size_t restStart = slash == std::string::npos ? 0 : slash + 1;
  directory = path.substr(0, restStart);
  const std::string rest = path.substr(restStart);
  // The dot is searched after the last slash, so dots in directory names do no harm.
  // "data/line1.v2.txt" gives "data/" and "line1.v2"; a name without a dot is kept whole.
  baseName = rest.substr(0, rest.rfind('.'));
}

int NumberReceivers(const std::vector<TCoord>& receiverXY, TTimeData& timeData) {
  // Same numbering as comparing every record with every other: the first
  // record at a position names it and gets the next number.
  std::unordered_map<PositionKey, std::pair<int, int>, PositionHash> numbered;
  numbered.reserve(receiverXY.size());
  int count = 0;
  for (std::size_t i = 0; i < receiverXY.size(); ++i) {
    // try_emplace leaves an existing entry alone, so a repeated position returns the values of its
    // first record. Positions A A B get FirstRecord 0 0 2 and Receiver 0 0 1, and the result is 2.
    const auto [it, inserted] =
        numbered.try_emplace(KeyOf(receiverXY[i]), static_cast<int>(i), count);
    if (inserted) ++count;
    timeData[i].FirstRecord = it->second.first;
    timeData[i].Receiver = it->second.second;
  }
  return count;
}

// Needs the Receiver numbers, so NumberReceivers has to run first.
TOdpGf FindSourceReceiverPairs(const TTimeData& timeData, const std::vector<TCoord>& receiverXY,
                               const std::vector<TCoord>& sourceXY) {
  TOdpGf pairs;
  std::vector<double> keys(timeData.size());
  std::vector<double> records(timeData.size());
  for (std::size_t i = 0; i < timeData.size(); ++i) {
    // The sort works on doubles, which hold every 32-bit integer exactly, so the casts back lose
    // nothing.
    keys[i] = static_cast<double>(timeData[i].Receiver);
    records[i] = static_cast<double>(i);
  }
  SortByKey(keys, records);

  // Several source lines may give the same position, so each key holds a list.
  std::unordered_map<PositionKey, std::vector<int>, PositionHash> sourcesAt;
  sourcesAt.reserve(sourceXY.size());
  for (std::size_t s = 0; s < sourceXY.size(); ++s)
    sourcesAt[KeyOf(sourceXY[s])].push_back(static_cast<int>(s));

  // The first record of each receiver in sorted order supplies its position
  // and layer; sources standing on that position follow in file order.
  double lastKey = -1.0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Equal keys are adjacent after the sort, and the first one supplies the layer. The sort is
    // not stable: three records of one receiver come out as 2 1 0, so record 2 decides. Another
    // sort algorithm could therefore change the layers in the pair list.
    if (keys[k] == lastKey) continue;
    lastKey = keys[k];
    const auto record = static_cast<std::size_t>(records[k]);
    const auto found = sourcesAt.find(KeyOf(receiverXY[record]));
    if (found == sourcesAt.end()) continue;
    const std::int32_t layer = timeData[record].Layer;
    for (int source : found->second)
      pairs.push_back({source, static_cast<std::int32_t>(keys[k]), layer});
  }
  return pairs;
}

Survey ParseTravelTimeText(const std::string& text, const std::string& path) {
  LoadReport ignored;
  return ParseTravelTimeText(text, path, ignored);
}

Survey ParseTravelTimeText(const std::string& text, const std::string& path, LoadReport& report) {
  Survey survey;
  RecordChecks checks([&text](std::size_t offset) { return LocateInText(text, offset).Line; });
  const std::size_t lastRecordStart = ReadRecords(text, path, survey, checks);
  if (survey.TimeData.empty())
    throw InputOutputError("No arrival line in file \"" + path + "\", line " +
                           std::to_string(LocateInText(text, lastRecordStart).Line) +
                           ": the file ends after source lines only");
  DeriveSurveyGeometry(survey, path);
  report = checks.Report(survey);
  return survey;
}

// Needs at least one source as well as one arrival, because the extents start from the source
// columns, and ReceiverXY as long as TimeData.
void DeriveSurveyGeometry(Survey& survey, const std::string& path) {
  if (survey.TimeData.empty()) throw InputOutputError("No arrival line in file \"" + path + "\"");
  survey.SourceCount = static_cast<int>(survey.SourceXY.size());
  survey.ArrivalCount = static_cast<int>(survey.TimeData.size());

  std::vector<double> column(survey.SourceXY.size());
  for (std::size_t s = 0; s < column.size(); ++s) column[s] = survey.SourceXY[s].X;
  survey.XMin = ArrayMin(column);
  survey.XMax = ArrayMax(column);
  for (std::size_t s = 0; s < column.size(); ++s) column[s] = survey.SourceXY[s].Y;
  survey.YMin = ArrayMin(column);
  survey.YMax = ArrayMax(column);

  column.resize(survey.TimeData.size());
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = survey.TimeData[i].LayerAsRead;
  // Checking the largest and smallest value covers those between. It must precede the casts below,
  // as converting an out-of-range double to an integer is undefined.
  CheckLayerRange(ArrayMax(column), path);
  CheckLayerRange(ArrayMin(column), path);
  // This is the whole part of the highest layer, not the number of different layers: layers 1 and
  // 4.7 give 4.
  survey.LayerCount = static_cast<int>(std::trunc(ArrayMax(column)));
  for (TTimeRecord& record : survey.TimeData)
    record.Layer = static_cast<std::int32_t>(std::trunc(record.LayerAsRead));
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = survey.ReceiverXY[i].X;
  // Widens the extents already set from the sources, so both kinds of position lie inside.
  survey.XMin = std::min(survey.XMin, ArrayMin(column));
  survey.XMax = std::max(survey.XMax, ArrayMax(column));
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = survey.ReceiverXY[i].Y;
  survey.YMin = std::min(survey.YMin, ArrayMin(column));
  survey.YMax = std::max(survey.YMax, ArrayMax(column));

  survey.ReceiverCount = NumberReceivers(survey.ReceiverXY, survey.TimeData);
  survey.SourceReceiverPairs =
      FindSourceReceiverPairs(survey.TimeData, survey.ReceiverXY, survey.SourceXY);

  survey.InputPath = path;
  SplitInputPath(path, survey.InputDirectory, survey.InputBaseName);
}

Survey ReadTravelTimeFile(const std::string& path) {
  LoadReport ignored;
  return ReadTravelTimeFile(path, ignored);
}

Survey ReadTravelTimeFile(const std::string& path, LoadReport& report) {
  // Covers reading, parsing and deriving, so that running out of memory reaches callers as the
  // same exception type as other load errors.
  try {
    return ParseTravelTimeText(ReadTextFile(path), path, report);
  } catch (const std::bad_alloc&) {
    throw InputOutputError("Not enough memory to load \"" + path + "\"");
  }
}

}  // namespace stratovel
