#include "core/auto_eq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/limits.h"
#include "core/curve_store.h"
#include "core/part_helpers.h"
#include "core/value_ops.h"
#include "dsp/peq_fit.h"
#include "dsp/phase_response.h"
#include "dsp/response_grid.h"

namespace dvdsp::core {

namespace {

// The narrowest range fitted over.
constexpr double kNarrowestRatio = 1.2599210498948732;  // a third of an octave
// An error counts as improved when it falls by at least this.
constexpr double kLeastImprovementDb = 0.01;

std::string Hz(double f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f Hz", f);
    return b;
}

std::string Db(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f dB", v);
    return b;
}

AutoEqResult Refused(int ch, std::string why) {
    AutoEqResult r;
    r.channel = ch;
    r.outcome = AutoEqResult::Outcome::Refused;
    r.message = std::move(why);
    return r;
}

bool HasTarget(const ChannelOverlay& o) { return o.targetFile.has_value() || o.builtinTarget.has_value(); }

// Which bands of ch the fit may set: all when the channel's EQ is bypassed (its raised
// bands are flat as heard and are zeroed when a band is set) or when set bands are not kept.
std::vector<int> FreeBands(const SceneState& s, int ch, bool keepSet) {
    const ChannelSettings& c = s.channels[Z(ch)];
    const int size = std::clamp<int>(c.eqSize, 0, kBandsPerChannel);
    std::vector<int> free;
    for (int b = 0; b < size; ++b) {
        const EqBand& band = s.Bands(ch)[b];
        const bool set = band.enable && ValueOps::Raised(band.gain) && !c.bypass;
        if (!keepSet || !set) free.push_back(b);
    }
    return free;
}

}  // namespace

std::string AutoEqLimitsProblem(const AutoEqLimits& l) {
    using namespace limits;
    const double values[] = {l.lowHz, l.highHz, l.maxBoostDb, l.maxCutDb, l.qMin, l.qMax, l.dipDb};
    for (double v : values)
        if (!std::isfinite(v)) return "a limit is not a number";
    if (l.bands < 1 || l.bands > kBandsPerChannel) return "the bands are 1 to " + std::to_string(kBandsPerChannel);
    if (!(l.lowHz >= kBandFreq.min && l.highHz <= kBandFreq.max && l.lowHz < l.highHz))
        return "the range is within 20-20000 Hz, low below high";
    if (l.maxBoostDb < 0.0 || l.maxBoostDb > kBandGain.max) return "the maximum boost is 0 to 12 dB";
    if (l.maxCutDb < 0.0 || l.maxCutDb > -kBandGain.min) return "the maximum cut is 0 to 18 dB";
    if (!(l.qMin >= kBandQ.min && l.qMax <= kBandQ.max && l.qMin <= l.qMax)) return "the Q range is within 0.5-9, low not above high";
    if (l.dipDb <= 0.0) return "the dip depth is above 0 dB";
    return {};
}

double AutoEqErrorDb(const SceneState& s, int ch, const ChannelOverlay& overlay, double lowHz, double highHz) {
    const OverlayTraces t = ComputeOverlayTraces(s, ch, &overlay);
    const std::vector<double>& grid = dsp::StandardPhaseGrid().Frequencies();
    if (t.predicted.size() != grid.size() || t.target.size() != grid.size()) return std::nan("");
    std::vector<double> e;
    for (size_t k = 0; k < grid.size(); ++k)
        if (grid[k] >= lowHz && grid[k] <= highHz) e.push_back(t.predicted[k] - t.target[k]);
    if (e.empty()) return std::nan("");
    double mean = 0.0;
    for (double v : e) mean += v;
    mean /= static_cast<double>(e.size());
    double ss = 0.0;
    for (double v : e) ss += (v - mean) * (v - mean);
    return std::sqrt(ss / static_cast<double>(e.size()));  // NaN when any point had none
}

SceneState WithAutoEq(const SceneState& s, const AutoEqResult& r) {
    SceneState out = s;
    if (!ChannelOk(r.channel) || r.bands.empty()) return out;
    const int size = std::clamp<int>(s.channels[Z(r.channel)].eqSize, 0, kBandsPerChannel);
    bool raised = false;
    for (int b = 0; b < size && Z(b) < r.bands.size(); ++b) {
        out.Bands(r.channel)[b] = r.bands[Z(b)];
        raised = raised || (r.bands[Z(b)].enable && ValueOps::Raised(r.bands[Z(b)].gain));
    }
    if (raised) out.channels[Z(r.channel)].bypass = 0;
    return out;
}

std::string AutoEqProblem(const SceneState& s, int ch, const ChannelOverlay& overlay, const AutoEqLimits& limits,
                          AutoEqWork& w) {
    dsp::PeqProblem& p = w.problem;
    if (!ChannelOk(ch)) return "no such channel";
    if (std::string why = AutoEqLimitsProblem(limits); !why.empty()) return why;
    if (!overlay.measurement) return "the channel has no measurement";
    if (!HasTarget(overlay)) return "the channel has no target";

    // The range, clipped to the crossovers' pass band.
    const dsp::ChannelFilters filters = ChannelFiltersOf(s, ch);
    double lo = limits.lowHz, hi = limits.highHz;
    if (!filters.highPass.IsOff()) lo = std::max(lo, static_cast<double>(filters.highPass.frequency));
    if (!filters.lowPass.IsOff()) hi = std::min(hi, static_cast<double>(filters.lowPass.frequency));
    if (!(hi >= lo * kNarrowestRatio))
        return "the range " + Hz(limits.lowHz) + " to " + Hz(limits.highHz) +
                               " leaves less than a third of an octave inside the crossovers";

    const std::vector<int> free = FreeBands(s, ch, limits.keepSetBands);
    if (free.empty() || limits.bands > static_cast<int>(free.size()))
        return std::to_string(limits.bands) + " bands asked for, " + std::to_string(free.size()) +
                               " of the channel's bands are free (the others are set and kept)";

    // The prediction without the bands the fit sets.
    SceneState base = s;
    for (int b : free) base.Bands(ch)[b].gain = 0.0f;
    const OverlayTraces t = ComputeOverlayTraces(base, ch, &overlay);
    const std::vector<double>& grid = dsp::StandardPhaseGrid().Frequencies();
    const size_t n = grid.size();
    if (t.measured.size() != n || t.target.size() != n || t.predicted.size() != n || n != Z(dsp::CURVE_POINTS))
        return "the measurement or the target is empty";
    std::vector<size_t> range;
    for (size_t k = 0; k < n; ++k)
        if (grid[k] >= lo && grid[k] <= hi) range.push_back(k);
    const MeasuredCurve m = PreparedMeasurement(overlay);
    for (size_t k : range) {
        if (!std::isfinite(t.measured[k]) || !std::isfinite(t.predicted[k])) {
            return "the measurement covers " + Hz(m.frequencies.front()) + " to " + Hz(m.frequencies.back()) +
                                   ", not the range " + Hz(lo) + " to " + Hz(hi);
        }
        if (!std::isfinite(t.target[k])) {
            std::string covers = "the target does not cover the range " + Hz(lo) + " to " + Hz(hi);
            if (overlay.targetFile && !overlay.targetFile->frequencies.empty())
                covers += " (it covers " + Hz(overlay.targetFile->frequencies.front()) + " to " +
                          Hz(overlay.targetFile->frequencies.back()) + ")";
            return covers;
        }
    }
    if (range.size() < 2) return "the range holds too few points of the grid";

    p.error.assign(n, 0.0);
    p.fit.assign(n, 0);
    p.keptEq.assign(n, 0.0);
    p.limited.assign(n, 0);
    p.noBoost.assign(n, 0);
    for (size_t k : range) p.error[k] = t.predicted[k] - t.target[k];

    // The cancellations: the measurement against its 1/3-octave smoothing, over the range.
    std::vector<double> rf, rl;
    for (size_t k : range) {
        rf.push_back(grid[k]);
        rl.push_back(t.measured[k]);
    }
    const std::vector<double> smooth = SmoothLevels(rf, rl, 3);
    int dips = 0;
    for (size_t i = 0; i < range.size(); ++i) {
        const bool dip = rl[i] < smooth[i] - limits.dipDb;
        p.noBoost[range[i]] = dip ? 1 : 0;
        p.fit[range[i]] = dip ? 0 : 1;
        dips += dip ? 1 : 0;
    }

    // The EQ that stays, and where its limits hold (the bands' own range).
    dsp::ChannelFilters kept;
    if (!s.channels[Z(ch)].bypass)
        for (int b = 0; b < std::clamp<int>(s.channels[Z(ch)].eqSize, 0, kBandsPerChannel); ++b)
            if (std::find(free.begin(), free.end(), b) == free.end()) kept.bands.push_back(s.Bands(ch)[b]);
    std::vector<dsp::PowerSection> sections;
    dsp::AppendBandSections(kept.bands, false, sections);
    std::vector<double> keptPower(n);
    dsp::StandardResponseGrid().BandsPower(sections.data(), sections.size(), keptPower.data());
    double keptHigh = -1e9, keptLow = 1e9;
    for (size_t k = 0; k < n; ++k) {
        p.keptEq[k] = 10.0 * std::log10(keptPower[k]);
        p.limited[k] = grid[k] >= limits::kBandFreq.min && grid[k] <= limits::kBandFreq.max;
        if (p.limited[k]) {
            keptHigh = std::max(keptHigh, p.keptEq[k]);
            keptLow = std::min(keptLow, p.keptEq[k]);
        }
    }
    if (keptHigh > limits.maxBoostDb + 1e-6)
        return "the bands kept already boost " + Db(keptHigh) + ", above the limit of " + Db(limits.maxBoostDb);
    if (keptLow < -limits.maxCutDb - 1e-6)
        return "the bands kept already cut " + Db(-keptLow) + ", beyond the limit of " + Db(limits.maxCutDb);

    p.bands = limits.bands;
    p.freqMin = std::ceil(lo);
    p.freqMax = std::floor(hi);
    p.gainMin = std::max(limits::kBandGain.min, -limits.maxCutDb);
    p.gainMax = std::min(limits::kBandGain.max, limits.maxBoostDb);
    p.qMin = limits.qMin;
    p.qMax = limits.qMax;
    p.maxBoostDb = limits.maxBoostDb;
    p.maxCutDb = limits.maxCutDb;
    p.noBoostDb = kAutoEqDipBoostDb;
    p.freqStep = limits::kBandFreq.step;
    p.gainStep = limits::kBandGain.step;
    p.qStep = 0.1;  // what the unit takes: tenths (the wire's Q)
    w.free = free;
    w.lowHz = lo;
    w.highHz = hi;
    w.dipPoints = dips;
    return {};
}

AutoEqResult FitChannelEq(const SceneState& s, int ch, const ChannelOverlay& overlay, const AutoEqLimits& limits,
                          const std::atomic<bool>* cancel, const std::function<void(double)>& progress) {
    AutoEqWork w;
    if (std::string why = AutoEqProblem(s, ch, overlay, limits, w); !why.empty()) return Refused(ch, why);
    dsp::PeqProblem& p = w.problem;
    const std::vector<int>& free = w.free;
    const double lo = w.lowHz, hi = w.highHz;
    const int dips = w.dipPoints;
    p.cancel = cancel;
    if (progress) p.progress = [&](double f) { progress(0.98 * f); };

    AutoEqResult r;
    r.channel = ch;
    r.lowHz = lo;
    r.highHz = hi;
    r.dipPoints = dips;
    r.errorBeforeDb = AutoEqErrorDb(s, ch, overlay, lo, hi);
    const dsp::PeqResult fit = dsp::FitPeakingBands(p);
    if (fit.cancelled || (cancel && cancel->load())) {
        r.outcome = AutoEqResult::Outcome::Cancelled;
        r.message = "cancelled";
        return r;
    }
    if (!fit.ok || !std::isfinite(r.errorBeforeDb)) {
        r.outcome = AutoEqResult::Outcome::Refused;
        r.message = "the fit found no bands within the limits";
        return r;
    }

    // The bands into the free slots by rising frequency; free slots left over are flat.
    const int size = std::clamp<int>(s.channels[Z(ch)].eqSize, 0, kBandsPerChannel);
    r.bands.assign(s.Bands(ch), s.Bands(ch) + size);
    for (size_t i = 0; i < free.size(); ++i) {
        EqBand& b = r.bands[Z(free[i])];
        if (i < fit.bands.size()) {
            const dsp::PeqBand& f = fit.bands[i];
            b.freq = static_cast<int32_t>(limits::kBandFreq.Clamp(std::round(f.freq)));
            b.gain = static_cast<float>(limits::kBandGain.Clamp(std::round(f.gainDb * 10.0) / 10.0));
            b.q = static_cast<float>(limits::kBandQ.Clamp(std::round(f.q * 10.0) / 10.0));
            b.enable = 1;
            r.fitted.push_back(free[i]);
        } else if (ValueOps::Raised(b.gain) || s.channels[Z(ch)].bypass) {
            b.gain = 0.0f;
        }
    }
    r.errorAfterDb = AutoEqErrorDb(WithAutoEq(s, r), ch, overlay, lo, hi);
    r.offsetDb = fit.offsetDb;
    if (progress) progress(1.0);
    if (!std::isfinite(r.errorAfterDb) || r.errorAfterDb > r.errorBeforeDb - kLeastImprovementDb || r.fitted.empty()) {
        r.outcome = AutoEqResult::Outcome::NoImprovement;
        r.message = "the fit cannot improve the error (" + Db(r.errorBeforeDb) + " RMS); nothing changes";
        r.bands.clear();
        r.fitted.clear();
        return r;
    }
    r.outcome = AutoEqResult::Outcome::Fitted;
    return r;
}

void ApplyAutoEq(ValueOps& ops, const SceneState& s, const AutoEqResult& r) {
    if (r.outcome != AutoEqResult::Outcome::Fitted || !ChannelOk(r.channel)) return;
    const int ch = r.channel;
    const int size = std::min<int>(std::clamp<int>(s.channels[Z(ch)].eqSize, 0, kBandsPerChannel),
                                   static_cast<int>(r.bands.size()));
    auto fitted = [&](int b) { return std::find(r.fitted.begin(), r.fitted.end(), b) != r.fitted.end(); };
    for (int b = 0; b < size; ++b) {
        const EqBand& now = r.bands[Z(b)];
        if (!fitted(b) && !(now == s.Bands(ch)[b])) ops.SetBand(ch, b, now.freq, now.q, now.gain);
    }
    for (int b : r.fitted) {
        if (b < 0 || b >= size) continue;
        const EqBand& now = r.bands[Z(b)];
        ops.SetBand(ch, b, now.freq, now.q, now.gain);
    }
}

std::string AutoEqSummary(const AutoEqResult& r) {
    std::string out;
    char line[160];
    for (int b : r.fitted) {
        const EqBand& band = r.bands[Z(b)];
        std::snprintf(line, sizeof line, "band %2d: %5d Hz  %+5.1f dB  Q %.1f\n", b + 1, band.freq,
                      static_cast<double>(band.gain), static_cast<double>(band.q));
        out += line;
    }
    std::snprintf(line, sizeof line, "error %.0f-%.0f Hz: %.2f dB RMS before, %.2f dB RMS after", r.lowHz, r.highHz,
                  r.errorBeforeDb, r.errorAfterDb);
    out += line;
    if (r.dipPoints > 0) {
        std::snprintf(line, sizeof line, " (%d points of cancellations left unfilled)", r.dipPoints);
        out += line;
    }
    return out;
}

}  // namespace dvdsp::core
