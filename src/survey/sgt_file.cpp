/*
 * Reads the .sgt text format into a Survey and writes a Survey back to that text. ParseSgtText
 * drives reading with one LineReader, whose position in the text is shared state, so ReadSensors,
 * ReadPicks and SkipTrailingPoints have to run in file order. The picks refer to sensors by index,
 * and BuildSurvey then groups them by shot, resolves the indices to positions and fills the
 * survey's parallel arrays. SgtText goes the other way: it collects distinct positions, numbers
 * them as sensors and writes each pick with those numbers. Times change unit by moving the decimal
 * point in their text, in both directions, so that a round trip does not alter them.
 */
#include "survey/sgt_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/number_reader.h"
#include "common/output_file.h"
#include "common/text_lines.h"
#include "survey/load_checks.h"
#include "survey/travel_time_reader.h"
#include "survey/travel_time_writer.h"

namespace stratovel {
namespace {

// The text is a view, not a copy, so a token is usable just while the characters it points to
// exist.
struct Token {
  std::string_view text;
  long column = 0;  // 1-based
};

// One line of the file: its number, the values before any "#", and the text
// after "#" (nothing when the line has no comment).
struct Line {
  long number = 0;
  std::vector<Token> values;
  std::optional<std::string_view> comment;
  long endColumn = 1;  // column just after the last value
};

// The cast matters where char is signed: bytes of 128 and above would otherwise be negative and
// count as blank, which would split UTF-8 words.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Columns count bytes from firstColumn, the column of the first character of text. With
// firstColumn 1, a word that starts at offset 3 gets column 4.
std::vector<Token> SplitWords(std::string_view text, long firstColumn) {
  std::vector<Token> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // After trailing blanks no word begins, so start equals i and nothing is added.
    if (i > start)
      words.push_back({text.substr(start, i - start), firstColumn + static_cast<long>(start)});
  }
  return words;
}

// Changes ASCII letters alone and does not depend on the locale; other bytes stay as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Hands out lines one at a time and builds the errors that name a place in the file. It keeps the
// path by reference, so the string passed to the constructor must outlive the reader.
class LineReader {
 public:
  LineReader(std::string_view text, const std::string& path) : lines_(text), path_(path) {}

  // The next line, blank and comment-only lines included; nothing at the end.
  std::optional<Line> Next() {
    const std::optional<std::string_view> next = lines_.Next();
    if (!next) return std::nullopt;
    const std::string_view raw = *next;
    Line line;
    line.number = ++lineNumber_;
    const std::size_t hash = raw.find('#');
    // Without a "#" hash is npos, and substr then takes the whole line.
    line.values = SplitWords(raw.substr(0, hash), 1);
    if (hash != std::string_view::npos) {
      line.comment = raw.substr(hash + 1);
      // hash is 0-based, so the "#" itself stands in column hash + 1 and the comment's first
      // character in hash + 2.
      commentColumn_ = static_cast<long>(hash) + 2;
    }
    // This value holds for a line without values: the column of the "#", or the one just past the
    // end of the line. A line with values replaces it below.
    line.endColumn = static_cast<long>(std::min(hash, raw.size())) + 1;
    if (!line.values.empty()) {
      const Token& last = line.values.back();
      line.endColumn = last.column + static_cast<long>(last.text.size());
    }
    return line;
  }

  // The next line that holds values; comment-only lines before it are handed
  // to onComment (with the column of their first character after "#").
  template <typename OnComment>
  std::optional<Line> NextWithValues(OnComment onComment) {
    while (std::optional<Line> line = Next()) {
      if (!line->values.empty()) return line;
      // A comment behind values, as in "63 # shot/geophone points", never gets here, so it cannot
      // be taken for a column header.
      if (line->comment) onComment(*line, SplitWords(*line->comment, commentColumn_));
    }
    return std::nullopt;
  }

  // The number of the last line handed out, 0 before the first. Errors about a file that ends too
  // early are placed with it, since they have no line of their own.
  long LastLine() const { return lineNumber_; }
  const std::string& Path() const { return path_; }

