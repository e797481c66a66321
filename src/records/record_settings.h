#pragma once
// A project's settings for its shot records: where the sources and
// receivers stood when the headers do not say (or say it wrongly), and each
// file's timing quirks. A text file, one entry per line, "#" starts a
// comment, values separated by blanks or tabs:
//
//   source     FILE|SHOT  x [y [z]]       the shot of a file (by its name, as
//                                          "12.dat", without folder) or of a
//                                          shot number
//   receiver   [FILE] CHANNEL  x [y [z]]  the receiver of a channel, in one
//                                          file or (without FILE) in all
//   shift      FILE|*  MS                  added to every time of the file
//                                          (a late trigger: negative)
//   delay-sign FILE|*  as-recorded|negated the sign of the file's recording
//                                          delay
//
// Example: a roll-along line whose shot 7 triggered 2 ms late.
//   receiver 1 0 0 606.46
//   receiver 5.dat 1 60 0 602.65
//   source 7 147.5 0 601.8
//   shift 7.dat -2
// An entry for a file wins over one for all files ("*" or no FILE).
//
// Throws FileFormatError (file, line, column, text) for a line it cannot
// read, InputOutputError when the file cannot be read.
//
// RecordSettingsText writes settings in this format (what the Gathers page
// saves with its time shifts and delay signs, so that they come back with
// the records another day).

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "records/record_options.h"
#include "records/shot_record.h"

namespace stratovel {

struct RecordSettings {
  std::map<std::string, RecordPosition> SourceOfFile;
  std::map<int, RecordPosition> SourceOfShot;
  std::map<std::pair<std::string, int>, RecordPosition> ReceiverOfChannel;  // file "" = all
  std::map<std::string, double> ShiftMs;                                    // file "*" = all
  std::map<std::string, DelaySign> Delay;                                   // file "*" = all
};

RecordSettings ReadRecordSettings(const std::string& path);
RecordSettings ParseRecordSettings(const std::string& text, const std::string& path);

// The settings as such a file: sources, receivers, shifts and delay signs
// in that order, each sorted, numbers in their shortest exact form, so that
// ParseRecordSettings gives the same settings back. Throws InputOutputError
// for a file name that the format cannot hold (blanks, a leading "#", or
// digits alone, which would read as a shot or channel number).
std::string RecordSettingsText(const RecordSettings& settings);
// Writes the text through OutputFile: a failed write leaves no half-written
// file.
void WriteRecordSettings(const std::string& path, const RecordSettings& settings);

// How to read the record at path (its file name picks the entries).
RecordReadOptions ReadOptionsFor(const RecordSettings& settings, const std::string& path);

// Replaces the positions of the gather that the settings give: the source
// by file name, else by shot number; each receiver by file and channel,
// else by channel.
void ApplyGeometry(const RecordSettings& settings, ShotGather& gather);

// Moves the start time (DelayMs) of every trace of the gather from the
// timing (time shift, delay sign) that `from` gives its file to the one
// that `to` gives it: what reading the file again with `to` would give.
// A trace with a recorded delay of 2 ms moves by -4 ms when its sign turns
// from as-recorded to negated, by d when its file's shift grows by d.
void ApplyTiming(const RecordSettings& from, const RecordSettings& to, ShotGather& gather);

}  // namespace stratovel
