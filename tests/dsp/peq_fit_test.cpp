#include "dsp/peq_fit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "dsp/response_grid.h"

namespace dvdsp::dsp {
namespace {

constexpr size_t kN = CURVE_POINTS;

// A problem over 20 Hz to 10 kHz whose error is the level of `bands` (a measurement made of
// them against a flat target) plus `extra` dB.
PeqProblem ProblemOf(const std::vector<PeqBand>& bands, double extra = 0.0) {
    PeqProblem p;
    const std::vector<double>& f = StandardResponseGrid().Frequencies();
    p.error.assign(kN, extra);
    p.fit.assign(kN, 0);
    p.keptEq.assign(kN, 0.0);
    p.limited.assign(kN, 0);
    p.noBoost.assign(kN, 0);
    std::vector<double> l(kN);
    for (const PeqBand& b : bands) {
        PeqBandLevels(b, l.data());
        for (size_t k = 0; k < kN; ++k) p.error[k] += l[k];
    }
    for (size_t k = 0; k < kN; ++k) {
        p.fit[k] = f[k] >= 20.0 && f[k] <= 10000.0;
        p.limited[k] = f[k] >= 20.0 && f[k] <= 20000.0;
    }
    p.freqMin = 20.0;
    p.freqMax = 10000.0;
    return p;
}

double SummedMax(const std::vector<PeqBand>& bands, const PeqProblem& p, double sign) {
    std::vector<double> sum(kN, 0.0), l(kN);
    for (const PeqBand& b : bands) {
        PeqBandLevels(b, l.data());
        for (size_t k = 0; k < kN; ++k) sum[k] += l[k];
    }
    double worst = -1e9;
    for (size_t k = 0; k < kN; ++k)
        if (p.limited[k]) worst = std::max(worst, sign * sum[k]);
    return worst;
}

TEST(PeqFit, KnownBandsAreFittedBack) {
    // The measurement has the opposite of the bands the fit should find.
    const std::vector<PeqBand> known = {{60, 6.0, 2.0}, {250, -4.0, 1.4}, {1500, 3.5, 3.0}, {5000, -2.5, 0.8}};
    PeqProblem p = ProblemOf(known, 3.0);  // a level offset costs nothing
    p.bands = 4;
    ASSERT_GT(PeqRmsDb(p, {}), 1.0);
    const PeqResult r = FitPeakingBands(p);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(r.rmsDb, 0.1);
    EXPECT_NEAR(r.offsetDb, 3.0, 0.1);
    EXPECT_NEAR(PeqRmsDb(p, r.bands), r.rmsDb, 1e-9);
}

TEST(PeqFit, ResultsKeepTheLimitsAndTheSteps) {
    // A deep wide hole and a sharp peak: the hole wants more boost than allowed, the dip
    // points may not be boosted.
    PeqProblem p = ProblemOf({{120, -14.0, 0.7}, {800, 9.0, 6.0}, {3000, -8.0, 1.0}});
    p.bands = 10;
    p.maxBoostDb = 6.0;
    p.maxCutDb = 8.0;
    p.gainMin = -8.0;
    p.gainMax = 6.0;
    p.qMin = 1.0;
    p.qMax = 4.0;
    const std::vector<double>& f = StandardResponseGrid().Frequencies();
    for (size_t k = 0; k < kN; ++k) p.noBoost[k] = f[k] > 2800.0 && f[k] < 3200.0;
    const PeqResult r = FitPeakingBands(p);
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.bands.empty());
    EXPECT_LE(r.bands.size(), 10u);
    EXPECT_LT(r.rmsDb, PeqRmsDb(p, {}));
    EXPECT_TRUE(PeqWithinLimits(p, r.bands));
    EXPECT_LE(SummedMax(r.bands, p, 1.0), 6.0 + 1e-6);
    EXPECT_LE(SummedMax(r.bands, p, -1.0), 8.0 + 1e-6);
    for (const PeqBand& b : r.bands) {
        EXPECT_EQ(b.freq, std::round(b.freq));
        EXPECT_NEAR(b.gainDb * 10.0, std::round(b.gainDb * 10.0), 1e-6);
        EXPECT_NEAR(b.q * 10.0, std::round(b.q * 10.0), 1e-6);
        EXPECT_TRUE(b.freq >= 20.0 && b.freq <= 10000.0);
        EXPECT_TRUE(b.gainDb >= -8.0 && b.gainDb <= 6.0);
        EXPECT_TRUE(b.q >= 1.0 && b.q <= 4.0);
    }
    std::vector<double> sum(kN, 0.0), l(kN);
    for (const PeqBand& b : r.bands) {
        PeqBandLevels(b, l.data());
        for (size_t k = 0; k < kN; ++k) sum[k] += l[k];
    }
    for (size_t k = 0; k < kN; ++k)
        if (p.noBoost[k]) {
            EXPECT_LE(sum[k], p.noBoostDb + 1e-6);
        }
}

TEST(PeqFit, BadInputIsRefusedAndCancelReturnsNothing) {
    PeqProblem p = ProblemOf({{100, 6.0, 2.0}});
    PeqProblem nan = p;
    nan.error[300] = std::nan("");
    EXPECT_FALSE(FitPeakingBands(nan).ok);
    PeqProblem none = p;
    none.fit.assign(kN, 0);
    EXPECT_FALSE(FitPeakingBands(none).ok);

    std::atomic<bool> cancel{false};
    p.cancel = &cancel;
    p.progress = [&](double f) {
        if (f > 0.1) cancel = true;
    };
    p.bands = 10;
    const PeqResult r = FitPeakingBands(p);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.bands.empty());
}

}  // namespace
}  // namespace dvdsp::dsp
