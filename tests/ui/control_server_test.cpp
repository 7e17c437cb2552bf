// The control interface against the window on the virtual unit: a real local-socket client
// sets and reads values, sees the change events, undoes, and meets clear errors for what
// it must not send; the unit and the window follow.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include "session_fixture.h"
#include "platform/control_socket.h"
#include "platform/settings.h"
#include "toolkit/controls.h"
#include "toolkit/test_seams.h"
#include "ui/remote/control_server.h"
#include "ui/remote/control_token.h"

using namespace dvdsp;
using uitest::SessionTest;

namespace {

// One client of the interface: sends a line, waits for the next message.
template <class Socket>
class BasicClient {
public:
    explicit BasicClient(const QString& path) { socket_.connectToServer(path); }
    explicit BasicClient(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }
    bool Connected() { return dvdsp::tk::WaitUntil([&] { return socket_.state() == Socket::ConnectedState; }, 5000); }
    void SendRaw(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    void Send(const QJsonObject& o) { SendRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'); }
    // The next message; an empty object when none came or the connection closed.
    QJsonObject Next() {
        dvdsp::tk::WaitUntil([&] { return socket_.canReadLine() || socket_.state() != Socket::ConnectedState; },
                             60000);
        if (!socket_.canReadLine()) return {};
        return QJsonDocument::fromJson(socket_.readLine()).object();
    }
    // The answer to a request (events before it are kept for Event()).
    QJsonObject Call(int id, const QString& method, const QJsonObject& params = {}) {
        Send({{"id", id}, {"method", method}, {"params", params}});
        for (;;) {
            QJsonObject m = Next();
            if (m.isEmpty() || m.contains("id")) return m;
            events_.push_back(m);
        }
    }
    QJsonObject Event() {
        if (!events_.empty()) {
            QJsonObject e = events_.front();
            events_.erase(events_.begin());
            return e;
        }
        return Next();
    }
    bool Closed() {
        return dvdsp::tk::WaitUntil([&] { return socket_.state() == Socket::UnconnectedState; }, 10000);
    }

private:
    Socket socket_;
    std::vector<QJsonObject> events_;
};
using Client = BasicClient<QLocalSocket>;
using TcpClient = BasicClient<QTcpSocket>;

QJsonObject Hello() { return {{"hello", QJsonObject{{"api", 1}}}}; }

class ControlTest : public SessionTest {
protected:
    void OpenServed() {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("control.sock");
        wnd = std::make_unique<ui::CMainWnd>(backend.get(), [&] {
            auto o = Options(false);
            o.controlSocket = path;
            return o;
        }());
        ASSERT_TRUE(wnd->Create());
        ASSERT_NE(wnd->Control(), nullptr);
        ConnectAndWait();
    }
    int Trim100(int ch) {
        return unit->WithState([&](emu::UnitState& s) { return int(s.scenes[0].out[size_t(ch)].trim100); });
    }
    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(ControlTest, ASetReachesTheUnitTheWindowAndTheSubscribersAndUndoes) {
    OpenServed();
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "the socket is the user's alone";
    Client a(path), b(path);
    ASSERT_TRUE(a.Connected() && b.Connected());
    a.Send(Hello());
    const QJsonObject hello = a.Next()["hello"].toObject();
    EXPECT_EQ(hello["api"].toInt(), 1);
    EXPECT_EQ(hello["model"].toString(), QStringLiteral("VTR50"));
    EXPECT_FALSE(hello["version"].toString().isEmpty());
    b.Send(Hello());
    b.Next();
    EXPECT_EQ(b.Call(1, "subscribe")["result"].toObject()["subscribed"].toBool(), true);

    QJsonObject r = a.Call(7, "set", {{"name", "trim"}, {"indexes", QJsonArray{2}}, {"values", QJsonArray{-6.5}}});
    EXPECT_EQ(r["id"].toInt(), 7);
    EXPECT_EQ(r["result"].toObject()["text"].toString(), QStringLiteral("-6.50")) << r["error"].toObject()["message"].toString().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Trim100(2) == 650; }));
    EXPECT_NE(C("edit_ch_volume_2")->Text().indexOf("-6.5"), -1) << "the window follows at once";

