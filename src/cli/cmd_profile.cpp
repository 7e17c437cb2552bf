// profile check and profile diff: profile files read without a unit, or one file compared
// with the connected unit.
#include <cstdio>
#include <memory>

#include "cli/cmd_model.h"
#include "core/profile_diff.h"

namespace dvdsp::cli {

namespace {

struct Loaded {
    core::ProfileKind kind = core::ProfileKind::Scene;
    std::unique_ptr<core::UnitModel> model = std::make_unique<core::UnitModel>();
    core::ProfileResult result;
};

Loaded Load(const std::string& path) {
    Loaded l;
    std::string text;
    std::string why;
    if (!core::ReadWholeFile(path, text, &why)) {
        l.result = {core::ProfileStatus::OpenError, why};
        return l;
    }
    l.kind = core::ProfileKindOf(path, text);
    l.result = l.kind == core::ProfileKind::Whole ? core::ParseWholeProfile(text, *l.model)
                                                  : core::ParseSceneProfile(text, l.model->current);
    return l;
}

int Check(const std::string& path) {
    Loaded l = Load(path);
    if (!l.result.ok()) {
        PrintRefusal(path, l.result);
        return kFileRefused;
    }
    std::printf("ok: %s profile\n", l.kind == core::ProfileKind::Whole ? "whole" : "scene");
    return kOk;
}

int Diff(const std::string& a, const std::string& b) {
    Loaded x = Load(a), y = Load(b);
    for (const auto& [path, l] : {std::pair{&a, &x}, std::pair{&b, &y}})
        if (!l->result.ok()) {
            PrintRefusal(*path, l->result);
            return kFileRefused;
        }
    const bool whole = x.kind == core::ProfileKind::Whole && y.kind == core::ProfileKind::Whole;
    const auto lines = whole ? core::DiffUnits(*x.model, *y.model)
                             : core::DiffScenes(x.model->current, y.model->current);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return kOk;
}

// The file against what the unit holds: its live settings, and for a whole profile its
// stored scenes and their names too.
int DiffWithUnit(Session& s, const std::string& path) {
    Loaded file = Load(path);
    if (!file.result.ok()) {
        PrintRefusal(path, file.result);
        return kFileRefused;
    }
    const bool whole = file.kind == core::ProfileKind::Whole;
    auto unit = std::make_unique<core::UnitModel>();
    int r = s.Open();
    if (r != kOk) return r;
    if (whole && (r = ReadStoredScenes(s, *unit)) != kOk) return r;
    if ((r = ReadOutModel(s, *unit)) != kOk) return r;
    const auto lines = whole ? core::DiffUnits(*file.model, *unit) : core::DiffScenes(file.model->current, unit->current);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (lines.empty()) std::printf("no difference: the unit holds %s\n", path.c_str());
    return kOk;
}

int CheckArgs(const Words& args) {
    const bool check = args.size() == 2 && args[0] == "check";
    const bool diff = (args.size() == 2 || args.size() == 3) && args[0] == "diff";
    return check || diff ? kOk : kUsage;
}

int Profile(Session& s, const Words& args) {
    if (CheckArgs(args) != kOk) return kUsage;
    if (args[0] == "check") return Check(args[1]);
    return args.size() == 2 ? DiffWithUnit(s, args[1]) : Diff(args[1], args[2]);
}

void RegisterProfileCommands() {
    Register({"profile", "check FILE | diff A [B]",
              "check: read and check a profile file without a unit; prints \"ok\" or why it\n"
              "was refused (exit 5). diff: the settings in which two files differ, or with\n"
              "one file, in which the file differs from the unit (a whole profile: its\n"
              "stored scenes too); one line each: where (CH<n> or unit), setting, value in\n"
              "A, value in B (the unit).",
              Profile, CheckArgs});
}

const Registrar registrar(RegisterProfileCommands);

}  // namespace

}  // namespace dvdsp::cli
