// The control interface's scene and profile methods: each starts the controller's own job
// (the scene window's load and save, the profile menu's backup and restore, without their
// dialogs) and is answered when the job has ended.
#include <QDir>
#include <QJsonObject>
#include <QMetaObject>

#include "core/equalizer_manager.h"
#include "core/unit_model.h"
#include "ui/remote/control_server.h"

namespace dvdsp::ui {
namespace {

QJsonObject JobError(const char* code, const QString& message) {
    return QJsonObject{{"code", code}, {"message", message}};
}

// Scene n (1-10) of the params, or 0.
int JobScene(const QJsonObject& params) {
    const QJsonValue v = params["scene"];
    const double n = v.toDouble(-1);
    return v.isDouble() && n == static_cast<int>(n) && n >= 1 && n <= core::kStoredScenes ? static_cast<int>(n) : 0;
}

}  // namespace

bool ControlServer::CallJob(const QString& method, const QJsonObject& params, QJsonObject& result, QJsonObject& error,
                            std::optional<PendingJob>& pending) {
    const bool load = method == QLatin1String("scene-load"), save = method == QLatin1String("scene-save");
    const bool backup = method == QLatin1String("profile-backup"), restore = method == QLatin1String("profile-restore");
    if (!load && !save && !backup && !restore) return false;
    if (!controller_.IsConnected()) {
        error = JobError("no-unit", QStringLiteral("the program is not connected to a unit"));
        return true;
    }
    if (job_ || controller_.RunningWorkers() > 0) {
        error = JobError("busy", QStringLiteral("the unit is busy with a transfer; try again when it ends"));
        return true;
    }
    if (load || save) {
        const int n = JobScene(params);
        if (n == 0) {
            error = JobError("bad-params", QStringLiteral("scene numbers are 1 to %1").arg(core::kStoredScenes));
            return true;
        }
        if (load) {
            // Stored: named in its slot (a save names it) or valid in the unit's read-out.
            if (!controller_.SceneHasName(n) && !((controller_.Model().validScenes >> n) & 1)) {
                error = JobError("unit-error", QStringLiteral("scene %1 is empty; nothing loaded").arg(n));
                return true;
            }
            pending = PendingJob{nullptr, {}, false, static_cast<int>(core::SceneJob::Load), {{"scene", n}}};
            controller_.LoadSence(n);
            return true;
        }
        const QJsonValue text = params["name"];
        const std::string utf8 = text.toString().toStdString();
        const core::SceneName name = core::SceneNameFromUtf8(utf8);
        // What the slot took back differs from what was sent when the name was too long.
        const bool fits = static_cast<size_t>(text.toString().size()) <= core::kSceneNameChars - 1 &&
                          core::SceneNameToUtf8(name) == utf8;
        if (!text.isString() || !fits || core::SceneNameHasControl(name)) {
            error = JobError("bad-params", QStringLiteral("a scene name is text of at most %1 characters, without control "
                                                       "characters")
                                            .arg(core::kSceneNameChars - 1));
            return true;
        }
        if (const int other = controller_.SceneNamed(name, n)) {
            error = JobError("bad-params", QStringLiteral("scene %1 is already named \"%2\"; nothing saved")
                                            .arg(other)
                                            .arg(text.toString()));
            return true;
        }
        pending = PendingJob{nullptr, {}, false, static_cast<int>(core::SceneJob::Save), {{"scene", n}, {"name", text}}};
        controller_.SaveSence(n, name);
        return true;
    }
    const QJsonValue path = params["path"];
    const QJsonValue whole = params["whole"];
    if (!path.isString() || !QDir::isAbsolutePath(path.toString()) || (!whole.isUndefined() && !whole.isBool())) {
        error = JobError("bad-params", QStringLiteral("path is the profile file's absolute path; whole is true or false"));
        return true;
    }
    const std::string file = QDir::cleanPath(path.toString()).toStdString();
    bool started = false;
    const core::ProfileResult r = backup ? controller_.BackupProfile(file, whole.toBool(false), &started)
                                         : controller_.RestoreProfile(file, &started);
    if (!r.ok()) {
        error = JobError(backup ? "file-not-written" : "file-refused",
                      QStringLiteral("%1: %2").arg(path.toString(), QString::fromStdString(r.detail)));
        return true;
    }
    result = backup ? QJsonObject{{"path", path}, {"whole", whole.toBool(false)}} : QJsonObject{{"path", path}};
    // A restore is one of two jobs (a scene or a whole profile); either ends it.
    if (started) pending = PendingJob{nullptr, {}, true, backup ? static_cast<int>(core::ProfileJob::SaveWhole) : -1, result};
    return true;
}

void ControlServer::FinishJob(bool profile, int job, const std::string& failure) {
    if (!job_ || job_->profile != profile || (job_->job >= 0 && job_->job != job)) return;
    const PendingJob done = std::move(*job_);
    job_.reset();
    if (!done.socket) return;  // its client went away; the job ended all the same
    Client* client = Find(done.socket);
    if (!client) return;
    QJsonObject answer;
    if (!done.id.isUndefined()) answer["id"] = done.id;
    if (failure.empty()) answer["result"] = done.result;
    else answer["error"] = JobError("unit-error", QString::fromStdString(failure));
    Send(done.socket, answer);
    client->waiting = false;
    // What it sent meanwhile is read now.
    QIODevice* socket = done.socket;
    QMetaObject::invokeMethod(this, [this, socket] { Read(socket); }, Qt::QueuedConnection);
}

}  // namespace dvdsp::ui
