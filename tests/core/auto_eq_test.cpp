// Automatic EQ of a channel from its measurement and target: known bands fitted back, the
// limits and the bands kept by hand, bad input refused, cancel, and the result set through
// the value operations.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "core/auto_eq.h"
#include "core/model_editor.h"
#include "core/unit_model.h"
#include "dsp/peq_fit.h"
#include "dsp/response_grid.h"

using namespace dvdsp;
using namespace dvdsp::core;

namespace {

// A measurement of 80 dB with `bands` taken off (what those bands would mend), on the grid's
// own points from `fromHz` to `toHz`, with a cancellation of 20 dB at `notchHz` when given;
// a flat target.
ChannelOverlay OverlayOf(const std::vector<dsp::PeqBand>& bands, double fromHz = 10.0, double toHz = 20000.0,
                         double notchHz = 0.0) {
    const std::vector<double>& f = dsp::StandardResponseGrid().Frequencies();
    std::vector<double> sum(f.size(), 0.0), l(f.size());
    for (const dsp::PeqBand& b : bands) {
        dsp::PeqBandLevels(b, l.data());
        for (size_t k = 0; k < f.size(); ++k) sum[k] += l[k];
    }
    MeasuredCurve m;
    for (size_t k = 0; k < f.size(); ++k)
        if (f[k] >= fromHz && f[k] <= toHz) {
            m.frequencies.push_back(f[k]);
            const double notch = notchHz > 0.0 ? 20.0 * std::exp(-std::pow(std::log2(f[k] / notchHz) / 0.03, 2)) : 0.0;
            m.levels.push_back(80.0 - sum[k] - notch);
        }
    ChannelOverlay o;
    o.measurement = m;
    o.builtinTarget = BuiltinTarget{};
    return o;
}

SceneState OpenChannel() {
    SceneState s;
    s.channels[0].hp = {20, 1, 0, 1};
    s.channels[0].lp = {20000, 1, 0, 1};
    s.channels[0].bpType = 0;
    return s;
}

double WorstEq(const std::vector<EqBand>& bands, double sign) {
    dsp::ChannelFilters c;
    c.bands = bands;
    std::vector<double> l(dsp::CURVE_POINTS);
    dsp::StandardResponseGrid().ChannelDb(c, false, l.data());
    const std::vector<double>& f = dsp::StandardResponseGrid().Frequencies();
    double worst = -1e9;
    for (size_t k = 0; k < f.size(); ++k)
        if (f[k] >= 20.0 && f[k] <= 20000.0) worst = std::max(worst, sign * l[k]);
    return worst;
}

TEST(AutoEq, KnownBandsAreFittedBackAndSetAsTypedValues) {
    const SceneState s = OpenChannel();
    const ChannelOverlay o = OverlayOf({{45, 5.0, 1.5}, {180, -6.0, 2.0}, {900, 3.0, 4.0}, {4000, -4.0, 1.0}});
    AutoEqLimits l;
    l.bands = 4;
    const AutoEqResult r = FitChannelEq(s, 0, o, l);
    ASSERT_EQ(r.outcome, AutoEqResult::Outcome::Fitted) << r.message;
    EXPECT_GT(r.errorBeforeDb, 2.0);
    EXPECT_LT(r.errorAfterDb, 0.1);
    EXPECT_NEAR(r.errorAfterDb, AutoEqErrorDb(WithAutoEq(s, r), 0, o, 20, 10000), 1e-9);
    ASSERT_EQ(r.fitted.size(), 4u);
    EXPECT_NE(AutoEqSummary(r).find("dB RMS after"), std::string::npos);

    UnitModel model;
    model.current = s;
    ModelEditor editor(model);
    std::vector<Change> sent;
    ValueOps ops(editor, [&](const Change& c) { sent.push_back(c); });
    ApplyAutoEq(ops, editor.Live(), r);
    for (size_t b = 0; b < r.bands.size(); ++b) EXPECT_EQ(editor.Live().Bands(0)[b], r.bands[b]) << b;
    EXPECT_EQ(editor.Live().channels[0].bypass, 0);
    EXPECT_FALSE(sent.empty());
}

TEST(AutoEq, TheLimitsAndTheBandsSetByHandHold) {
    SceneState s = OpenChannel();
    s.channels[0].bypass = 0;
    const EqBand byHand{2.0f, 3.0f, 1000, 1};
    s.Bands(0)[5] = byHand;
    // A deep wide hole (more boost than allowed), a sharp cancellation, a broad peak.
    const ChannelOverlay o = OverlayOf({{100, 12.0, 0.7}, {6000, -10.0, 1.0}}, 10.0, 20000.0, 2500.0);
    AutoEqLimits l;
    l.bands = 10;
    l.maxBoostDb = 6.0;
    l.maxCutDb = 9.0;
    l.qMin = 0.7;
    l.qMax = 5.0;
    const AutoEqResult r = FitChannelEq(s, 0, o, l);
    ASSERT_EQ(r.outcome, AutoEqResult::Outcome::Fitted) << r.message;
    EXPECT_LT(r.errorAfterDb, r.errorBeforeDb);
    EXPECT_GT(r.dipPoints, 0);
    EXPECT_EQ(r.bands[5], byHand);
    EXPECT_LE(WorstEq(r.bands, 1.0), 6.0 + 1e-4);
    EXPECT_LE(WorstEq(r.bands, -1.0), 9.0 + 1e-4);
    for (int b : r.fitted) {
        const EqBand& band = r.bands[static_cast<size_t>(b)];
        EXPECT_NE(b, 5);
        EXPECT_TRUE(band.freq >= 20 && band.freq <= 10000) << band.freq;
        EXPECT_TRUE(band.q >= 0.7f - 1e-6f && band.q <= 5.0f + 1e-6f) << band.q;
        EXPECT_TRUE(std::isfinite(band.gain) && band.gain >= -9.0f && band.gain <= 6.0f) << band.gain;
        EXPECT_NEAR(band.gain * 10.0f, std::round(band.gain * 10.0f), 1e-3);
        EXPECT_NEAR(band.q * 10.0f, std::round(band.q * 10.0f), 1e-3);
    }
    // No fitted boost at the cancellation.
    std::vector<EqBand> fittedOnly;
    for (int b : r.fitted) fittedOnly.push_back(r.bands[static_cast<size_t>(b)]);
    dsp::ChannelFilters c;
    c.bands = fittedOnly;
    std::vector<double> lv(dsp::CURVE_POINTS);
    dsp::StandardResponseGrid().ChannelDb(c, false, lv.data());
    const std::vector<double>& f = dsp::StandardResponseGrid().Frequencies();
    for (size_t k = 0; k < f.size(); ++k)
        if (std::fabs(std::log2(f[k] / 2500.0)) < 0.01) {
            EXPECT_LE(lv[k], kAutoEqDipBoostDb + 1e-3) << f[k];
        }
}

TEST(AutoEq, BadInputIsRefusedAndCancelGivesNothing) {
    SceneState s = OpenChannel();
    const ChannelOverlay partial = OverlayOf({{200, 4.0, 2.0}}, 100.0, 10000.0);
    AutoEqResult r = FitChannelEq(s, 0, partial, AutoEqLimits{});
    EXPECT_EQ(r.outcome, AutoEqResult::Outcome::Refused);
    EXPECT_NE(r.message.find("covers 101 Hz to 98"), std::string::npos) << r.message;
    // Clipped to the crossovers' pass band, the same measurement is enough.
    s.channels[0].hp = {120, 1, 2, 0};
    r = FitChannelEq(s, 0, partial, AutoEqLimits{});
    EXPECT_EQ(r.outcome, AutoEqResult::Outcome::Fitted) << r.message;
    EXPECT_EQ(r.lowHz, 120.0);

    ChannelOverlay noTarget = partial;
    noTarget.builtinTarget.reset();
    EXPECT_EQ(FitChannelEq(s, 0, noTarget, AutoEqLimits{}).outcome, AutoEqResult::Outcome::Refused);
    AutoEqLimits bad;
    bad.maxBoostDb = std::nan("");
    EXPECT_EQ(FitChannelEq(s, 0, partial, bad).outcome, AutoEqResult::Outcome::Refused);
    bad = AutoEqLimits{};
    bad.bands = 32;
    EXPECT_EQ(FitChannelEq(s, 0, partial, bad).outcome, AutoEqResult::Outcome::Refused);

    // Already flat: nothing to improve.
    r = FitChannelEq(OpenChannel(), 0, OverlayOf({}), AutoEqLimits{});
    EXPECT_EQ(r.outcome, AutoEqResult::Outcome::NoImprovement);
    EXPECT_TRUE(r.bands.empty());

    std::atomic<bool> cancel{false};
    r = FitChannelEq(OpenChannel(), 0, OverlayOf({{200, 4.0, 2.0}, {3000, -3.0, 1.0}}), AutoEqLimits{}, &cancel,
                     [&](double f) {
                         if (f > 0.05) cancel = true;
                     });
    EXPECT_EQ(r.outcome, AutoEqResult::Outcome::Cancelled);
    EXPECT_TRUE(r.bands.empty());
}

}  // namespace
