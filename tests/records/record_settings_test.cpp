/*
 * Checks that lines of receiver, source, shift and delay-sign entries parse into settings, and
 * that these settings place traces, change start times and survive a round trip through text. The
 * gathers are built in memory, so no record is read from disk. Placement and timing both look a
 * gather up by the last part of its path: data/7.dat meets the entry for 7.dat. Refused lines are
 * judged by the line, column and message of the error thrown.
 */
#include "records/record_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"

namespace stratovel {
namespace {

// The positions start at -1, a coordinate that no entry of kSettings holds, so a test can tell a
// position that was set from one left as read.
ShotGather TwoChannels(const std::string& path, int shot) {
  ShotGather g;
  g.Path = path;
  g.ShotNumber = shot;
  for (int c = 1; c <= 2; ++c) {
    RecordTrace t;
    t.Channel = c;
    t.Source = {-1, -1, -1};
    t.Receiver = {-1, -1, -1};
    g.Traces.push_back(t);
  }
  return g;
}

// A source line names its shot either by a bare number or by a file name, and a receiver line may
// put a file name before the channel. For shift and delay-sign, * stands for the files without an
// entry of their own.
const char* const kSettings =
    "# roll-along line\n"
    "receiver 1 0 0 606.46\n"
    "receiver 2\t5   0 605.5   # tabs and blanks\n"
    "receiver 5.dat 1 60 0 602.65\n"
    "source 7 147.5\n"
    "source 5.dat 87.5 0 602.8\n"
    "shift 7.dat -2\n"
    "shift * 0.5\n"
    "delay-sign * negated\n"
    "delay-sign 5.dat as-recorded\n";

TEST(RecordSettings, PlacesGathersByFileShotAndChannel) {
  const RecordSettings s = ParseRecordSettings(kSettings, "line.geo");
  ShotGather seven = TwoChannels("data/7.dat", 7);
  ApplyGeometry(s, seven);
  EXPECT_DOUBLE_EQ(seven.Traces[0].Source.X, 147.5);  // by shot number
  // The entry gives x alone; y and z left out become 0 and do not keep the -1 of the trace.
  EXPECT_DOUBLE_EQ(seven.Traces[0].Source.Z, 0.0);
  EXPECT_DOUBLE_EQ(seven.Traces[0].Receiver.Z, 606.46);
  EXPECT_DOUBLE_EQ(seven.Traces[1].Receiver.X, 5.0);
  // No source entry has shot number 99, so 87.5 can only come from the file name.
  ShotGather five = TwoChannels("/somewhere/5.dat", 99);
  ApplyGeometry(s, five);
  EXPECT_DOUBLE_EQ(five.Traces[0].Source.X, 87.5);    // by file name
  EXPECT_DOUBLE_EQ(five.Traces[0].Receiver.X, 60.0);  // this file's channel 1
  EXPECT_DOUBLE_EQ(five.Traces[1].Receiver.X, 5.0);   // channel 2 of all files
  ShotGather other = TwoChannels("9.dat", 9);
  ApplyGeometry(s, other);
  EXPECT_DOUBLE_EQ(other.Traces[0].Source.X, -1.0);  // not in the file: as read

  const RecordReadOptions seven_ = ReadOptionsFor(s, "x/7.dat");
  EXPECT_DOUBLE_EQ(seven_.TimeShiftMs, -2.0);  // the file's own entry wins
  EXPECT_EQ(seven_.Delay, DelaySign::Negated);
  // Shift and delay sign are looked up separately: 5.dat has its own sign but no shift, so the
  // shift falls back to the 0.5 of the * entry.
  const RecordReadOptions five_ = ReadOptionsFor(s, "5.dat");
  EXPECT_DOUBLE_EQ(five_.TimeShiftMs, 0.5);
  EXPECT_EQ(five_.Delay, DelaySign::AsRecorded);
}

TEST(RecordSettings, RefusesABadLineNamingLineAndColumn) {
  // Columns count from 1 and point at the first character of the refused word: in "delay-sign *
  // minus" the word minus starts at 14. For a missing value the column is one past the text, 9
  // after the eight characters of "source 3".
  struct Case {
    const char* Text;
    long Line, Column;
    const char* Part;
  };
  const Case cases[] = {
      {"receiver 1 0 0\nsorce 3 1\n", 2, 1, "\"sorce\" is not an entry"},
      {"source 3 1 2 3 4\n", 1, 16, "\"4\" is one value too many"},
      {"receiver x.dat one 5\n", 1, 16, "\"one\" is not a channel number"},
      {"shift 3.dat 2ms\n", 1, 13, "\"2ms\" is not a number"},
      {"delay-sign * minus\n", 1, 14, "\"minus\" is neither as-recorded nor negated"},
      {"source 3\n", 1, 9, "the position x [y [z]] is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      ParseRecordSettings(c.Text, "g.txt");
      ADD_FAILURE() << "accepted";
    } catch (const FileFormatError& e) {
      EXPECT_EQ(e.Line(), c.Line) << e.what();
      EXPECT_EQ(e.Column(), c.Column) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Part), std::string::npos) << e.what();
    }
  }
}

