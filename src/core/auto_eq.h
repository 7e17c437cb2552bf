#pragma once
// Automatic EQ of a channel: its peaking bands chosen so that the predicted response (its
// measurement with its crossovers and EQ, as the graph draws it) comes as close as it can
// to its target over a range, the level offset removed. The numerics are the dsp layer's
// (dsp/peq_fit.h); this is the channel's side: which bands may change, the range, the
// limits, the unit's steps, and the errors before and after on the overlay's own curves.
//
// Cancellations are not filled: where the measurement lies more than dipDb below its own
// 1/3-octave smoothing, those points do not count in the fit's error and the fitted bands
// together boost at most 1 dB there.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/response_overlay.h"
#include "core/value_ops.h"
#include "dsp/peq_fit.h"

namespace dvdsp::core {

struct AutoEqLimits {
    int bands = 10;               // 1 to the bands the channel has free
    double lowHz = 20.0, highHz = 10000.0;  // clipped to the crossovers' pass band
    double maxBoostDb = 6.0;      // of the channel's resulting EQ at any frequency, 20 Hz-20 kHz
    double maxCutDb = 18.0;       // likewise, downwards
    double qMin = 0.5, qMax = 9.0;  // within the unit's range
    bool keepSetBands = true;     // bands already set (enabled, gain not 0) stay as they are
    double dipDb = 6.0;           // the cancellation rule above
};

// The most the fitted bands boost together at a point of a cancellation.
inline constexpr double kAutoEqDipBoostDb = 1.0;

// Checks the limits on their own (ranges, order, finiteness); empty when usable.
std::string AutoEqLimitsProblem(const AutoEqLimits& limits);

struct AutoEqResult {
    enum class Outcome { Fitted, NoImprovement, Refused, Cancelled };
    Outcome outcome = Outcome::Refused;
    std::string message;            // why refused or not improved, in plain words
    int channel = 0;
    std::vector<EqBand> bands;      // the channel's bands (eqSize) after the fit: Fitted only
    std::vector<int> fitted;        // which of them the fit set
    double lowHz = 0.0, highHz = 0.0;  // the range fitted over
    double errorBeforeDb = 0.0, errorAfterDb = 0.0;  // RMS over the range, level offset removed
    double offsetDb = 0.0;          // the level offset of the result (prediction minus target)
    int dipPoints = 0;              // grid points left out as cancellations
};

// The error (dB RMS over lowHz-highHz on the standard grid, mean removed) of channel ch of
// `s` against the overlay's target; NaN when a point of the range has no prediction or no
// target.
double AutoEqErrorDb(const SceneState& s, int ch, const ChannelOverlay& overlay, double lowHz, double highHz);

// The fit's problem for the channel: the error on the standard grid, the points, the
// limits and steps (dsp/peq_fit.h), and which bands it sets. Empty, or why it is refused.
struct AutoEqWork {
    dsp::PeqProblem problem;
    std::vector<int> free;
    double lowHz = 0.0, highHz = 0.0;
    int dipPoints = 0;
};
std::string AutoEqProblem(const SceneState& s, int ch, const ChannelOverlay& overlay, const AutoEqLimits& limits,
                          AutoEqWork& work);

// The fit. `cancel` (may be null) stops it: the result is Cancelled and holds no bands.
// `progress` (may be empty) hears 0 to 1 from the calling thread.
AutoEqResult FitChannelEq(const SceneState& s, int ch, const ChannelOverlay& overlay, const AutoEqLimits& limits,
                          const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(double)>& progress = {});

// The live settings with the result's bands in channel r.channel (for a preview, an
// export or the errors).
SceneState WithAutoEq(const SceneState& s, const AutoEqResult& r);

// Sets the result's bands through the value operations, as typed values are: the bands
// it makes flat first, then the fitted ones. Nothing unless the result is Fitted.
void ApplyAutoEq(ValueOps& ops, const SceneState& s, const AutoEqResult& r);

// One line per fitted band and the errors, for the person.
std::string AutoEqSummary(const AutoEqResult& r);

}  // namespace dvdsp::core
