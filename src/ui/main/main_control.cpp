// The control interface as the main window serves it (ui/remote/): the local socket given
// at the start, the TCP port the Options menu turns on, and the token's dialog.
#include <QHostAddress>

#include "base/log.h"
#include "platform/settings.h"
#include "toolkit/language.h"
#include "ui/dialogs/control_token_wnd.h"
#include "ui/main/main_wnd.h"
#include "ui/remote/control_server.h"
#include "ui/remote/control_token.h"

namespace dvdsp::ui {
namespace {

// The settings of the TCP port ("dravik.ini", section config).
constexpr const char* kTcpOn = "controlTcp";
constexpr const char* kTcpPort = "controlPort";
constexpr const char* kTcpAddress = "controlAddress";  // 127.0.0.1 unless the person names one
constexpr const char* kTcpOrigins = "controlOrigins";  // origins a bridge may name, by spaces
constexpr int kDefaultPort = 47150;

std::string SettingText(const char* key) {
    IniFile ini;
    if (!ini.Load(SettingsPath())) return {};
    return ini.Get("config", key);
}

}  // namespace

ControlServer& CMainWnd::EnsureControl() {
    if (!control_) control_ = std::make_unique<ControlServer>(controller_);
    return *control_;
}

void CMainWnd::StartControl() {
    if (!options_.controlSocket.isEmpty()) {
        QString why;
        if (!EnsureControl().Listen(options_.controlSocket, &why))
            LogWriteNarrow("no control interface: %s\n", why.toLocal8Bit().constData());
    }
    if (ReadSettingInt(kTcpOn, 0) != 0) SetControlTcp(true);
}

bool CMainWnd::ControlTcpOn() const { return control_ && control_->TcpListening(); }

bool CMainWnd::SetControlTcp(bool on) {
    WriteSettingInt(kTcpOn, on ? 1 : 0);
    if (!on) {
        if (control_) control_->StopTcp();
        return true;
    }
    // Only an address the person wrote down, never a name to look up.
    const QString named = QString::fromStdString(SettingText(kTcpAddress)).trimmed();
    const QHostAddress address(named.isEmpty() ? QStringLiteral("127.0.0.1") : named);
    QString why;
    if (address.isNull()) {
        why = QStringLiteral("%1 is not an address").arg(named);
    } else {
        const int port = ReadSettingInt(kTcpPort, kDefaultPort);
        const QString token = ControlToken(&why);
        ControlServer& server = EnsureControl();
        server.SetAllowedOrigins(QString::fromStdString(SettingText(kTcpOrigins)).split(' ', Qt::SkipEmptyParts));
        if (!token.isEmpty() && port >= 0 && port <= 65535 &&
            server.ListenTcp(address, static_cast<quint16>(port), token, &why)) {
            if (!address.isLoopback()) {
                const QString warning = tk::Lang(QStringLiteral("${control_tcp_address_warning}")).arg(address.toString());
                LogWriteNarrow("warning: %s\n", warning.toUtf8().constData());
                ShowTipsLater(warning);
            }
            return true;
        }
        if (why.isEmpty()) why = QStringLiteral("port %1").arg(port);
    }
    LogWriteNarrow("control over TCP not started: %s\n", why.toUtf8().constData());
    ShowTipsLater(tk::Lang(QStringLiteral("${control_tcp_failed}")).arg(why));
    return false;
}

QString CMainWnd::RenewToken() {
    QString why;
    const QString token = RenewControlToken(&why);
    if (token.isEmpty()) ShowTipsLater(tk::Lang(QStringLiteral("${control_tcp_failed}")).arg(why));
    else if (control_) control_->SetToken(token);
    return token;
}

void CMainWnd::ShowControlToken() {
    QString why;
    const QString token = ControlToken(&why);
    const QString address =
        ControlTcpOn() ? tk::Lang(QStringLiteral("${control_tcp_on}"))
                             .arg(QString::fromStdString(SettingText(kTcpAddress)).trimmed().isEmpty()
                                      ? QStringLiteral("127.0.0.1")
                                      : QString::fromStdString(SettingText(kTcpAddress)).trimmed())
                             .arg(control_->TcpPort())
                       : tk::Lang(QStringLiteral("${control_tcp_off}"));
    CControlTokenWnd wnd(this, token.isEmpty() ? why : token, address, [this] { return RenewToken(); });
    wnd.Run();
}

}  // namespace dvdsp::ui