  [[noreturn]] void Fail(long line, long column, std::string_view text,
                         const std::string& problem) const {
    throw FileFormatError(path_, line, column, std::string(text), problem);
  }
  [[noreturn]] void Fail(const Line& line, const Token& token, const std::string& problem) const {
    Fail(line.number, token.column, token.text, problem);
  }

 private:
  TextLines lines_;
  const std::string& path_;
  long lineNumber_ = 0;
  // Changes only when Next meets a "#", so it is meaningful just for a line whose comment is set.
  long commentColumn_ = 0;
};

// Does not return on a bad token: Fail throws with the token's line and column.
double Number(const LineReader& reader, const Line& line, const Token& token) {
  double value = 0.0;
  if (!ParseDecimalToken(token.text, value)) reader.Fail(line, token, "is not a number");
  return value;
}

// The value of a decimal token times 10^shift, rounded once from the exact
// decimal value (so 0.00455 s gives the double nearest to 4.55 ms).
double ShiftedNumber(const LineReader& reader, const Line& line, const Token& token, int shift) {
  // Parsing the token first proves that it is a number, so the code below can split its text at
  // the exponent without checking its form again. Zero needs no shift.
  double value = Number(reader, line, token);
  if (shift == 0 || value == 0.0) return value;
  std::string_view mantissa = token.text;
  long long exponent = 0;
  const std::size_t e = token.text.find_first_of("eE");
  if (e != std::string_view::npos) {
    mantissa = token.text.substr(0, e);
    std::string_view digits = token.text.substr(e + 1);
    // std::from_chars does not accept a leading plus sign, though a token such as "4.5e+3" may
    // have one.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // An exponent too long for the integer type cannot be shifted as text, so the parsed value is
    // scaled instead.
    if (result.ec != std::errc()) return value * std::pow(10.0, shift);
  }
  // The shift goes into the exponent, not into a multiplication, which would round a second time.
  // "0.00455" with shift 3 is parsed again as "0.00455e3", and "4.5e-3" as "4.5e0".
  const std::string shifted = std::string(mantissa) + "e" + std::to_string(exponent + shift);
  if (!ParseDecimalToken(shifted, value)) reader.Fail(line, token, "is out of range");
  return value;
}

// Reads a line that holds a count and nothing else. The upper bound of 100,000,000 also keeps the
// cast to int within range. minimum is 1 for sensors and 0 for data rows and further points.
int Count(const LineReader& reader, const Line& line, const std::string& what, int minimum) {
  const Token& token = line.values.front();
  double value = 0.0;
  if (!ParseDecimalToken(token.text, value) || value < minimum || value != std::trunc(value) ||
      value > 100'000'000)
    reader.Fail(line, token, "is not a " + what + " count");
  if (line.values.size() != 1)
    reader.Fail(line, line.values[1], "follows the " + what + " count, which stands alone");
  return static_cast<int>(value);
}

// Position columns: which value of a sensor line is x, y, z (-1: absent),
// and the factor to metres of each.
struct PositionColumns {
  int x = -1, y = -1, z = -1;
  double xScale = 1, yScale = 1, zScale = 1;
  int used = 0;  // values a line must hold
};

// Expects a name already in lower case. "x/mm" gives axis x and scale 0.001; a known axis with
// another unit, such as "x/km", is not a position name.
bool PositionName(const std::string& name, char& axis, double& scale) {
  if (name.size() < 1 || (name[0] != 'x' && name[0] != 'y' && name[0] != 'z')) return false;
  axis = name[0];
  const std::string unit = name.substr(1);
  if (unit.empty() || unit == "/m")
    scale = 1.0;
  else if (unit == "/mm")
    scale = 0.001;
  else
    return false;
  return true;
}

// A header names x, y and/or z, starting with one of them; other names are
// columns this program ignores.
std::optional<PositionColumns> PositionHeader(const std::vector<Token>& words) {
  PositionColumns columns;
  for (std::size_t i = 0; i < words.size(); ++i) {
    char axis = 0;
    double scale = 1.0;
    if (!PositionName(Lower(words[i].text), axis, scale)) {
      // The first word decides whether the comment is a header at all, so a remark in prose is
      // passed over unless it begins with an axis name.
      if (i == 0) return std::nullopt;
      continue;
    }
    int& slot = axis == 'x' ? columns.x : axis == 'y' ? columns.y : columns.z;
    // An axis named twice makes the header ambiguous, so the comment is not used as one.
    if (slot >= 0) return std::nullopt;
    slot = static_cast<int>(i);
    (axis == 'x' ? columns.xScale : axis == 'y' ? columns.yScale : columns.zScale) = scale;
  }
  if (words.empty()) return std::nullopt;
  // Counts up to the rightmost position column, ignored columns in between included: "#x name z"
  // needs 3 values per line. The first word is an axis here, so the result is at least 1.
  columns.used = std::max({columns.x, columns.y, columns.z}) + 1;
  return columns;
}

struct DataColumns {
  int s = -1, g = -1, t = -1, valid = -1, layer = -1;
  int tShift = 0;  // extra decimal shift of a time column given in ms ("t/ms")
  int used = 0;
  int err = -1;            // the pick's uncertainty, in the time column's unit
  int errShift = 0;        // as tShift, for "err/ms"
  std::vector<int> extra;  // per column asked for by the caller; -1: not in the file
};

// Finds columns by name in any order. Where a name occurs twice the first one counts, and unknown
// names are passed over. A missing t does not reject the header here; ReadPicks reports it at the
// first data row.
std::optional<DataColumns> DataHeader(const std::vector<Token>& words,
                                      const std::vector<SgtColumn>& wanted) {
  DataColumns columns;
  columns.extra.assign(wanted.size(), -1);
  // Looked up apart from the built-in names, so a caller may ask for a column that is also read as
  // one of those.
  for (std::size_t k = 0; k < wanted.size(); ++k)
    for (std::size_t i = 0; i < words.size() && columns.extra[k] < 0; ++i)
      if (Lower(words[i].text) == Lower(wanted[k].Name)) columns.extra[k] = static_cast<int>(i);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string name = Lower(words[i].text);
    const int index = static_cast<int>(i);
    if (name == "s" && columns.s < 0)
      columns.s = index;
    else if (name == "g" && columns.g < 0)
      columns.g = index;
    else if ((name == "t" || name == "t/s") && columns.t < 0)
      columns.t = index;
    else if (name == "t/ms" && columns.t < 0) {
      columns.t = index;
      columns.tShift = -3;
    } else if ((name == "err" || name == "err/s") && columns.err < 0) {
      columns.err = index;
    } else if (name == "err/ms" && columns.err < 0) {
      columns.err = index;
      columns.errShift = -3;
    } else if (name == "valid" && columns.valid < 0)
      columns.valid = index;
    else if (name == "layer" && columns.layer < 0)
      columns.layer = index;
  }
  // Both sensor columns are needed before a comment counts as the data header, which lets other
  // remarks stand between the count and the header.
  if (columns.s < 0 || columns.g < 0) return std::nullopt;
  columns.used =
      std::max({columns.s, columns.g, columns.t, columns.valid, columns.layer, columns.err}) + 1;
  // used covers the caller's columns too, so one length check per row makes every later access by
  // column index valid.
  for (int index : columns.extra) columns.used = std::max(columns.used, index + 1);
  return columns;
}

