#include "ui/remote/control_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

#include "base/identity.h"
#include "base/log.h"
#include "core/equalizer_manager.h"
#include "core/value_table.h"
#include "ui/remote/item_json.h"
#include "ui/remote/message_reader.h"

namespace dvdsp::ui {
namespace {

QJsonObject Error(const char* code, const QString& message) {
    return QJsonObject{{"code", code}, {"message", message}};
}

// The numbers of a value's text ("1000 1.00 0.0").
QJsonArray Numbers(const std::string& text) {
    QJsonArray out;
    for (const QString& word : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) out.append(word.toDouble());
    return out;
}

// The same text, compared in a time that does not depend on where they differ.
bool SameSecret(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size() || y.isEmpty()) return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

}  // namespace

ControlServer::ControlServer(core::EqualizerManager& controller, QObject* parent)
    : QObject(parent), controller_(controller), server_(new QLocalServer(this)), tcp_(new QTcpServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) Accept(socket, false);
    });
    connect(tcp_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = tcp_->nextPendingConnection()) Accept(socket, true);
    });
    controller_.Editor().SetItemObserver([this](const std::vector<core::ItemChange>& items) { Publish(items); });
    controller_.SetJobObserver([this](const core::EqualizerManager::JobEnd& e) { FinishJob(e.profile, e.job, e.failure); });
}

ControlServer::~ControlServer() {
    controller_.Editor().SetItemObserver(nullptr);
    controller_.SetJobObserver(nullptr);
    for (Client& c : clients_) c.socket->disconnect(this);
}

bool ControlServer::Listen(const QString& path, QString* why) {
    {
        // A program that serves there already keeps its socket; one that is gone left a
        // file nobody answers on.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) {
            if (why) *why = QStringLiteral("another program serves %1").arg(path);
            return false;
        }
    }
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        if (why) *why = server_->errorString();
        return false;
    }
    LogWriteNarrow("control interface on %s\n", path.toLocal8Bit().constData());
    return true;
}

QString ControlServer::Path() const { return server_->fullServerName(); }

bool ControlServer::ListenTcp(const QHostAddress& address, quint16 port, const QString& token, QString* why) {
    StopTcp();
    token_ = token;
    if (token_.isEmpty()) {
        if (why) *why = QStringLiteral("no token");
        return false;
    }
    if (!tcp_->listen(address, port)) {
        if (why) *why = tcp_->errorString();
        return false;
    }
    LogWriteNarrow("control interface on %s port %u\n", address.toString().toLatin1().constData(),
                   static_cast<unsigned>(tcp_->serverPort()));
    return true;
}

void ControlServer::StopTcp() {
    tcp_->close();
    std::vector<QIODevice*> gone;
    for (const Client& c : clients_)
        if (c.tcp) gone.push_back(c.socket);
    for (QIODevice* socket : gone) Close(socket, {});
}

bool ControlServer::TcpListening() const { return tcp_->isListening(); }

quint16 ControlServer::TcpPort() const { return tcp_->serverPort(); }

void ControlServer::SetToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    std::vector<QIODevice*> gone;
    for (const Client& c : clients_)
        if (c.tcp) gone.push_back(c.socket);
    const QJsonObject notice{{"error", Error("token-renewed", QStringLiteral("the token was renewed"))}};
    for (QIODevice* socket : gone) Close(socket, notice);
}

void ControlServer::Accept(QIODevice* socket, bool tcp) {
    if (static_cast<int>(clients_.size()) >= kMaxClients) {
        Send(socket, {{"error", Error("too-many-clients", QStringLiteral("at most %1 clients at once").arg(kMaxClients))}});
        Close(socket, {});
        return;
    }
    clients_.push_back({socket, LineReader(kMaxLine), tcp});
    connect(socket, &QIODevice::readyRead, this, [this, socket] { Read(socket); });
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        connect(local, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
    else if (auto* net = qobject_cast<QTcpSocket*>(socket))
        connect(net, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
}

ControlServer::Client* ControlServer::Find(QIODevice* socket) {
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.socket == socket; });
    return it == clients_.end() ? nullptr : &*it;
}

void ControlServer::Drop(QIODevice* socket) {
    if (job_ && job_->socket == socket) job_->socket = nullptr;
    std::erase_if(clients_, [&](const Client& c) { return c.socket == socket; });
    socket->deleteLater();
}

