#pragma once
// Automatic first-break picking of a shot gather.
//
// The picker reads the gather as a whole, not trace by trace:
//  1. Each trace is high-passed (a causal second-order Butterworth filter,
//     which delays no onset the way a zero-phase filter smears energy ahead
//     of it). Its energy ratio at a sample is the mean power of the WindowMs
//     after it over the mean power of the 4 * WindowMs before it: a first
//     break stands out against the noise ahead of it, while a later event's
//     rise is measured against the arrivals before it. A pick is the first rise
//     of that ratio to half its largest value in the window searched.
//  2. The traces of each side of the source are picked outward by offset:
//     the nearest over the whole trace, the next one between the first
//     pick (less RepickWindowMs) and twice the step of the line from the
//     shot through it, each further one within a window around the time
//     the line through its two inner neighbours' picks predicts
//     (RepickWindowMs, or half the predicted step if larger), widened
//     back to RepickWindowMs before the inner pick: a faster refractor
//     overtakes the wave tracked so far, so a first break may come much
//     earlier than that line, but not much earlier than the inner pick.
//  3. A moveout pass predicts every pick from its neighbours on both sides
//     (the median of the lines through pairs of the two nearest inward and
//     outward). A pick farther
//     from its prediction than TrendToleranceMs is picked again within
//     RepickWindowMs of the prediction; this repeats until the picks hold
//     still.
//  4. Each pick is refined by the Akaike information criterion of the
//     samples around it (the sample that splits them best into a noise part
//     and a signal part). Its uncertainty is the half-width of the AIC
//     minimum (the times whose criterion lies within 1 of the minimum, about
//     one standard deviation) combined with half the distance between the
//     energy and the AIC picks; never below one sample interval.
//  5. A trace gets no pick where no onset is clear: the signal after the
//     pick is not MinSignalToNoise times stronger (rms, the energy ratio's
//     windows) than the noise before it, or the pick stays off the trend of
//     its neighbours.
//  6. The same phase on every trace: each pick moves by the median lag
//     (cross-correlation of half a WindowMs before to two after the pick,
//     alike above 0.5) to its two nearest picked neighbours inward and
//     outward, half of it per pass, by at most AlignMaxShiftMs in all; a
//     lag at that bound counts as no match. Half the shift adds to the
//     uncertainty (in quadrature), as the energy-AIC spread does.
//  7. The onset of the main lobe, as a person reads it on the recorded
//     trace: from a quarter WindowMs before the pick to a WindowMs after
//     it, the trace (unfiltered, smoothed over 0.5 ms) is cut into swings
//     between turning points; the main lobe is the first swing of at least
//     half the largest, so that a weak, quick wiggle ahead of the arrival
//     is passed over; the pick moves to where that lobe leaves its lowest
//     level (highest, for a falling lobe) by more than 2 % of its swing and
//     3 standard deviations of the noise before it. Half the move adds to
//     the uncertainty (in quadrature).
//  8. A faster refractor that overtakes: beyond its crossover its head wave
//     comes first but weaker, and the steps above stay on the stronger wave
//     behind it, ever later. On each side, outward, each pick is searched
//     for a clear onset ahead of it (the Akaike split of the samples before
//     it, between RepickWindowMs and 1 ms ahead, or around the line through
//     the two inner onsets ahead; clear where the signal from it up to the
//     pick is 2 times the noise before it, rms). A run of at least 3
//     neighbours with one, each within TrendToleranceMs of the moveout of
//     the others and with a lead that grows outward by at least 1 ms, is
//     taken: its onsets replace the picks (half the lead adds to the
//     uncertainty), and a trace farther out whose pick lies later than the
//     run's moveout by more than TrendToleranceMs gets no pick: its first
//     break is not clear. A lead that stays the same is not a faster
//     arrival (a precursor of the wave itself, passed over in step 7).
//
// Names below are those of the settings: WindowMs is PickWindowMs, etc.
// Defaults suit engineering records in general (hammer or weight drop, 0.1
// to 1 ms sampling, geophones a few metres apart); a data set's quirks (a
// trigger delay, a dead channel) belong in its record settings, not here.

#include <string>

#include "records/shot_record.h"
#include "survey/settings.h"

namespace stratovel {

// One pick per trace (or none), Origin Automatic. A trace without samples
// or with a constant signal gets none. A gather whose traces all have the
// same offset (no positions in the headers) is picked as if its traces, in
// their order, stood at equal steps off one side of the shot.
// The picker's parameters are the Pick... members of the run settings
// (settings.h; ranges in setting_table.cpp, checked by ValidateSettings).
GatherPicks PickFirstBreaks(const ShotGather& gather, const Settings& settings = {});

}  // namespace stratovel