struct Sensor {
  double x = 0, y = 0, z = 0;
};

// What to reserve for `count` items of at least minimumBytes each: no more
// than the rest of the file can hold, so that a count that claims 10^8
// sensors in a few bytes fails with "the file ends after ..." instead of
// allocating for them.
std::size_t ReserveFor(int count, std::size_t textBytes, std::size_t minimumBytes) {
  // A count of 100,000,000 in a text of 20 bytes, at 2 bytes per item, reserves 11 places. The
  // extra one allows for a last line without a line end.
  return std::min(static_cast<std::size_t>(count), textBytes / minimumBytes + 1);
}

// Reads the sensor count and that many position lines. The columns are settled once, by the first
// fitting comment before the first position or else by that line's number of values, and then hold
// for the whole list.
std::vector<Sensor> ReadSensors(LineReader& reader, std::size_t textBytes) {
  std::optional<Line> countLine = reader.NextWithValues([](const Line&, const auto&) {});
  if (!countLine) reader.Fail(reader.LastLine() + 1, 1, "", "the sensor count is missing");
  const int count = Count(reader, *countLine, "sensor", 1);

  std::optional<PositionColumns> header;
  std::vector<Sensor> sensors;
  sensors.reserve(ReserveFor(count, textBytes, 2));  // "0\n"
  bool profile = false;
  for (int i = 0; i < count; ++i) {
    std::optional<Line> line = reader.NextWithValues([&](const Line&, const auto& words) {
      // sensors.empty() limits the search to comments before the first position; later remarks
      // cannot change the columns midway.
      if (!header && sensors.empty()) header = PositionHeader(words);
    });
    if (!line)
      reader.Fail(reader.LastLine(), 1, "",
                  "the file ends after " + std::to_string(i) + " of " + std::to_string(count) +
                      " sensor positions");
    if (!header) {
      PositionColumns fallback;
      fallback.x = 0;
      fallback.y = 1;
      if (line->values.size() >= 3) fallback.z = 2;
      // A first line with a single value still asks for 2 and so fails the length check below.
      // Values beyond the third are ignored.
      fallback.used = line->values.size() >= 3 ? 3 : 2;
      header = fallback;
    }
    if (i == 0) {
      if (header->x < 0) reader.Fail(line->number, 1, "", "the position columns have no x");
      profile = header->y < 0 || header->z < 0;
    }
    if (static_cast<int>(line->values.size()) < header->used)
      reader.Fail(line->number, line->endColumn, "",
                  "a sensor line needs " + std::to_string(header->used) + " values");
    auto value = [&](int column, double scale) {
      return column < 0 ? 0.0 : scale * Number(reader, *line, line->values[column]);
    };
    Sensor sensor;
    sensor.x = value(header->x, header->xScale);
    const double y = value(header->y, header->yScale);
    const double z = value(header->z, header->zScale);
    // In a profile the one column besides x is the elevation, whether it is called y or z, and
    // sensor.y stays 0. "#x y" with "-4.5 0.9" gives x = -4.5, y = 0, z = 0.9. With x alone the
    // elevation is 0.
    if (profile) {
      sensor.z = header->y >= 0 ? y : z;
    } else {
      sensor.y = y;
      sensor.z = z;
    }
    sensors.push_back(sensor);
  }
  return sensors;
}

