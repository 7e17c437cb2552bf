// backup and restore: the unit's settings to a profile file and back.

#include <cjson/cJSON.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/cmd_model.h"
#include "core/model_items.h"
#include "core/outgoing.h"
#include "core/transfer.h"
#include "platform/paths.h"

namespace dvdsp::cli {

namespace {

// [--whole] FILE
bool ParseBackupArgs(const Words& args, bool& whole, std::string& path) {
    whole = false;
    path.clear();
    for (const std::string& a : args) {
        if (a == "--whole") whole = true;
        else if (path.empty()) path = a;
        else return false;
    }
    return !path.empty();
}

int CheckBackup(const Words& args) {
    bool whole;
    std::string path;
    return ParseBackupArgs(args, whole, path) ? kOk : kUsage;
}

// [--changes-only] FILE
bool ParseRestoreArgs(const Words& args, bool& changesOnly, std::string& path) {
    changesOnly = false;
    path.clear();
    for (const std::string& a : args) {
        if (a == "--changes-only") changesOnly = true;
        else if (path.empty()) path = a;
        else return false;
    }
    return !path.empty();
}

int CheckRestore(const Words& args) {
    bool changesOnly;
    std::string path;
    return ParseRestoreArgs(args, changesOnly, path) ? kOk : kUsage;
}

// The values of the live settings that differ and that a frame carries.
size_t ValuesThatDiffer(const core::SceneState& from, const core::SceneState& to) {
    size_t n = 0;
    for (const core::ItemChange& c : core::SceneDifferences(0, from, to))
        if (core::ChangeOf(c.key).what != core::What::None) ++n;
    return n;
}

// Sends only what differs between the unit (`unit`, read out, with its stored scenes for a
// whole profile) and `target` (the file over the unit): the stored scenes that differ,
// whole, then the live settings' values one by one.
int RestoreChanges(Session& s, const std::string& path, const core::UnitModel& unit,
                   const core::UnitModel& target, bool whole) {
    std::vector<int> scenes;
    if (whole)
        for (int n = 1; n <= core::kStoredScenes; ++n) {
            const size_t k = static_cast<size_t>(n - 1);
            if (unit.names[k] != target.names[k] || !core::SceneDifferences(n, unit.scenes[k], target.scenes[k]).empty())
                scenes.push_back(n);
        }
    const std::vector<core::Change> changes = core::ChangesBetween(unit.current, target.current);
    const size_t values = ValuesThatDiffer(unit.current, target.current);
    std::string why;
    bool written = scenes.empty() || core::SetStoredScenesToMCU(s.Device(), target, scenes, nullptr, &why);
    written = written && core::SendChangesToMCU(s.Device(), target, changes, nullptr, &why);
    s.Sink().Take();
    if (!written) {
        s.KeepState();
        std::fprintf(stderr, "%s was not written to the unit completely\n", path.c_str());
        return TransferFailed("restore", why);
    }
    if (int kept = s.KeepState(); kept != kOk) return kept;
    std::string stored;
    for (int n : scenes) stored += (stored.empty() ? "" : ",") + std::to_string(n);
    std::printf("%zu values sent to the unit", values);
    if (whole) std::printf(", %zu stored scenes written%s%s", scenes.size(), stored.empty() ? "" : ": ", stored.c_str());
    std::printf(" (%s)\n", path.c_str());
    return kOk;
}

// Backup and restore through the control interface of the program that holds the unit:
// the profile menu's own jobs on the path made absolute (the program has another folder).
cJSON* RemoteProfile(Session& s, const char* method, const std::string& path, const bool* whole, int& code) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(platform::PathFromUtf8(path), ec);
    cJSON* params = cJSON_CreateObject();
    cJSON_AddStringToObject(params, "path", ec ? path.c_str() : platform::Utf8FromPath(full).c_str());
    if (whole) cJSON_AddBoolToObject(params, "whole", *whole);
    return s.RemoteCall(method, params, code);
}

int Backup(Session& s, const Words& args) {
    bool whole = false;
    std::string path;
    if (!ParseBackupArgs(args, whole, path)) return kUsage;
    if (s.Remote()) {
        int code = kOk;
        cJSON* result = RemoteProfile(s, "profile-backup", path, &whole, code);
        if (!result) return code;
        cJSON_Delete(result);
        std::printf("%s profile of the unit written to %s\n", whole ? "whole" : "scene", path.c_str());
        return kOk;
    }
    auto model = std::make_unique<core::UnitModel>();
    int r = s.Open();
    if (r != kOk) return r;
    if (whole && (r = ReadStoredScenes(s, *model)) != kOk) return r;
    r = ReadOutModel(s, *model);
    if (r != kOk) return r;
    const core::ProfileResult w = whole ? core::WriteWholeProfile(path, *model)
                                        : core::WriteSceneProfile(path, model->current);
    if (!w.ok()) {
        std::fprintf(stderr, "%s: not written: %s%s%s\n", path.c_str(), ProfileMessage(w, true).c_str(),
                     w.detail.empty() ? "" : ": ", w.detail.c_str());
        return kFileNotWritten;
    }
    std::printf("%s profile of the unit written to %s\n", whole ? "whole" : "scene", path.c_str());
    return kOk;
}

int Restore(Session& s, const Words& args) {
    bool changesOnly = false;
    std::string path;
    if (!ParseRestoreArgs(args, changesOnly, path)) return kUsage;
    std::string text;
    std::string unread;
    if (!core::ReadWholeFile(path, text, &unread)) {
        PrintRefusal(path, {core::ProfileStatus::OpenError, unread});
        return kFileRefused;
    }
    // Check the file before the unit is touched, on a model of defaults.
    const core::ProfileKind kind = core::ProfileKindOf(path, text);
    auto probe = std::make_unique<core::UnitModel>();
    core::ProfileResult check = kind == core::ProfileKind::Whole
                                    ? core::ParseWholeProfile(text, *probe)
                                    : core::ParseSceneProfile(text, probe->current);
    if (!check.ok()) {
        PrintRefusal(path, check);
        return kFileRefused;
    }
    if (s.Remote() && changesOnly) {
        std::fprintf(stderr, "restore --changes-only needs the unit itself: it is held by the running dvdsp window "
                             "(load the profile there, or close it)\n");
        return kLocked;
    }
    if (s.Remote()) {
        int code = kOk;
        cJSON* result = RemoteProfile(s, "profile-restore", path, nullptr, code);
        if (!result) return code;
        cJSON_Delete(result);
        std::printf("%s written to the unit\n", path.c_str());
        return kOk;
    }
    // What the file does not hold (current source, and so on) is the unit's own.
    auto model = std::make_unique<core::UnitModel>();
    const bool whole = kind == core::ProfileKind::Whole;
    int r = s.Open();
    if (r != kOk) return r;
    if (changesOnly && whole && (r = ReadStoredScenes(s, *model)) != kOk) return r;
    if ((r = ReadOutModel(s, *model)) != kOk) return r;
    if (changesOnly) {
        auto unit = std::make_unique<core::UnitModel>(*model);
        if (whole) core::ParseWholeProfile(text, *model);
        else core::ParseSceneProfile(text, model->current);
        return RestoreChanges(s, path, *unit, *model, whole);
    }
    if (whole) core::ParseWholeProfile(text, *model);
    else core::ParseSceneProfile(text, model->current);

    const bool terminal = platform::IsTerminal(stderr);
    const auto progress = [terminal](int done, int total) {
        if (terminal && (done % 16 == 0 || done == total))
            std::fprintf(stderr, "\rrestoring: %d of %d commands", done, total);
    };
    std::string why;
    const bool written = whole ? core::SetReadWholeProfileToMCU(s.Device(), *model, progress, &why)
                             : core::SetReadCurProfileToMCU(s.Device(), model->current, progress, &why);
    if (terminal) std::fprintf(stderr, "\n");
    s.Sink().Take();
    if (!written) {
        // What did reach the unit is kept, as a unit keeps it.
        s.KeepState();
        std::fprintf(stderr, "%s was not written to the unit completely\n", path.c_str());
        return TransferFailed("restore", why);
    }
    if (int kept = s.KeepState(); kept != kOk) return kept;
    std::printf("%s written to the unit\n", path.c_str());
    return kOk;
}

void RegisterBackupCommands() {
    Register({"backup", "[--whole] FILE",
              "Read the unit's settings and write them as a scene profile (.spf); with --whole\n"
              "read every stored scene too and write a whole configuration profile (.wpf).",
              Backup, CheckBackup});
    Register({"restore", "[--changes-only] FILE.spf|FILE.wpf",
              "Check a profile file, then write it to the unit (a .wpf also writes the ten\n"
              "stored scenes and their names). A refused file exits with 5 and says why.\n"
              "--changes-only: read the unit first and send only the values that differ (a\n"
              ".wpf: and the stored scenes that differ); prints how many values were sent.",
              Restore, CheckRestore});
}

const Registrar registrar(RegisterBackupCommands);

}  // namespace

}  // namespace dvdsp::cli