void ControlServer::Close(QIODevice* socket, const QJsonObject& message) {
    if (!message.isEmpty()) Send(socket, message);
    socket->disconnect(this);
    std::erase_if(clients_, [&](const Client& c) { return c.socket == socket; });
    if (job_ && job_->socket == socket) job_->socket = nullptr;
    auto* local = qobject_cast<QLocalSocket*>(socket);
    auto* net = qobject_cast<QTcpSocket*>(socket);
    if (local && local->state() != QLocalSocket::UnconnectedState) {
        connect(local, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        local->disconnectFromServer();
    } else if (net && net->state() != QAbstractSocket::UnconnectedState) {
        connect(net, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        net->disconnectFromHost();
    } else {
        socket->deleteLater();
    }
}

void ControlServer::Read(QIODevice* socket) {
    // Each complete line is answered before the next is read, so a fast client waits for
    // the unit's queue and nothing it sent is dropped.
    while (Client* client = Find(socket)) {
        if (client->waiting) return;
        client->reader.Append(socket->read(client->reader.Room()));
        QByteArray line;
        const LineReader::Next next = client->reader.Take(line);
        if (next == LineReader::Next::TooLong) {
            Close(socket, {{"error", Error("too-long", QStringLiteral("a message is at most %1 bytes").arg(kMaxLine))}});
            return;
        }
        if (next == LineReader::Next::More) {
            if (socket->bytesAvailable() == 0) return;
            continue;
        }
        bool close = false;
        const QJsonObject answer = Handle(*client, line, close);
        if (close) {
            Close(socket, answer);
            return;
        }
        if (!answer.isEmpty()) Send(socket, answer);
    }
}

QJsonObject ControlServer::Handle(Client& client, const QByteArray& line, bool& close) {
    if (client.tcp && std::exchange(client.firstLine, false)) {
        // A web page reaches a port of this machine only through the browser, whose first
        // line is a request line; a bridge that passes a page on names its origin.
        const QString origin = HttpOrigin(line);
        if (!origin.isEmpty()) {
            if (origins_.contains(origin)) return {};
            close = true;
            return {{"error", Error("origin-refused", QStringLiteral("origin %1 is not allowed").arg(origin))}};
        }
        if (LooksLikeHttp(line)) {
            close = true;
            return {{"error", Error("http-refused", QStringLiteral("this port speaks lines of JSON, not HTTP"))}};
        }
    }
    const ControlMessage msg = ReadControlMessage(line, kApi);
    if (msg.kind == ControlMessage::Kind::Empty) return {};
    QJsonObject answer;
    if (!msg.id.isUndefined()) answer["id"] = msg.id;
    if (msg.kind == ControlMessage::Kind::Bad) {
        answer["error"] = Error(msg.code, msg.message);
        return answer;
    }
    if (msg.kind == ControlMessage::Kind::Hello) {
        if (client.tcp && !SameSecret(msg.token, token_)) {
            close = true;
            answer["error"] = msg.token.isEmpty()
                                  ? Error("token-required", QStringLiteral("a greeting over TCP carries the token"))
                                  : Error("token-refused", QStringLiteral("the token is not this program's"));
            return answer;
        }
        client.greeted = true;
        answer["hello"] = Hello();
        return answer;
    }
    if (!client.greeted) {
        answer["error"] = Error("hello-first", QStringLiteral("the first message is {\"hello\": {\"api\": %1}}").arg(kApi));
        return answer;
    }
    QJsonObject error;
    QJsonObject result;
    if (msg.method == QLatin1String("subscribe") || msg.method == QLatin1String("unsubscribe")) {
        client.subscribed = msg.method == QLatin1String("subscribe");
        result["subscribed"] = client.subscribed;
    } else {
        std::optional<PendingJob> pending;
        if (!CallJob(msg.method, msg.params, result, error, pending)) result = Call(msg.method, msg.params, error);
        if (pending) {
            pending->socket = client.socket;
            pending->id = msg.id;
            job_ = std::move(pending);
            client.waiting = true;
            return {};
        }
    }
    if (!error.isEmpty()) answer["error"] = error;
    else answer["result"] = result;
    return answer;
}

QJsonObject ControlServer::Call(const QString& method, const QJsonObject& params, QJsonObject& error) {
    if (method == QLatin1String("state")) return State();
    if (method == QLatin1String("values")) {
        QJsonArray list;
        for (const core::ValueDef& d : core::ValueDefs())
            list.append(QJsonObject{{"name", d.name}, {"indexes", d.indexes}, {"values", d.values}, {"help", d.help}});
        return {{"values", list}};
    }
    const bool get = method == QLatin1String("get"), set = method == QLatin1String("set");
    const bool undo = method == QLatin1String("undo"), redo = method == QLatin1String("redo");
    const bool ab = method == QLatin1String("ab-switch"), store = method == QLatin1String("ab-store");
    if (!get && !set && !undo && !redo && !ab && !store) {
        error = Error("unknown-method", QStringLiteral("unknown method '%1'").arg(method));
        return {};
    }
    if (!controller_.IsConnected()) {
        error = Error("no-unit", QStringLiteral("the program is not connected to a unit"));
        return {};
    }
    if (!get && (job_ || controller_.RunningWorkers() > 0)) {
        error = Error("busy", QStringLiteral("the unit is busy with a transfer; try again when it ends"));
        return {};
    }
    if (undo || redo) {
        const bool done = undo ? controller_.Undo() : controller_.Redo();
        return {{"done", done}, {"undo", QString::fromStdString(controller_.UndoName())},
                {"redo", QString::fromStdString(controller_.RedoName())}};
    }
    if (ab) return {{"done", controller_.SwitchAb()}};
    if (store) {
        const QJsonValue slot = params["slot"];
        if (!slot.isDouble() || (slot.toDouble() != 0 && slot.toDouble() != 1)) {
            error = Error("bad-params", QStringLiteral("slot is 0 (A) or 1 (B)"));
            return {};
        }
        controller_.StoreAb(slot.toInt());
        return {{"stored", slot.toInt()}};
    }
    const std::string name = params["name"].toString().toStdString();
    const core::ValueDef* def = core::FindValueDef(name);
    if (!def) {
        error = Error("unknown-value", QStringLiteral("unknown value '%1'").arg(QString::fromStdString(name)));
        return {};
    }
    core::ValueDef::Args idx, val;
    if (!ReadIndexes(params["indexes"], idx) || (set && !ReadNumbers(params["values"], val))) {
        error = Error("bad-params", QStringLiteral("indexes and values are arrays of numbers"));
        return {};
    }
    const std::string problem = core::ValueArgsProblem(*def, idx, val, set);
    if (!problem.empty()) {
        error = Error("bad-params", QString::fromStdString(problem));
        return {};
    }
    if (set) controller_.SetValue(*def, idx, val);  // checked above: nothing half done
    const std::string text = def->read(controller_.Model().current, idx);
    QJsonArray indexes;
    for (double v : idx) indexes.append(v);
    return {{"name", def->name}, {"indexes", indexes}, {"values", Numbers(text)}, {"text", QString::fromStdString(text)}};
}

QJsonObject ControlServer::Hello() const {
    return {{"api", kApi},
            {"program", "dvdsp"},
            {"version", kSoftwareVersion},
            {"model", kModelName},
            {"connected", controller_.IsConnected()}};
}

QJsonObject ControlServer::State() const {
    return {{"connected", controller_.IsConnected()},
            {"model", controller_.Info().model},
            {"mainVersion", controller_.Info().mainVersion},
            {"slaveVersion", controller_.Info().slaveVersion},
            {"channels", controller_.Model().current.channelCount},
            {"busy", job_.has_value() || controller_.RunningWorkers() > 0},
            {"scene", controller_.SceneId()},
            {"canUndo", controller_.CanUndo()},
            {"canRedo", controller_.CanRedo()},
            {"undo", QString::fromStdString(controller_.UndoName())},
            {"redo", QString::fromStdString(controller_.RedoName())}};
}

void ControlServer::Publish(const std::vector<core::ItemChange>& items) {
    if (std::none_of(clients_.begin(), clients_.end(), [](const Client& c) { return c.subscribed; })) return;
    QJsonArray list;
    for (const core::ItemChange& item : items) list.append(ItemChangeToJson(item));
    const QJsonObject event{{"event", "change"}, {"items", list}};
    for (const Client& c : clients_)
        if (c.subscribed) Send(c.socket, event);
}

void ControlServer::Send(QIODevice* socket, const QJsonObject& message) {
    socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

}  // namespace dvdsp::ui