// One data row as read. shot and geophone are 0-based indices into the sensors, while the file
// counts from 1.
struct Pick {
  int shot = 0;
  int geophone = 0;
  double time = 0;
  double layer = 1;
  double err = 0;  // ms; 0: none given
  long line = 0;   // of the data row
};

// Turns a 1-based number into a 0-based index. The range check here is what lets BuildSurvey index
// the sensors without one of its own.
int SensorIndex(const LineReader& reader, const Line& line, const Token& token, int sensors) {
  const double value = Number(reader, line, token);
  if (value != std::trunc(value) || value < 1 || value > sensors)
    reader.Fail(line, token, "is not a sensor number (1.." + std::to_string(sensors) + ")");
  return static_cast<int>(value) - 1;
}

// withErrors: whether the data have an err column.
std::vector<Pick> ReadPicks(LineReader& reader, int sensors, const SgtOptions& options,
                            std::size_t textBytes, bool& withErrors, std::vector<SgtColumn>& wanted,
                            std::vector<double>& extra) {
  std::optional<Line> countLine = reader.NextWithValues([](const Line&, const auto&) {});
  if (!countLine) reader.Fail(reader.LastLine() + 1, 1, "", "the data count is missing");
  const int count = Count(reader, *countLine, "data", 0);

  std::optional<DataColumns> header;
  std::vector<Pick> picks;
  picks.reserve(ReserveFor(count, textBytes, 6));  // "1 1 0\n"
  // The survey holds milliseconds, so times in seconds move by three decimal places: 0.00455
  // becomes 4.55.
  const int baseShift = options.FileTimeUnit == TimeUnit::Seconds ? 3 : 0;
  for (int i = 0; i < count; ++i) {
    std::optional<Line> line = reader.NextWithValues([&](const Line&, const auto& words) {
      if (!header && i == 0) header = DataHeader(words, wanted);
    });
    if (!line)
      reader.Fail(reader.LastLine(), 1, "",
                  "the file ends after " + std::to_string(i) + " of " + std::to_string(count) +
                      " data rows");
    // The default columns are s, g and t at 0, 1 and 2, three values to a row, with no optional
    // column and none of the caller's.
    if (!header)
      header = DataColumns{0, 1, 2, -1, -1, 0, 3, -1, 0, std::vector<int>(wanted.size(), -1)};
    if (i == 0 && header->t < 0)
      reader.Fail(line->number, 1, "", "the data columns have no time t");
    if (static_cast<int>(line->values.size()) < header->used)
      reader.Fail(line->number, line->endColumn, "",
                  "a data row needs " + std::to_string(header->used) + " values");
    const auto& v = line->values;
    // A row left out still counts towards the data count and needs its full number of values, but
    // its other values are not parsed. Skipping before anything is stored keeps picks and extra in
    // step.
    if (header->valid >= 0 && Number(reader, *line, v[header->valid]) == 0) continue;
    Pick pick;
    pick.shot = SensorIndex(reader, *line, v[header->s], sensors);
    pick.geophone = SensorIndex(reader, *line, v[header->g], sensors);
    pick.time = ShiftedNumber(reader, *line, v[header->t], baseShift + header->tShift);
    if (header->err >= 0) {
      const Token& err = v[header->err];
      // An err column in the time unit of t, unless it names its own.
      const int errShift =
          header->errShift != 0 ? baseShift + header->errShift : baseShift + header->tShift;
      pick.err = ShiftedNumber(reader, *line, err, errShift);
      // Written as a negation so that NaN, for which each comparison is false, is refused as well.
      if (!(pick.err >= 0) || !std::isfinite(pick.err))
        reader.Fail(*line, err, "is not an uncertainty of 0 or more");
    }
    if (header->layer >= 0) {
      pick.layer = Number(reader, *line, v[header->layer]);
      if (pick.layer == 0) reader.Fail(*line, v[header->layer], "is not a layer number");
      if (!LayerNumberSupported(pick.layer))
        reader.Fail(
            *line, v[header->layer],
            "is out of range (layers 1 to " + std::to_string(kMaxLayerNumber) + " are supported)");
    }
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      const int index = header->extra[k];
      if (index < 0) continue;
      const Token& token = v[static_cast<std::size_t>(index)];
      const double value = wanted[k].IsTime
                               ? ShiftedNumber(reader, *line, token, baseShift + header->tShift)
                               : Number(reader, *line, token);
      if (!std::isfinite(value)) reader.Fail(*line, token, "is not a finite number");
      // extra is one flat list: for each pick kept, the values of the columns found, in the order
      // of wanted. BuildSurvey relies on exactly this layout.
      extra.push_back(value);
    }
    pick.line = line->number;
    picks.push_back(pick);
  }
  // header is empty here only when the data count is 0, since the first row would have set the
  // default.
  withErrors = header && header->err >= 0;
  // A column absent from the file is left empty.
  for (std::size_t k = 0; k < wanted.size(); ++k)
    if (!header || header->extra[k] < 0) wanted[k].Name.clear();
  return picks;
}

