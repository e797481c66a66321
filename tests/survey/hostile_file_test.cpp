// Damaged versions of the bundled example surveys, as a careless editor or a
// broken transfer makes them: a field dropped, doubled, or time and layer
// swapped on one line; a byte replaced by one that cannot stand in a number;
// the file cut short. Each must either load the intended records, or load
// with a warning that points at the damaged line, or be refused with a
// message naming that line. The one damage the format cannot reveal (a
// doubled field whose shifted record is itself plausible) is counted and
// must stay rare.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> fields;
  for (std::string field; stream >> field;) fields.push_back(field);
  return fields;
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : " ") + field;
  return line;
}

bool SameRecords(const Survey& a, const Survey& b) {
  if (a.SourceXY.size() != b.SourceXY.size() || a.TimeData.size() != b.TimeData.size())
    return false;
  for (std::size_t s = 0; s < a.SourceXY.size(); ++s)
    if (a.SourceXY[s].X != b.SourceXY[s].X || a.SourceXY[s].Y != b.SourceXY[s].Y) return false;
  for (std::size_t i = 0; i < a.TimeData.size(); ++i) {
    const TTimeRecord &p = a.TimeData[i], &q = b.TimeData[i];
    if (p.Source != q.Source || p.Time != q.Time || p.Layer != q.Layer ||
        a.ReceiverXY[i].X != b.ReceiverXY[i].X || a.ReceiverXY[i].Y != b.ReceiverXY[i].Y)
      return false;
  }
  return true;
}

bool NamesLine(const std::string& message, long long line) {
  return message.find(", line " + std::to_string(line) + ":") != std::string::npos ||
         message.find(", line " + std::to_string(line) + ",") != std::string::npos;
}

// What a damaged file got.
enum class Outcome { Intended, WarnedAtLine, RefusedAtLine, Silent, Wrong };

const char* Name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Intended:
      return "loads the intended records";
    case Outcome::WarnedAtLine:
      return "loads with a warning naming the line";
    case Outcome::RefusedAtLine:
      return "refused naming the line";
    case Outcome::Silent:
      return "loads other records without a word";
    case Outcome::Wrong:
      return "WRONG";
  }
  return "";
}

struct Damage {
  std::string text;
  std::string intended;          // the records meant (empty: none can be meant)
  std::vector<long long> lines;  // lines a warning or a refusal may name
};

class HostileFiles : public ::testing::Test {
 protected:
  static std::string Example(const char* name) {
    return testing::ReadAll(std::string(STRATOVEL_SOURCE_DIR) + "/examples/" + name);
  }

  // Loads a damaged file and classifies what happened.
  Outcome Classify(const Damage& damage, const std::vector<LoadWarning>& originalWarnings) {
    LoadReport report;
    Survey loaded;
    try {
      loaded = ParseTravelTimeText(damage.text, "/data/damaged.csv", report);
    } catch (const FirstLineError&) {
      // Its specified message concerns the first line.
      for (long long line : damage.lines)
        if (line == 1) return Outcome::RefusedAtLine;
      return Outcome::Wrong;
    } catch (const InputOutputError& error) {
      for (long long line : damage.lines)
        if (NamesLine(error.what(), line)) return Outcome::RefusedAtLine;
      ADD_FAILURE() << "refused without naming the damaged line: " << error.what();
      return Outcome::Wrong;
    }
    if (!damage.intended.empty() &&
        SameRecords(loaded, ParseTravelTimeText(damage.intended, "/data/intended.csv")))
      return Outcome::Intended;
    for (const LoadWarning& warning : report.Warnings) {
      bool known = false;
      for (const LoadWarning& old : originalWarnings)
        known = known || (old.Type == warning.Type && old.Count == warning.Count &&
                          old.FirstLine == warning.FirstLine);
      if (known) continue;
      if (warning.Type == LoadWarning::Kind::LayerWithoutArrival) return Outcome::WarnedAtLine;
      for (long long line : damage.lines)
        if (warning.FirstLine == line) return Outcome::WarnedAtLine;
    }
    return Outcome::Silent;
  }

  void Tally(const char* kind, Outcome outcome) { ++outcomes_[kind][outcome]; }

  ~HostileFiles() override {
    int total = 0;
    for (const auto& [kind, counts] : outcomes_)
      for (const auto& [outcome, count] : counts) {
        std::cout << "  " << kind << ": " << count << " " << Name(outcome) << "\n";
        total += count;
      }
    std::cout << "  damaged files tried: " << total << "\n";
  }

  std::map<std::string, std::map<Outcome, int>> outcomes_;
};

// Every 37th line of each example (37 and the 122 lines of a shot share no
// factor, so source lines, direct waves and refractions all come up), and its first and last lines.
std::vector<std::size_t> SampleLines(std::size_t count) {
  std::vector<std::size_t> sample;
  for (std::size_t i = 0; i < count; i += 37) sample.push_back(i);
  sample.push_back(count - 1);
  return sample;
}

