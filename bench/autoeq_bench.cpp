// The automatic EQ of a channel: the time of a 10-band and a 31-band fit on the 512-point
// grid, and before that a table of its quality: the RMS error (20 Hz to 10 kHz, level
// offset removed, against the raw measurement) of the fit, of a careful least-squares
// reference (several starts, more iterations, unrounded values, the same limits) and, for
// the published headphone measurement in bench/data, of that generator's own 10-filter
// result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/auto_eq.h"
#include "dsp/peq_fit.h"
#include "dsp/phase_response.h"

namespace {

using namespace dvdsp;
using namespace dvdsp::core;

// A car door or a kick panel as measured: a rising bass with two cabin modes, a dip
// between the driver and the glass, a cancellation, a treble peak and a small ripple.
MeasuredCurve CarMeasurement(int variant) {
    MeasuredCurve m;
    for (double f = 10.0; f <= 22000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
        const double o = std::log2(f / 1000.0);
        auto bump = [&](double hz, double db, double octaves) {
            const double x = std::log2(f / hz) / octaves;
            return db * std::exp(-x * x);
        };
        double db = 85.0 + 6.0 / (1.0 + std::pow(f / (70.0 + 20 * variant), 2.0)) - 1.5 * o;
        db += bump(48.0 + 7 * variant, 7.0, 0.15) + bump(95.0 + 11 * variant, -6.0, 0.2);
        db += bump(330.0 + 40 * variant, -5.0, 0.5) + bump(1200.0, 3.0, 0.3) + bump(2100.0 + 200 * variant, -14.0, 0.02);
        db += bump(3500.0 - 300 * variant, 6.0, 0.25) + bump(7500.0, -4.0, 0.4);
        db += 0.6 * std::sin(37.0 * o + variant) + 0.4 * std::sin(91.0 * o);
        m.frequencies.push_back(f);
        m.levels.push_back(db);
    }
    return m;
}

// The vendored headphone measurement: raw, target and the generator's EQ response.
struct Published {
    MeasuredCurve raw, target, eq;
    bool ok = false;
};

Published ReadPublished(const std::string& path) {
    Published p;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == 'f') continue;
        double f = 0, raw = 0, target = 0, eq = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &f, &raw, &target, &eq) != 4) continue;
        p.raw.frequencies.push_back(f);
        p.raw.levels.push_back(raw);
        p.target.frequencies.push_back(f);
        p.target.levels.push_back(target);
        p.eq.frequencies.push_back(f);
        p.eq.levels.push_back(eq);
    }
    p.ok = p.raw.frequencies.size() > 10;
    return p;
}

SceneState OpenChannel() {
    SceneState s;
    s.channels[0].hp = {20, 1, 0, 1};
    s.channels[0].lp = {20000, 1, 0, 1};
    return s;
}

ChannelOverlay CarOverlay(int variant) {
    ChannelOverlay o;
    o.measurement = CarMeasurement(variant);
    o.builtinTarget = BuiltinTarget{6.0, 80.0, -0.5, 1000.0};
    return o;
}

AutoEqLimits Limits(int bands) {
    AutoEqLimits l;
    l.bands = bands;
    return l;
}

// The error over every point of the range (cancellations too), of `bands` added.
double RangeRms(const AutoEqWork& w, const std::vector<dsp::PeqBand>& bands) {
    dsp::PeqProblem all = w.problem;
    for (size_t k = 0; k < all.fit.size(); ++k) all.fit[k] = all.fit[k] || all.noBoost[k];
    return dsp::PeqRmsDb(all, bands);
}

std::vector<dsp::PeqBand> Fitted(const AutoEqResult& r) {
    std::vector<dsp::PeqBand> out;
    for (int b : r.fitted) {
        const EqBand& e = r.bands[static_cast<size_t>(b)];
        out.push_back({static_cast<double>(e.freq), static_cast<double>(e.gain), static_cast<double>(e.q)});
    }
    return out;
}

double Reference(const AutoEqWork& w, int bands) {
    dsp::PeqProblem p = w.problem;
    p.bands = bands;
    p.freqStep = p.gainStep = p.qStep = 0.0;
    p.iterations = 300;
    p.restarts = 12;
    const dsp::PeqResult r = dsp::FitPeakingBands(p);
    return r.ok ? RangeRms(w, r.bands) : NAN;
}

void QualityRow(const char* name, const SceneState& s, const ChannelOverlay& o, const MeasuredCurve* generatorEq) {
    AutoEqWork w;
    if (const std::string why = AutoEqProblem(s, 0, o, Limits(10), w); !why.empty()) {
        std::printf("%-22s refused: %s\n", name, why.c_str());
        return;
    }
    const AutoEqResult r10 = FitChannelEq(s, 0, o, Limits(10));
    const AutoEqResult r31 = FitChannelEq(s, 0, o, Limits(31));
    double generator = NAN;
    if (generatorEq) {
        std::vector<double> e;
        const std::vector<double>& grid = dsp::StandardPhaseGrid().Frequencies();
        for (size_t k = 0; k < grid.size(); ++k)
            if (w.problem.fit[k] || w.problem.noBoost[k]) e.push_back(w.problem.error[k] + LevelAt(*generatorEq, grid[k]));
        double mean = 0, ss = 0;
        for (double v : e) mean += v / static_cast<double>(e.size());
        for (double v : e) ss += (v - mean) * (v - mean);
        generator = std::sqrt(ss / static_cast<double>(e.size()));
    }
    std::printf("%-22s %7.2f %9.2f %9.2f %9.2f %9.2f %10.2f\n", name, RangeRms(w, {}), RangeRms(w, Fitted(r10)),
                Reference(w, 10), RangeRms(w, Fitted(r31)), Reference(w, 31), generator);
}

void PrintQuality() {
    std::printf("RMS error in dB, 20 Hz-10 kHz, level offset removed (default limits: +6 dB boost, 18 dB cut, Q 0.5-9)\n");
    std::printf("%-22s %7s %9s %9s %9s %9s %10s\n", "measurement", "before", "fit 10", "ref 10", "fit 31", "ref 31",
                "generator");
    for (int v = 0; v < 3; ++v) {
        const std::string name = "synthetic car " + std::to_string(v + 1);
        QualityRow(name.c_str(), OpenChannel(), CarOverlay(v), nullptr);
    }
    const Published p = ReadPublished(std::string(DVDSP_BENCH_DATA) + "/akg_k701.csv");
    if (p.ok) {
        ChannelOverlay o;
        o.measurement = p.raw;
        o.targetFile = p.target;
        QualityRow("AKG K701 (published)", OpenChannel(), o, &p.eq);
    } else {
        std::printf("bench/data/akg_k701.csv not found\n");
    }
    std::fflush(stdout);
}

void BM_AutoEq(benchmark::State& state) {
    const SceneState s = OpenChannel();
    const ChannelOverlay o = CarOverlay(static_cast<int>(state.range(1)));
    const AutoEqLimits l = Limits(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AutoEqResult r = FitChannelEq(s, 0, o, l);
        benchmark::DoNotOptimize(r.bands.data());
    }
}
BENCHMARK(BM_AutoEq)->Args({10, 0})->Args({10, 1})->Args({31, 0})->Args({31, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    PrintQuality();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