// What may follow the data: further point lists (topography), each a count
// and that many lines, which this program does not use.
void SkipTrailingPoints(LineReader& reader) {
  // Runs to the end of the text. The closing "0" is a list of no points, and a file that stops
  // right after the data is accepted as well.
  while (std::optional<Line> countLine = reader.NextWithValues([](const Line&, const auto&) {})) {
    const int count = Count(reader, *countLine, "point", 0);
    for (int i = 0; i < count; ++i)
      if (!reader.NextWithValues([](const Line&, const auto&) {}))
        reader.Fail(reader.LastLine(), 1, "",
                    "the file ends after " + std::to_string(i) + " of " + std::to_string(count) +
                        " points");
  }
}

// Expects the lists as ReadPicks leaves them: sensor indices in range, names cleared for columns
// not found, and extra with one value per pick for each name that remains.
Survey BuildSurvey(const std::vector<Sensor>& sensors, const std::vector<Pick>& picks,
                   bool withErrors, const std::string& path, RecordChecks& checks,
                   std::vector<SgtColumn>& wanted, const std::vector<double>& extra) {
  // Shots become sources in order of their first pick; the picks of a shot
  // follow it in data order, as in a travel-time file.
  std::vector<int> sourceOf(sensors.size(), -1);
  std::vector<int> shotOfSource;
  for (const Pick& pick : picks) {
    int& source = sourceOf[static_cast<std::size_t>(pick.shot)];
    if (source < 0) {
      source = static_cast<int>(shotOfSource.size());
      shotOfSource.push_back(pick.shot);
    }
  }
  Survey survey;
  // Sources are added in the order of shotOfSource, so the numbers in sourceOf are also indices
  // into SourceXY and SourceZ.
  for (int shot : shotOfSource) {
    const Sensor& at = sensors[static_cast<std::size_t>(shot)];
    survey.SourceXY.push_back({at.x, at.y});
    survey.SourceZ.push_back(at.z);
  }
  // A counting sort by source that keeps data order within each source. For picks of sources 0, 1,
  // 0 the counts [0, 2, 1] add up to [0, 2, 3], and the picks go to places 0, 2 and 1. start[s] is
  // the next free place of source s and moves on as picks are placed.
  std::vector<std::size_t> start(shotOfSource.size() + 1, 0);
  for (const Pick& pick : picks)
    ++start[static_cast<std::size_t>(sourceOf[static_cast<std::size_t>(pick.shot)]) + 1];
  for (std::size_t s = 0; s + 1 < start.size(); ++s) start[s + 1] += start[s];
  std::vector<const Pick*> ordered(picks.size());
  for (const Pick& pick : picks)
    ordered[start[static_cast<std::size_t>(sourceOf[static_cast<std::size_t>(pick.shot)])]++] =
        &pick;

  // Also the width of a row in extra, because absent columns have had their names cleared.
  const auto found = static_cast<std::size_t>(std::count_if(
      wanted.begin(), wanted.end(), [](const SgtColumn& c) { return !c.Name.empty(); }));
  survey.ReceiverXY.reserve(picks.size());
  survey.ReceiverZ.reserve(picks.size());
  survey.TimeData.reserve(picks.size());
  survey.RawTime.reserve(picks.size());
  for (const Pick* pick : ordered) {
    const Sensor& at = sensors[static_cast<std::size_t>(pick->geophone)];
    const Sensor& shot = sensors[static_cast<std::size_t>(pick->shot)];
    checks.Arrival(static_cast<std::size_t>(pick->line), {shot.x, shot.y}, {at.x, at.y}, pick->time,
                   pick->layer);
    // Receivers, records, raw times, deviations and the caller's columns each grow by one entry
    // per pick in this loop, so one index refers to the same pick in all of them.
    survey.ReceiverXY.push_back({at.x, at.y});
    survey.ReceiverZ.push_back(at.z);
    TTimeRecord record;
    record.Source = sourceOf[static_cast<std::size_t>(pick->shot)];
    record.Time = pick->time;
    record.LayerAsRead = pick->layer;
    survey.TimeData.push_back(record);
    survey.RawTime.push_back(pick->time);
    if (withErrors) survey.TimeDeviation.push_back(pick->err);
    // extra holds the columns found, pick by pick in data order.
    const auto row = static_cast<std::size_t>(pick - picks.data());
    // k runs over the columns asked for, e over those found, and e advances only when a value is
    // taken.
    for (std::size_t k = 0, e = 0; k < wanted.size(); ++k)
      if (!wanted[k].Name.empty()) wanted[k].Values.push_back(extra[row * found + e++]);
  }
  if (survey.TimeData.empty()) throw InputOutputError("No pick in file \"" + path + "\"");
  DeriveSurveyGeometry(survey, path);
  return survey;
}

