/*
 * Checks that dates and times in the styles of seismographs become ISO text, and that impossible
 * ones are refused instead of being corrected.
 */
#include "records/acquisition_time.h"

#include <gtest/gtest.h>

namespace stratovel {
namespace {

TEST(AcquisitionTime, DateStylesOfSeismographs) {
  struct Case {
    const char* Text;
    const char* Iso;
  };
  // Two-digit years fall in either century: 99 gives 1999, 05 gives 2005.
  const Case cases[] = {
      {"22/Mar/2022", "2022-03-22"},
      {"22-MAR-2022", "2022-03-22"},
      {"22 March 2022", "2022-03-22"},
      {"22/03/2022", "2022-03-22"},  // day first
      {"22.03.2022", "2022-03-22"},
      {"2022-03-22", "2022-03-22"},
      {"2022/03/22", "2022-03-22"},
      {"1/2/99", "1999-02-01"},
      {"01/02/05", "2005-02-01"},
      {"31/02/2022", ""},  // no such day
      {"03/22/2022", ""},  // month 22: a US date is not guessed
      {"yesterday", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoDate(c.Text), c.Iso) << c.Text;
}

TEST(AcquisitionTime, TimesAndTheirCombination) {
  EXPECT_EQ(IsoTime("13:58:30"), "13:58:30");
  EXPECT_EQ(IsoTime("7:05"), "07:05:00");
  // Dots may replace the colons, but a dot after colon-separated seconds starts a fraction, which
  // is kept.
  EXPECT_EQ(IsoTime("13.58.30"), "13:58:30");
  EXPECT_EQ(IsoTime("13:58:30.25"), "13:58:30.25");
  EXPECT_EQ(IsoTime("25:00:00"), "");
  EXPECT_EQ(IsoDateTime("22/Mar/2022", "13:58:30"), "2022-03-22T13:58:30");
  // An unreadable time still leaves the date, whereas a time without a readable date is dropped.
  EXPECT_EQ(IsoDateTime("22/Mar/2022", "noon"), "2022-03-22");
  EXPECT_EQ(IsoDateTime("someday", "13:58:30"), "");
}

}  // namespace
}  // namespace stratovel
