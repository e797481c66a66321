/*
 * Turns one option name and its value text into one field of LayerAssignmentOptions. The branch
 * for the name parses the text, through Number or Whole where it is numeric, tests the range and
 * assigns last, so a refused value leaves the options as they were. Each refusal is a SettingError
 * that carries the option's name. Calls do not depend on each other, and a later call for the same
 * name replaces the earlier value.
 */
#include "survey/assignment_options.h"

#include <cmath>
#include <optional>

#include "common/text_to_number.h"
#include "survey/settings.h"

namespace stratovel {
namespace {

// wanted completes the message: min-picks given "1" reads "Assignment option min-picks takes a
// whole number from 2 to 1000, not "1"". Because this never returns, callers go on to use the
// value without an else.
[[noreturn]] void Refuse(const std::string& name, const std::string& value,
                         const std::string& wanted) {
  throw SettingError({name},
                     "Assignment option " + name + " takes " + wanted + ", not \"" + value + "\"");
}

double Number(const std::string& name, const std::string& value, const std::string& wanted) {
  const std::optional<double> number = TryTextToDouble(value);
  // An infinite value has to be stopped here, since it would pass lower-bound tests such as ratio
  // > 1.
  if (!number || !std::isfinite(*number)) Refuse(name, value, wanted);
  return *number;
}

int Whole(const std::string& name, const std::string& value, int low, int high) {
  const std::string wanted =
      "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  const double number = Number(name, value, wanted);
  // The range is tested on the double, before the cast, because converting a double that int
  // cannot hold is undefined. With bounds 2 and 36, 2.5 fails the trunc test and 37 the upper
  // bound, while 36 passes.
  if (number != std::trunc(number) || number < low || number > high) Refuse(name, value, wanted);
  return static_cast<int>(number);
}

}  // namespace

void SetAssignmentOption(LayerAssignmentOptions& options, const std::string& name,
                         const std::string& value) {
  if (name == "rule") {
    if (value == "first-break")
      options.Rule = BreakRule::FirstBreak;
    else if (value == "best-fit")
      options.Rule = BreakRule::BestFit;
    else
      Refuse(name, value, "first-break or best-fit");
  } else if (name == "min-picks") {
    options.MinPicksPerSegment = Whole(name, value, 2, 1000);
  } else if (name == "min-velocity-ratio") {
    const char* wanted = "a number above 1";
    const double ratio = Number(name, value, wanted);
    // The bound itself is excluded: 1 is refused, 1.01 accepted.
    if (!(ratio > 1)) Refuse(name, value, wanted);
    options.MinVelocityRatio = ratio;
  } else if (name == "max-direct-offset") {
    const char* wanted = "a distance above 0";
    const double offset = Number(name, value, wanted);
    if (!(offset > 0)) Refuse(name, value, wanted);
    options.MaxDirectOffset = offset;
  } else if (name == "neighbour-ratio") {
    const char* wanted = "0 or a number above 1";
    const double ratio = Number(name, value, wanted);
    // 0 is let through as the value that turns the check off; 0.5 and 1 are refused.
    if (!(ratio == 0 || ratio > 1)) Refuse(name, value, wanted);
    options.NeighbourRatio = ratio;
  } else if (name == "reciprocal") {
    // Only these exact lower-case words pass, so in the next line anything other than "true" must
    // be "false".
    if (value != "true" && value != "false") Refuse(name, value, "true or false");
    options.ReciprocalPairs = value == "true";
  } else if (name == "sectors") {
    options.Sectors = Whole(name, value, 2, 36);
  } else {
    throw SettingError({name}, "Unknown assignment option \"" + name + "\"");
  }
}

// The ranges are repeated here as plain text, so a bound changed in SetAssignmentOption has to be
// changed here too.
std::string AssignmentOptionHelp() {
  return "rule=first-break|best-fit: where a side's segments break: the first clear slope "
         "break outward from the shot (default), or the least-squares cut of earlier versions\n"
         "min-picks=N: picks per segment, at least 2 (default 2 for first-break, 3 for "
         "best-fit)\n"
         "min-velocity-ratio=R: least ratio of a segment's apparent velocity to the one "
         "before it, above 1 (default 1.3)\n"
         "max-direct-offset=X: farthest offset of a direct wave (default none)\n"
         "neighbour-ratio=R: flag a side whose crossover differs from that of the same side "
         "of each of the 4 nearest shots by more than R times and give it their median; 0: no "
         "check (default 2)\n"
         "reciprocal=true|false: the two picks of a reciprocal pair get one layer (default "
         "true)\n"
         "sectors=N: azimuth sectors (shot sides) around a shot, 2 to 36 (default 8)\n";
}

}  // namespace stratovel