// The exact decimal value of a double's shortest text times 10^shift, in
// plain notation where that stays short.
std::string ShiftedText(double value, int shift) {
  if (value == 0.0 || shift == 0) return ShortestReal(value);
  // The shortest scientific form of a double takes at most 24 characters, so the buffer is large
  // enough.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  // 4.55 is "4.55e+00", with digits 455 and exponent 0; shift -3 makes the exponent -3.
  exponent += shift;  // value = d.ddd × 10^exponent
  const int length = static_cast<int>(digits.size());
  // Very small or large values keep an exponent instead of a long run of zeros: 0.00001 with shift
  // -3 becomes "1e-8".
  if (exponent < -7 || exponent > 20) {
    std::string out = sign + digits.substr(0, 1);
    if (length > 1) out += "." + digits.substr(1);
    return out + "e" + std::to_string(exponent);
  }
  // Digits 455 with exponent -3 get two zeros after the point: "0.00455".
  if (exponent < 0)
    return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // All digits lie before the point, and zeros fill the rest: 120000 with shift -3 has digits 12
  // and exponent 2, which gives "120".
  if (exponent + 1 >= length)
    return sign + digits + std::string(static_cast<std::size_t>(exponent + 1 - length), '0');
  return sign + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

using SensorKey = std::tuple<double, double, double>;

// Turns -0.0 into 0.0. The two compare equal, so otherwise the sign kept for a merged position
// would depend on which one survived std::unique.
double Canonical(double v) {
  return v == 0.0 ? 0.0 : v;
}

}  // namespace

