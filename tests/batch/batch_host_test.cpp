/*
 * Checks what BatchHost writes to a stream in three set-ups: plain lines, a progress line redrawn
 * in place, and a bar that is cleared. Each test destroys the host before reading the stream, so
 * text written by its destructor counts too.
 */
#include "batch/batch_host.h"

#include <gtest/gtest.h>

#include <sstream>

namespace stratovel {
namespace {

TEST(BatchHost, OffATerminalEveryStatusTextIsALine) {
  std::ostringstream messages;
  {
    BatchHost host(messages, false);
    host.SetStatusText("Interpolating v0, iteration 2");
    host.ShowError("Chyba: PocetSpoctenych <> PocBun.");
  }
  EXPECT_EQ(messages.str(),
            "Interpolating v0, iteration 2\nError: Chyba: PocetSpoctenych <> PocBun.\n");
}

TEST(BatchHost, OnATerminalStatusTextsShareOneProgressLine) {
  // Two iterations: three steps (direct waves, iteration 1, iteration 2).
  std::ostringstream messages;
  {
    BatchHost host(messages, true);
    host.SetStatusText("Interpolating v0, iteration 2");
    host.Progress(1, 3);
    host.Progress(3, 3);
    host.SetStatusText("Iteration 2, RMS: 0.5");
  }
  const std::string text = messages.str();
  // The bar is 20 characters wide: a third of that is 6.67, cut to 6 marks. The leading codes
  // return to the start of the line and erase it.
  EXPECT_NE(text.find("\r\033[K[######              ] 1/3 Interpolating v0, iteration 2"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\033[K[####################] 3/3 Iteration 2, RMS: 0.5\n"),
            std::string::npos)
      << text;
}

TEST(BatchHost, BarIsClearedForIterationLinesOnTheSameTerminal) {
  std::ostringstream messages;
  {
    BatchHost host(messages, true, true);
    host.SetStatusText("Interpolating v0, iteration 2");
    host.Progress(1, 3);
    host.Progress(2, 3);
    host.SetStatusText("Iteration 1, RMS: 0.5");
  }
  const std::string text = messages.str();
  EXPECT_EQ(text.find("Iteration 1"), std::string::npos) << text;
  // The output must end with the four characters that erase the line, so no bar is left behind.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K") << text;
}

}  // namespace
}  // namespace stratovel