    const QJsonObject event = b.Event();
    EXPECT_EQ(event["event"].toString(), QStringLiteral("change"));
    const QJsonObject item = event["items"].toArray().first().toObject();
    EXPECT_EQ(item["field"].toString(), QStringLiteral("trim"));
    EXPECT_EQ(item["indexes"].toArray().first().toInt(), 2);
    EXPECT_EQ(item["old"].toDouble(), 0.0);
    EXPECT_EQ(item["new"].toDouble(), -6.5);

    // A band: the unit and the model hold it, get reads it back.
    r = a.Call(8, "set", {{"name", "eq"}, {"indexes", QJsonArray{0, 3}}, {"values", QJsonArray{1250, 2.5, -4}}});
    EXPECT_EQ(r["result"].toObject()["text"].toString(), QStringLiteral("1250 2.50 -4.0"));
    ASSERT_TRUE(WaitFor([&] {
        return unit->WithState([](emu::UnitState& s) { return s.scenes[0].out[0].bands[3]; }) == emu::Band{1250, 250, 140};
    }));
    EXPECT_EQ(a.Call(9, "get", {{"name", "eq"}, {"indexes", QJsonArray{0, 3}}})["result"].toObject()["values"].toArray(),
              (QJsonArray{1250, 2.5, -4}));

    // Undo from the interface: one step per set, the window and the unit follow.
    EXPECT_TRUE(a.Call(10, "undo")["result"].toObject()["done"].toBool());
    EXPECT_TRUE(a.Call(11, "undo")["result"].toObject()["done"].toBool());
    ASSERT_TRUE(WaitFor([&] { return Trim100(2) == 0; }));
    EXPECT_EQ(a.Call(12, "get", {{"name", "trim"}, {"indexes", QJsonArray{2}}})["result"].toObject()["text"].toString(),
              QStringLiteral("0.00"));
    EXPECT_EQ(C("edit_ch_volume_2")->Text().indexOf("-6.5"), -1);
    EXPECT_EQ(a.Call(13, "state")["result"].toObject()["canRedo"].toBool(), true);
}

TEST_F(ControlTest, BadMessagesAreAnsweredWithACodeAndChangeNothing) {
    OpenServed();
    Client c(path);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Call(1, "get", {{"name", "trim"}, {"indexes", QJsonArray{0}}})["error"].toObject()["code"].toString(),
              QStringLiteral("hello-first"));
    c.Send({{"hello", QJsonObject{{"api", 2}}}});
    EXPECT_EQ(c.Next()["error"].toObject()["code"].toString(), QStringLiteral("api-version"));
    c.Send(Hello());
    c.Next();
    c.SendRaw("{not json\n");
    EXPECT_EQ(c.Next()["error"].toObject()["code"].toString(), QStringLiteral("bad-json"));
    c.SendRaw("[1,2]\n");
    EXPECT_EQ(c.Next()["error"].toObject()["code"].toString(), QStringLiteral("bad-request"));
    const auto code = [&](const QJsonObject& answer) { return answer["error"].toObject()["code"].toString().toStdString(); };
    EXPECT_EQ(code(c.Call(2, "fly")), "unknown-method");
    EXPECT_EQ(code(c.Call(3, "get", {{"name", "nothing"}})), "unknown-value");
    EXPECT_EQ(code(c.Call(4, "set", {{"name", "trim"}, {"indexes", QJsonArray{10}}, {"values", QJsonArray{-1}}})),
              "bad-params") << "channel 10 does not exist";
    EXPECT_EQ(code(c.Call(5, "set", {{"name", "trim"}, {"indexes", QJsonArray{1}}, {"values", QJsonArray{3}}})),
              "bad-params") << "above the trim's range";
    EXPECT_EQ(code(c.Call(6, "set", {{"name", "trim"}, {"indexes", QJsonArray{1}}, {"values", QJsonArray{"x"}}})),
              "bad-params");
    EXPECT_EQ(code(c.Call(7, "set", {{"name", "eq"}, {"indexes", QJsonArray{0}}, {"values", QJsonArray{100, 1, 1}}})),
              "bad-params") << "a band needs two indexes";
    EXPECT_FALSE(wnd->Controller().CanUndo()) << "nothing was changed";
    EXPECT_EQ(Trim100(1), 0);
    // The connection is kept after each of those.
    EXPECT_EQ(c.Call(8, "get", {{"name", "trim"}, {"indexes", QJsonArray{1}}})["result"].toObject()["text"].toString(),
              QStringLiteral("0.00"));