// The caller's columns are changed in place: old values are dropped and names not found are
// emptied, so names must be set again before the list is used for another file. report is filled
// only after the whole text has been read and the survey built.
Survey ParseSgtText(const std::string& text, const std::string& path, const SgtOptions& options,
                    LoadReport* report, std::vector<SgtColumn>* columns) {
  std::vector<SgtColumn> none;
  std::vector<SgtColumn>& wanted = columns ? *columns : none;
  for (SgtColumn& column : wanted) column.Values.clear();
  LineReader reader(text, path);
  const std::vector<Sensor> sensors = ReadSensors(reader, text.size());
  bool withErrors = false;
  std::vector<double> extra;
  const std::vector<Pick> picks = ReadPicks(reader, static_cast<int>(sensors.size()), options,
                                            text.size(), withErrors, wanted, extra);
  SkipTrailingPoints(reader);
  // Arrival is given line numbers as locations, so the mapping returns them unchanged.
  RecordChecks checks([](std::size_t line) { return static_cast<long long>(line); });
  Survey survey = BuildSurvey(sensors, picks, withErrors, path, checks, wanted, extra);
  if (report) *report = checks.Report(survey);
  return survey;
}

Survey ReadSgtFile(const std::string& path, const SgtOptions& options, LoadReport* report,
                   std::vector<SgtColumn>* columns) {
  try {
    return ParseSgtText(ReadTextFile(path), path, options, report, columns);
  } catch (const std::bad_alloc&) {
    // Covers both reading the file and parsing it, so callers meet one kind of error that names
    // the path.
    throw InputOutputError("Not enough memory to load \"" + path + "\"");
  }
}

std::string SgtText(const Survey& survey, const SgtOptions& options) {
  return SgtText(survey, options, {});
}