// A trace recorded with a delay of 2 ms: its start time under each change of
// its file's timing, worked out by hand from "start = ±delay + shift".
TEST(RecordSettings, TimingMovesTheStartTimesByTheChange) {
  // In the third row the shift stays outside the sign: 2 + 1 = 3 before, -2 + 3 = 1 after. In the
  // fourth, dropping the negation brings -2 back to 2, and the shift of 8.dat does not touch
  // 7.dat.
  struct Case {
    const char* from;
    const char* to;
    double startBefore;  // the trace's start time read with `from`
    double startAfter;
  } cases[] = {
      {"", "shift 7.dat -1.5\n", 2.0, 0.5},
      {"", "delay-sign * negated\n", 2.0, -2.0},
      {"shift * 1\n", "shift * 1\ndelay-sign 7.dat negated\nshift 7.dat 3\n", 3.0, 1.0},
      {"delay-sign * negated\n", "shift 8.dat 5\n", -2.0, 2.0},
      {"shift 8.dat 5\n", "", 2.0, 2.0},  // another file's entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    ShotGather gather;
    gather.Path = "/line/7.dat";
    RecordTrace trace;
    trace.RecordedDelayMs = 2.0;
    const RecordSettings from = ParseRecordSettings(c.from, "a"),
                         to = ParseRecordSettings(c.to, "b");
    // The trace must already carry the start time that `from` gives, because ApplyTiming is handed
    // a change from one group of settings to another.
    trace.DelayMs = StartTimeMs(trace.RecordedDelayMs, ReadOptionsFor(from, gather.Path));
    EXPECT_EQ(trace.DelayMs, c.startBefore);
    gather.Traces = {trace};
    ApplyTiming(from, to, gather);
    EXPECT_EQ(gather.Traces[0].DelayMs, c.startAfter);
  }
}

// Settings written as text and read back are the same settings, numbers to
// the last bit; a file name that the format cannot hold is refused.
TEST(RecordSettings, TextReadsBackAsTheSameSettings) {
  RecordSettings settings;
  settings.SourceOfFile["7.dat"] = {147.5, 0.1, 601.8};
  settings.SourceOfShot[12] = {-2.5, 1e-05, 0};
  settings.ReceiverOfChannel[{"", 3}] = {10.0 / 3.0, 0, 606.46};
  settings.ReceiverOfChannel[{"5.dat", 1}] = {60, -0.25, 602.65};
  // The sum is 0.30000000000000004, not 0.3, so text with too few digits would read back as
  // another number.
  settings.ShiftMs["*"] = 0.1 + 0.2;
  settings.ShiftMs["7.dat"] = -2;
  settings.Delay["*"] = DelaySign::Negated;
  settings.Delay["5.dat"] = DelaySign::AsRecorded;
  const RecordSettings back = ParseRecordSettings(RecordSettingsText(settings), "back.geo");
  auto same = [](const RecordPosition& a, const RecordPosition& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
  };
  ASSERT_EQ(back.SourceOfFile.size(), 1u);
  EXPECT_TRUE(same(back.SourceOfFile.at("7.dat"), settings.SourceOfFile.at("7.dat")));
  ASSERT_EQ(back.SourceOfShot.size(), 1u);
  EXPECT_TRUE(same(back.SourceOfShot.at(12), settings.SourceOfShot.at(12)));
  ASSERT_EQ(back.ReceiverOfChannel.size(), 2u);
  for (const auto& [key, p] : settings.ReceiverOfChannel)
    EXPECT_TRUE(same(back.ReceiverOfChannel.at(key), p)) << key.first << key.second;
  EXPECT_EQ(back.ShiftMs, settings.ShiftMs);
  EXPECT_EQ(back.Delay, settings.Delay);

  // A blank would split the name into two words, # would begin a comment, and a bare number is how
  // a source line names a shot.
  for (const char* name : {"shot 1.dat", "#1.dat", "12"}) {
    RecordSettings bad;
    bad.ShiftMs[name] = 1;
    EXPECT_THROW(RecordSettingsText(bad), InputOutputError) << name;
  }
}

}  // namespace
}  // namespace stratovel
