#pragma once
// The acquisition date and time as seismographs write them, to ISO 8601.
//
// Dates: "22/Mar/2022", "22-MAR-2022", "22 March 2022" (day, month name),
// "22/03/2022", "22.03.2022" (day first, as SEG-2 prescribes), "2022-03-22",
// "2022/03/22" (year first), two-digit years (70..99 -> 19xx, else 20xx).
// Times: "13:58:30", "13:58", "13:58:30.25", "13.58.30".
// Returns "" for a text it cannot read (the date stays unknown rather than
// wrong); a date without a time gives "2022-03-22".

#include <string>
#include <string_view>

namespace stratovel {

std::string IsoDate(std::string_view date);  // "" when unreadable
std::string IsoTime(std::string_view time);  // "HH:MM:SS" or "HH:MM:SS.fff"; "" when unreadable
// IsoDate(date) + "T" + IsoTime(time), or the date alone, or "".
std::string IsoDateTime(std::string_view date, std::string_view time);

}  // namespace stratovel