std::string SgtText(const Survey& survey, const SgtOptions& options,
                    const std::vector<SgtColumn>& columns) {
  for (const SgtColumn& column : columns)
    if (column.Values.size() != survey.TimeData.size())
      throw std::invalid_argument("column " + column.Name + " has " +
                                  std::to_string(column.Values.size()) + " values for " +
                                  std::to_string(survey.TimeData.size()) + " picks");
  const bool elevations = survey.HasElevations();
  auto sourceKey = [&](std::size_t s) {
    return SensorKey{Canonical(survey.SourceXY[s].X), Canonical(survey.SourceXY[s].Y),
                     Canonical(elevations ? survey.SourceZ[s] : 0.0)};
  };
  auto receiverKey = [&](std::size_t i) {
    return SensorKey{Canonical(survey.ReceiverXY[i].X), Canonical(survey.ReceiverXY[i].Y),
                     Canonical(elevations ? survey.ReceiverZ[i] : 0.0)};
  };
  // Both the sensor list and the data rows are made from this order, which holds indices into
  // TimeData.
  const std::vector<std::size_t> order = RecordsBySource(survey);
  std::vector<SensorKey> keys;
  keys.reserve(order.size() + survey.SourceXY.size());
  std::vector<bool> sourceUsed(survey.SourceXY.size(), false);
  for (std::size_t i : order) {
    keys.push_back(receiverKey(i));
    // Marks sources that have a pick, so that no sensor is written for a source that no row refers
    // to.
    sourceUsed[static_cast<std::size_t>(survey.TimeData[i].Source)] = true;
  }
  for (std::size_t s = 0; s < survey.SourceXY.size(); ++s)
    if (sourceUsed[s]) keys.push_back(sourceKey(s));
  // Sorting brings equal positions together for std::unique, so a shot and a geophone at the same
  // place share one sensor. It also makes the binary search in indexOf possible.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const bool profile =
      std::all_of(keys.begin(), keys.end(), [](const SensorKey& k) { return std::get<1>(k) == 0; });
  auto indexOf = [&](const SensorKey& key) {
    // The search finds the key itself, because each position looked up was put in the list by the
    // same functions. The added 1 gives the file's 1-based number.
    return std::lower_bound(keys.begin(), keys.end(), key) - keys.begin() + 1;
  };

  std::string text = std::to_string(keys.size());
  text += " # shot/geophone points\n";
  text += profile ? "#x\ty\n" : "#x\ty\tz\n";
  for (const SensorKey& key : keys) {
    text += ShortestReal(std::get<0>(key));
    if (!profile) {
      text += '\t';
      text += ShortestReal(std::get<1>(key));
    }
    // In a profile this elevation stands under the heading y, which ReadSensors turns back into an
    // elevation.
    text += '\t';
    text += ShortestReal(std::get<2>(key));
    text += '\n';
  }
  text += std::to_string(order.size());
  // The survey's own pick uncertainties, unless the caller writes an err
  // column of its own.
  const bool errors = survey.TimeDeviation.size() == survey.RawTime.size() &&
                      std::none_of(columns.begin(), columns.end(),
                                   [](const SgtColumn& column) { return column.Name == "err"; });
  text += errors ? " # measurements\n#s\tg\tt\terr\tlayer" : " # measurements\n#s\tg\tt\tlayer";
  for (const SgtColumn& column : columns) text += "\t" + column.Name;
  text += '\n';
  const int shift = options.FileTimeUnit == TimeUnit::Seconds ? -3 : 0;
  for (std::size_t i : order) {
    const auto source = static_cast<std::size_t>(survey.TimeData[i].Source);
    text += std::to_string(indexOf(sourceKey(source)));
    text += '\t';
    text += std::to_string(indexOf(receiverKey(i)));
    text += '\t';
    text += ShiftedText(survey.RawTime[i], shift);
    text += '\t';
    if (errors) {
      text += ShiftedText(survey.TimeDeviation[i], shift);
      text += '\t';
    }
    text += ShortestReal(survey.TimeData[i].LayerAsRead);
    for (const SgtColumn& column : columns) {
      text += '\t';
      // Values are indexed by record, not by output row, so the caller's columns stay with their
      // picks after grouping by source.
      text += column.IsTime ? ShiftedText(column.Values[i], shift) : ShortestReal(column.Values[i]);
    }
    text += '\n';
  }
  // An empty list of further points, which SkipTrailingPoints reads as a count of 0.
  text += "0\n";
  return text;
}

void WriteSgtFile(const std::string& path, const Survey& survey, const SgtOptions& options,
                  ProtectedTarget protectedTarget) {
  // The text is complete before the write begins, so an exception from SgtText leaves the target
  // untouched.
  WriteWholeFile(path, SgtText(survey, options), protectedTarget);
}

bool IsSgtPath(const std::string& path) {
  // The length is tested first because size() - 4 would wrap round for a shorter path.
  return path.size() >= 4 && Lower(std::string_view(path).substr(path.size() - 4)) == ".sgt";
}

}  // namespace stratovel