    // An endless line (100 MB) closes that connection, and only that one.
    Client other(path);
    ASSERT_TRUE(other.Connected());
    // The command line's blocking client on a thread of its own: its write fails when the
    // window closes the connection, and the answer is there to read.
    std::atomic<bool> done{false};
    bool written = true;
    std::string answer;
    std::thread writer([&] {
        platform::ControlClient client;
        if (client.Connect(path.toStdString(), nullptr)) {
            written = client.WriteLine(std::string(size_t{100} << 20, 'x'));
            client.ReadLine(answer);
        }
        done = true;
    });
    const bool ended = WaitFor([&] { return done.load(); }, 60000);
    if (!ended) c.SendRaw("\n");  // lets the thread end before the test fails
    writer.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(written) << "the window closed the connection before taking 100 MB";
    EXPECT_NE(answer.find("\"too-long\""), std::string::npos) << answer;
    other.Send(Hello());
    EXPECT_EQ(other.Next()["hello"].toObject()["api"].toInt(), 1);

    // At most kMaxClients at once: the next one is told and closed.
    std::vector<std::unique_ptr<Client>> many;
    while (wnd->Control()->Clients() < ui::ControlServer::kMaxClients) {
        many.push_back(std::make_unique<Client>(path));
        ASSERT_TRUE(many.back()->Connected());
        ASSERT_TRUE(WaitFor([&] { return wnd->Control()->Clients() >= int(many.size()) + 1 ||
                                          wnd->Control()->Clients() == ui::ControlServer::kMaxClients; }));
    }
    Client extra(path);
    EXPECT_EQ(extra.Next()["error"].toObject()["code"].toString(), QStringLiteral("too-many-clients"));
    EXPECT_TRUE(extra.Closed());
    other.Send({{"id", 1}, {"method", "state"}});
    EXPECT_TRUE(other.Next()["result"].toObject()["connected"].toBool()) << "the others go on";
}

// Scene save and load, profile backup and restore: each the controller's own job, answered
// when it has ended; the unit and the window follow; what is refused changes nothing.
TEST_F(ControlTest, ScenesAndProfilesAreAnsweredWhenTheirJobsEnd) {
    OpenServed();
    Client c(path);
    ASSERT_TRUE(c.Connected());
    c.Send(Hello());
    c.Next();
    const auto code = [&](const QJsonObject& answer) { return answer["error"].toObject()["code"].toString().toStdString(); };
    const auto setTrim = [&](int id, double v) {
        return c.Call(id, "set", {{"name", "trim"}, {"indexes", QJsonArray{5}}, {"values", QJsonArray{v}}});
    };
    setTrim(1, -3);
    QJsonObject r = c.Call(2, "scene-save", {{"scene", 2}, {"name", "Club"}});
    EXPECT_EQ(r["result"].toObject()["name"].toString(), QStringLiteral("Club")) << code(r);
    EXPECT_EQ(unit->WithState([](emu::UnitState& s) { return int(s.scenes[2].out[5].trim100); }), 300);
    EXPECT_TRUE(unit->WithState([](emu::UnitState& s) { return (s.validMask >> 2) & 1; }));
    EXPECT_EQ(code(c.Call(3, "scene-save", {{"scene", 4}, {"name", "Club"}})), "bad-params") << "the name is scene 2's";
    EXPECT_EQ(code(c.Call(4, "scene-save", {{"scene", 4}, {"name", "far too long"}})), "bad-params");
    EXPECT_EQ(code(c.Call(5, "scene-load", {{"scene", 7}})), "unit-error") << "an empty scene";
    EXPECT_EQ(code(c.Call(6, "scene-load", {{"scene", 11}})), "bad-params");

    setTrim(7, 0);
    r = c.Call(8, "scene-load", {{"scene", 2}});
    EXPECT_EQ(r["result"].toObject()["scene"].toInt(), 2) << code(r);
    EXPECT_EQ(Trim100(5), 300);
    EXPECT_NE(C("edit_ch_volume_5")->Text().indexOf("-3"), -1) << "the window shows the loaded scene";

    const QString file = dir.filePath("unit.wpf");
    r = c.Call(9, "profile-backup", {{"path", file}, {"whole", true}});
    EXPECT_TRUE(r.contains("result")) << code(r);
    EXPECT_TRUE(QFile::exists(file)) << "written when the job ends, before the answer";
    setTrim(10, -9);
    ASSERT_TRUE(WaitFor([&] { return Trim100(5) == 900; }));
    r = c.Call(11, "profile-restore", {{"path", file}});
    EXPECT_TRUE(r.contains("result")) << code(r);
    EXPECT_EQ(Trim100(5), 300) << "the unit holds the file's settings";
    EXPECT_EQ(c.Call(12, "get", {{"name", "trim"}, {"indexes", QJsonArray{5}}})["result"].toObject()["text"].toString(),
              QStringLiteral("-3.00"));

    EXPECT_EQ(code(c.Call(13, "profile-restore", {{"path", dir.filePath("none.wpf")}})), "file-refused");
    EXPECT_EQ(code(c.Call(14, "profile-restore", {{"path", dir.path()}})), "file-refused") << "a folder";
    EXPECT_EQ(code(c.Call(15, "profile-backup", {{"path", "relative.spf"}})), "bad-params");
    EXPECT_EQ(Trim100(5), 300) << "nothing changed";
    EXPECT_FALSE(c.Call(16, "state")["result"].toObject()["busy"].toBool());
}

