// profile check and profile diff: profile files read without a unit, or one file compared
// with the connected unit.
#include <cstdio>
#include <memory>

#include "cli/cmd_model.h"
#include <cjson/cJSON.h>

#include "core/profile_diff.h"
#include "platform/file_access.h"
#include "platform/instance_lock.h"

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

// What the unit holds when the running window holds it: the window's own backup into a
// folder of this run, read back.
int UnitThroughTheWindow(Session& s, bool whole, core::UnitModel& unit) {
    std::string folder, why;
    if (!platform::MakePrivateFolder(platform::InstanceLockFolder(), "diff-", &folder, &why)) {
        std::fprintf(stderr, "no folder for the unit's settings: %s\n", why.c_str());
        return kFileNotWritten;
    }
    const std::string path = folder + (whole ? "/unit.wpf" : "/unit.spf");
    cJSON* params = cJSON_CreateObject();
    cJSON_AddStringToObject(params, "path", path.c_str());
    cJSON_AddBoolToObject(params, "whole", whole);
    int code = kOk;
    cJSON* result = s.RemoteCall("profile-backup", params, code);
    const bool written = result != nullptr;
    cJSON_Delete(result);
    Loaded read = written ? Load(path) : Loaded{};
    platform::RemovePrivateFolder(folder);
    if (!written) return code;
    if (!read.result.ok()) {
        PrintRefusal(path, read.result);
        return kUnitError;
    }
    unit = *read.model;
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
    int r = s.Remote() ? UnitThroughTheWindow(s, whole, *unit) : s.Open();
    if (r != kOk) return r;
    if (!s.Remote()) {
        if (whole && (r = ReadStoredScenes(s, *unit)) != kOk) return r;
        if ((r = ReadOutModel(s, *unit)) != kOk) return r;
    }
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
