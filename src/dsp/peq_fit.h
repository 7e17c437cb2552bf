#pragma once
// Fitting peaking bands to an error curve on the 512-point grid: a greedy start (each new
// band where it takes away the most of what is left, over a table of centres and Qs), then
// a bounded Levenberg-Marquardt fit of all bands together (box bounds on frequency, gain
// and Q; the limits on the summed EQ as penalties), then the unit's steps: every value
// rounded, a search on the steps around it, and the limits made to hold exactly.
//
// The bands' levels come from the unit's own band design (DesignPeakingBand on the
// standard response grid); their derivatives are differences of that design, so the fit
// and the graph cannot disagree. The error is taken with its mean removed: a level offset
// costs nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace dvdsp::dsp {

struct PeqBand {
    double freq = 1000.0;  // Hz
    double gainDb = 0.0;
    double q = 1.0;
};

struct PeqProblem {
    // Per point of the standard grid (CURVE_POINTS values each).
    std::vector<double> error;       // what is there without the fitted bands, minus the target (dB)
    std::vector<uint8_t> fit;        // 1: the point counts in the error
    std::vector<double> keptEq;      // the EQ that stays (bands not fitted), dB
    std::vector<uint8_t> limited;    // 1: the limits on the summed EQ hold at the point
    std::vector<uint8_t> noBoost;    // 1: the fitted bands together boost at most noBoostDb there

    int bands = 10;
    double freqMin = 20.0, freqMax = 20000.0;
    double gainMin = -18.0, gainMax = 12.0;
    double qMin = 0.5, qMax = 9.0;
    double maxBoostDb = 6.0;  // kept + fitted EQ at a limited point: at most this
    double maxCutDb = 18.0;   // and at least minus this
    double noBoostDb = 1.0;   // the most the fitted bands may boost at a noBoost point

    // The steps results are rounded to; 0 leaves them unrounded (a reference fit).
    double freqStep = 1.0, gainStep = 0.1, qStep = 0.1;

    // Work: the iterations of the final fit, and further starts from perturbed results
    // (0: only the greedy start) with the seed of their perturbations.
    int iterations = 60;
    int restarts = 0;
    uint32_t seed = 1;

    const std::atomic<bool>* cancel = nullptr;     // set: the fit stops and returns nothing
    std::function<void(double)> progress;          // 0 to 1, from the fitting thread
};

struct PeqResult {
    bool ok = false;         // false: cancelled or an input that cannot be fitted
    bool cancelled = false;
    std::vector<PeqBand> bands;  // by rising frequency; bands of gain 0 are left out
    double rmsDb = 0.0;          // of the fit points, mean removed
    double offsetDb = 0.0;       // that mean
};

PeqResult FitPeakingBands(const PeqProblem& p);

// The RMS (dB) over the fit points, mean removed, of the error with `bands` added.
double PeqRmsDb(const PeqProblem& p, const std::vector<PeqBand>& bands);

// True when the fitted bands with the kept EQ keep to the limits of `p` (within 1e-6 dB).
bool PeqWithinLimits(const PeqProblem& p, const std::vector<PeqBand>& bands);

// One band's level (dB) on the standard grid, from the unit's band design.
void PeqBandLevels(const PeqBand& b, double* levels);

}  // namespace dvdsp::dsp
