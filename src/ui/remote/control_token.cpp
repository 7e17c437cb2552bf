#include "ui/remote/control_token.h"

#include <QFile>
#include <QRandomGenerator>

#include <string>

#include "base/log.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/settings.h"

namespace dvdsp::ui {
namespace {

constexpr int kTokenBytes = 32;

bool IsToken(const QString& text) {
    if (text.size() != 2 * kTokenBytes) return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString Keep(const QString& token, QString* why) {
    std::string error;
    if (!platform::WriteFileAtomicallyPrivate(QFile::encodeName(ControlTokenPath()).toStdString(),
                                              token.toStdString() + "\n", &error)) {
        if (why) *why = QString::fromStdString(error);
        LogWriteNarrow("control token not kept: %s\n", error.c_str());
        return {};
    }
    return token;
}

}  // namespace

QString ControlTokenPath() { return QString::fromStdString(dvdsp::SettingsFolder()) + QStringLiteral("/control-token"); }

QString ControlToken(QString* why) {
    std::string text;
    if (platform::ReadRegularFile(QFile::encodeName(ControlTokenPath()).toStdString(), 4096, &text) ==
        platform::ReadStatus::Ok) {
        const QString token = QString::fromStdString(text).trimmed();
        if (IsToken(token)) return token;
    }
    return RenewControlToken(why);
}

QString RenewControlToken(QString* why) {
    quint32 words[kTokenBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words) token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return Keep(token, why);
}

}  // namespace dvdsp::ui