namespace {
// The settings of the TCP port for one test, put back after it.
struct TcpSettings {
    explicit TcpSettings(const std::string& origins) { Write("0", origins); }
    ~TcpSettings() {
        Write("", "");
        WriteSettingInt("controlTcp", 0);
        QFile::remove(ui::ControlTokenPath());
    }
    static void Write(const std::string& port, const std::string& origins) {
        IniFile ini;
        ini.Load(SettingsPath());
        ini.Set("config", "controlPort", port);  // 0: any free port
        ini.Set("config", "controlOrigins", origins);
        ini.Save(SettingsPath());
    }
};

QJsonObject Hello(const QString& token) { return {{"hello", QJsonObject{{"api", 1}, {"token", token}}}}; }
QString Code(const QJsonObject& answer) { return answer["error"].toObject()["code"].toString(); }
void MenuClick(ui::CMainWnd& wnd, const char* item) {
    wnd.PostMessage(tk::WM_MENUCLICK, 0, tk::MakePayload(tk::MenuClick{QString::fromLatin1(item), "", ""}));
}
}  // namespace

// The TCP port, turned on in the Options menu: a greeting without the token or with
// another one is refused and closed, as is what a browser sends first (a request line, an
// origin not allowed); a renewed token shuts out the old one.
TEST_F(ControlTest, OverTcpTheTokenIsNeededAndABrowserIsRefused) {
    TcpSettings settings("http://localhost:8000");
    OpenServed();
    EXPECT_FALSE(wnd->ControlTcpOn()) << "off until the person turns it on";
    MenuClick(*wnd, "option_item_control_tcp");
    ASSERT_TRUE(WaitFor([&] { return wnd->ControlTcpOn(); }));
    EXPECT_EQ(QFile::permissions(ui::ControlTokenPath()) & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "the token is the user's alone";
    const QString token = ui::ControlToken();
    ASSERT_EQ(token.size(), 64);
    const quint16 port = wnd->Control()->TcpPort();

    const auto refused = [&](const QByteArray& first, const char* code) {
        TcpClient c(port);
        EXPECT_TRUE(c.Connected());
        c.SendRaw(first);
        EXPECT_EQ(Code(c.Next()), QLatin1String(code)) << first.toStdString();
        EXPECT_TRUE(c.Closed()) << first.toStdString();
    };
    refused(QJsonDocument(Hello()).toJson(QJsonDocument::Compact) + '\n', "token-required");
    refused(QJsonDocument(Hello(QString(64, 'a'))).toJson(QJsonDocument::Compact) + '\n', "token-refused");
    refused("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://localhost:8000\r\n\r\n", "http-refused");
    refused("POST /api HTTP/1.1\r\n", "http-refused");
    refused("Origin: https://example.org\r\n", "origin-refused");

    TcpClient good(port), bridged(port);
    ASSERT_TRUE(good.Connected() && bridged.Connected());
    good.Send(Hello(token));
    EXPECT_EQ(good.Next()["hello"].toObject()["api"].toInt(), 1);
    EXPECT_EQ(good.Call(1, "set", {{"name", "trim"}, {"indexes", QJsonArray{3}}, {"values", QJsonArray{-2}}})["result"]
                  .toObject()["text"].toString(),
              QStringLiteral("-2.00"));
    ASSERT_TRUE(WaitFor([&] { return Trim100(3) == 200; }));
    bridged.SendRaw("Origin: http://localhost:8000\n");  // allowed in the settings
    bridged.Send(Hello(token));
    EXPECT_EQ(bridged.Next()["hello"].toObject()["api"].toInt(), 1);

    // Renewed in the token's dialog: the clients of the old token are closed, it is refused.
    QString shown, renewed;
    tk::testing::ActOnNextModal([&](tk::Window& w) {
        shown = w.FindControl("control_token_text")->Text();
        dynamic_cast<tk::Button*>(w.FindControl("btn_renew_token"))->Click();
        renewed = w.FindControl("control_token_text")->Text();
        w.Close(1);
    });
    MenuClick(*wnd, "option_item_control_token");
    ASSERT_TRUE(WaitFor([&] { return !renewed.isEmpty(); }));
    EXPECT_EQ(shown, token);
    EXPECT_NE(renewed, token);
    EXPECT_EQ(renewed, ui::ControlToken()) << "the new token is kept";
    EXPECT_EQ(Code(good.Next()), QStringLiteral("token-renewed"));
    EXPECT_TRUE(good.Closed());
    refused(QJsonDocument(Hello(token)).toJson(QJsonDocument::Compact) + '\n', "token-refused");
    TcpClient again(port);
    ASSERT_TRUE(again.Connected());
    again.Send(Hello(renewed));
    EXPECT_EQ(again.Next()["hello"].toObject()["api"].toInt(), 1);

    MenuClick(*wnd, "option_item_control_tcp");
    ASSERT_TRUE(WaitFor([&] { return !wnd->ControlTcpOn(); }));
    EXPECT_TRUE(again.Closed()) << "turned off: its clients go too";
    EXPECT_EQ(ReadSettingInt("controlTcp", -1), 0);
}

#ifdef DVDSP_CLI_PATH
#include <QProcess>
#include <QProcessEnvironment>

namespace {
struct CliRun {
    int code = -1;
    QString out, err;
};
}  // namespace

// dvdsp-cli while the window holds the unit: get and set go through the interface with the
// same output and exit codes; --direct keeps the refusal.
TEST_F(ControlTest, TheCommandLineRunsGetAndSetThroughTheRunningWindow) {
    OpenServed();
    const auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DVDSP_CONTROL_SOCKET", path);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DVDSP_CLI_PATH), args);
        // The window answers from this event loop: wait for the process without blocking it.
        EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    CliRun r = run({"set", "trim", "4", "-4.5"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(WaitFor([&] { return Trim100(4) == 450; }));
    EXPECT_NE(C("edit_ch_volume_4")->Text().indexOf("-4.5"), -1) << "the window follows";
    EXPECT_TRUE(wnd->Controller().CanUndo()) << "one undo step of the window";
    r = run({"get", "trim", "4"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("-4.50\n"));
    r = run({"set", "trim", "4", "5"});
    EXPECT_EQ(r.code, 1) << "refused before anything is sent, as without the window";

    // Scenes and profiles: the window's jobs, the same output; a profile's relative path is
    // the command line's own folder.
    r = run({"scene", "save", "3", "Bass"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("scene 3 saved as \"Bass\"\n"));
    EXPECT_EQ(run({"scene", "load", "8"}).code, 4) << "an empty scene";
    r = run({"backup", dir.filePath("live.spf")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("scene profile of the unit written to %1\n").arg(dir.filePath("live.spf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("live.spf")));
    r = run({"set", "trim", "4", "-1"});
    ASSERT_TRUE(WaitFor([&] { return Trim100(4) == 100; }));
    r = run({"profile", "diff", dir.filePath("live.spf")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NE(r.out.indexOf("CH5"), -1) << r.out.toStdString();
    EXPECT_EQ(run({"restore", "--changes-only", dir.filePath("live.spf")}).code, 3) << "needs the unit itself";
    r = run({"restore", dir.filePath("live.spf")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Trim100(4), 450) << "the file's trim is the unit's again";
    r = run({"scene", "load", "3"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("scene 3 loaded\n"));
    QFile bad(dir.filePath("bad.spf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a profile");
    bad.close();
    EXPECT_EQ(run({"restore", dir.filePath("bad.spf")}).code, 5) << "refused before the window is asked";
    // Not connected: the window says so, exit 2.
    Click("btnConnect");
    ASSERT_TRUE(WaitFor([&] { return Disconnected(); }));
    r = run({"get", "trim", "4"});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
}
#endif