TEST_F(HostileFiles, EachDamageIsLoadedAsMeantWarnedOrRefusedAtItsLine) {
  for (const char* example : {"flat/flat.txt", "dipping/dipping.txt"}) {
    const std::string original = Example(example);
    ASSERT_FALSE(original.empty()) << example;
    const std::vector<std::string> lines = SplitLines(original);
    LoadReport originalReport;
    ParseTravelTimeText(original, "/data/damaged.csv", originalReport);
    const std::vector<LoadWarning>& before = originalReport.Warnings;

    for (std::size_t i : SampleLines(lines.size())) {
      const long long n = static_cast<long long>(i) + 1;
      const std::vector<std::string> fields = Fields(lines[i]);
      ASSERT_EQ(fields.size(), 4u) << example << " line " << n;

      // A field dropped: the record takes the next line's first number.
      for (std::size_t f = 0; f < 4; ++f) {
        std::vector<std::string> damaged = lines;
        std::vector<std::string> less = fields;
        less.erase(less.begin() + static_cast<std::ptrdiff_t>(f));
        damaged[i] = JoinFields(less);
        const Outcome outcome = Classify({JoinLines(damaged), "", {n, n + 1}}, before);
        EXPECT_TRUE(outcome == Outcome::WarnedAtLine || outcome == Outcome::RefusedAtLine)
            << example << " line " << n << " field " << f << " dropped: " << Name(outcome);
        Tally("field dropped", outcome);
      }

      // A field doubled: a fifth number is ignored, so doubling the layer
      // changes nothing; doubling another shifts the record.
      for (std::size_t f = 0; f < 4; ++f) {
        std::vector<std::string> damaged = lines;
        std::vector<std::string> more = fields;
        more.insert(more.begin() + static_cast<std::ptrdiff_t>(f), fields[f]);
        damaged[i] = JoinFields(more);
        const Outcome outcome = Classify({JoinLines(damaged), original, {n - 1, n}}, before);
        EXPECT_NE(outcome, Outcome::Wrong) << example << " line " << n << " field " << f;
        if (f == 3) {
          EXPECT_EQ(outcome, Outcome::Intended) << example << " line " << n;
        }
        Tally("field doubled", outcome);
      }

      // Time and layer swapped.
      {
        std::vector<std::string> damaged = lines;
        std::vector<std::string> swapped = fields;
        std::swap(swapped[2], swapped[3]);
        damaged[i] = JoinFields(swapped);
        const Outcome outcome = Classify({JoinLines(damaged), original, {n - 1, n}}, before);
        EXPECT_NE(outcome, Outcome::Wrong) << example << " line " << n;
        Tally("time and layer swapped", outcome);
      }

      // A byte that cannot stand in a number, at the start, middle and end.
      for (const char bad : {',', 'x', '\xff'}) {
        for (std::size_t at : {std::size_t{0}, lines[i].size() / 2, lines[i].size() - 1}) {
          std::vector<std::string> damaged = lines;
          damaged[i][at] = bad;
          const Outcome outcome = Classify({JoinLines(damaged), "", {n}}, before);
          EXPECT_EQ(outcome, Outcome::RefusedAtLine)
              << example << " line " << n << " byte " << at << ": " << Name(outcome);
          Tally("bad byte", outcome);
        }
      }

      // The file cut inside this line, or right after it.
      for (std::size_t keep : {std::size_t{1}, lines[i].size() / 2, lines[i].size()}) {
        std::vector<std::string> whole(lines.begin(),
                                       lines.begin() + static_cast<std::ptrdiff_t>(i));
        std::string text = JoinLines(whole) + lines[i].substr(0, keep);
        const bool complete = keep == lines[i].size();
        whole.push_back(lines[i]);
        Damage damage{text, complete ? JoinLines(whole) : "", {n}};
        const Outcome outcome = Classify(damage, before);
        if (complete) {
          EXPECT_TRUE(outcome == Outcome::Intended || outcome == Outcome::WarnedAtLine ||
                      outcome == Outcome::RefusedAtLine)
              << example << " cut after line " << n << ": " << Name(outcome);
        } else {
          EXPECT_EQ(outcome, Outcome::RefusedAtLine)
              << example << " cut inside line " << n << ": " << Name(outcome);
        }
        Tally("file cut", outcome);
      }
    }
  }
  // Doubling x, y or time shifts the record, and swapping time and layer
  // turns a time into a layer number: mostly implausible records (fractional
  // or missing layers, phantom sources), rarely legal ones such as a
  // zero-time pick that becomes a source line.
  for (const char* kind : {"field doubled", "time and layer swapped"}) {
    int silent = 0, tried = 0;
    for (const auto& [outcome, count] : outcomes_[kind]) {
      tried += count;
      if (outcome == Outcome::Silent) silent += count;
    }
    EXPECT_LE(silent * 10, tried) << silent << " of " << tried << " unnoticed: " << kind;
  }
}

}  // namespace
}  // namespace stratovel
