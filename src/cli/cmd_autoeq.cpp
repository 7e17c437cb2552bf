// autoeq: a channel's peaking bands fitted to a target from its measurement, on the unit's
// own band design; printed, sent as the window sets them, or written as filter text.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cmd_model.h"
#include "cli/numbers.h"
#include "core/auto_eq.h"
#include "core/filter_import.h"
#include "core/model_editor.h"
#include "core/outgoing.h"
#include "core/value_ops.h"
#include "platform/atomic_file.h"

namespace dvdsp::cli {

namespace {

struct Args {
    std::string measurement, calibration, target;
    int channel = 0;
    core::AutoEqLimits limits;
    int smoothing = 0;
    bool apply = false;
    std::string exportPath;
};

// F1-F2 in Hz.
bool ParseRange(const std::string& s, double& lo, double& hi) {
    const size_t dash = s.find('-');
    return dash != std::string::npos && ParseDouble(s.substr(0, dash), lo) && ParseDouble(s.substr(dash + 1), hi);
}

bool ParseArgs(const Words& words, Args& a) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool hasValue = i + 1 < words.size();
        long n = 0;
        double v = 0.0;
        if (w == "--measurement" && hasValue) {
            a.measurement = words[++i];
        } else if (w == "--calibration" && hasValue) {
            a.calibration = words[++i];
        } else if (w == "--target" && hasValue) {
            a.target = words[++i];
        } else if (w == "--channel" && hasValue) {
            if (!ParseInt(words[++i], n) || n < 0 || n >= core::kChannels) {
                std::fprintf(stderr, "--channel: 0-%d\n", core::kChannels - 1);
                return false;
            }
            a.channel = static_cast<int>(n);
        } else if (w == "--bands" && hasValue) {
            if (!ParseInt(words[++i], n) || n < 1 || n > core::kBandsPerChannel) {
                std::fprintf(stderr, "--bands: 1-%d\n", core::kBandsPerChannel);
                return false;
            }
            a.limits.bands = static_cast<int>(n);
        } else if ((w == "--max-boost" || w == "--max-cut") && hasValue) {
            if (!ParseDouble(words[++i], v) || !std::isfinite(v)) {
                std::fprintf(stderr, "%s: a number of dB\n", w.c_str());
                return false;
            }
            (w == "--max-boost" ? a.limits.maxBoostDb : a.limits.maxCutDb) = v;
        } else if (w == "--range" && hasValue) {
            if (!ParseRange(words[++i], a.limits.lowHz, a.limits.highHz)) {
                std::fprintf(stderr, "--range: F1-F2 in Hz, as 20-10000\n");
                return false;
            }
        } else if (w == "--q-range" && hasValue) {
            if (!ParseRange(words[++i], a.limits.qMin, a.limits.qMax)) {
                std::fprintf(stderr, "--q-range: Q1-Q2, as 0.5-9\n");
                return false;
            }
        } else if (w == "--smooth" && hasValue) {
            if (!core::ParseSmoothing(words[++i], a.smoothing)) {
                std::fprintf(stderr, "--smooth: none, 1/3, 1/6, 1/12 or 1/24\n");
                return false;
            }
        } else if (w == "--replace") {
            a.limits.keepSetBands = false;
        } else if (w == "--apply") {
            a.apply = true;
        } else if (w == "--export" && hasValue) {
            a.exportPath = words[++i];
        } else {
            std::fprintf(stderr, "unexpected argument '%s'\n", w.c_str());
            return false;
        }
    }
    if (a.measurement.empty() || a.target.empty()) {
        std::fprintf(stderr, "autoeq: --measurement FILE and --target FILE are needed\n");
        return false;
    }
    if (a.apply && !a.exportPath.empty()) {
        std::fprintf(stderr, "--apply and --export: choose one\n");
        return false;
    }
    if (const std::string why = core::AutoEqLimitsProblem(a.limits); !why.empty()) {
        std::fprintf(stderr, "autoeq: %s\n", why.c_str());
        return false;
    }
    return true;
}

int CheckArgs(const Words& words) {
    Args a;
    return ParseArgs(words, a) ? kOk : kUsage;
}

bool ReadCurve(const char* option, const std::string& path, std::optional<core::MeasuredCurve>& into) {
    if (path.empty()) return true;
    const core::CurveRead r = core::ReadCurveFile(path);
    if (!r.ok) {
        std::fprintf(stderr, "%s %s: %s\n", option, path.c_str(), r.Message().c_str());
        return false;
    }
    into = r.curve;
    return true;
}

int AutoEq(Session& s, const Words& words) {
    Args a;
    if (!ParseArgs(words, a)) return kUsage;
    core::ChannelOverlay overlay;
    if (!ReadCurve("--measurement", a.measurement, overlay.measurement) ||
        !ReadCurve("--calibration", a.calibration, overlay.calibration) ||
        !ReadCurve("--target", a.target, overlay.targetFile))
        return kFileRefused;
    overlay.smoothing = a.smoothing;

    core::UnitModel model;
    if (const int r = ReadOutModel(s, model); r != kOk) return r;
    const core::AutoEqResult r = core::FitChannelEq(model.current, a.channel, overlay, a.limits);
    if (r.outcome == core::AutoEqResult::Outcome::Refused) {
        std::fprintf(stderr, "autoeq: %s\n", r.message.c_str());
        return kFileRefused;
    }
    if (r.outcome != core::AutoEqResult::Outcome::Fitted) {
        std::printf("%s\n", r.message.c_str());
        return kOk;
    }
    std::printf("%s\n", core::AutoEqSummary(r).c_str());
    if (a.apply) {
        core::ModelEditor editor(model);
        core::ValueOps ops(editor, [&](const core::Change& change) {
            for (link::protocol::Frame& f : core::FramesOf(change, editor.Live(), s.Device().Profile()))
                s.Device().Send(std::move(f), true);
        });
        core::ApplyAutoEq(ops, editor.Live(), r);
        s.Sink().Take();
    } else if (!a.exportPath.empty()) {
        const std::string text = core::WriteFilterText(core::WithAutoEq(model.current, r), a.channel);
        std::string error;
        if (!platform::WriteFileAtomically(a.exportPath, text, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kFileNotWritten;
        }
    }
    return kOk;
}

void RegisterAutoEq() {
    Register({"autoeq",
              "--measurement FILE --target FILE [--channel N] [--bands N] [--max-boost DB] [--max-cut DB] "
              "[--range F1-F2] [--q-range Q1-Q2] [--calibration FILE] [--smooth 1/N] [--replace] "
              "[--apply | --export FILE]",
              "fits N peaking bands (default 10) of channel N (default 0) so that its measurement\n"
              "with the channel's crossovers and EQ comes closest to the target over the range\n"
              "(default 20-10000 Hz, within the crossovers), the level offset removed; prints the\n"
              "bands and the error before and after in dB RMS. Limits: the channel's EQ boosts at\n"
              "most --max-boost (default 6 dB) and cuts at most --max-cut (18 dB) anywhere, Q within\n"
              "--q-range (0.5-9); bands already set stay unless --replace; no boost fills a\n"
              "cancellation (a dip of more than 6 dB below the measurement's 1/3-octave smoothing).\n"
              "--apply sends the bands as the window sets them, --export writes them as filter\n"
              "text. A measurement or target that does not cover the range is refused (exit 5).",
              AutoEq, CheckArgs});
}

const Registrar registrar(RegisterAutoEq);

}  // namespace

}  // namespace dvdsp::cli
