#pragma once
// The control interface of the running program: a local socket on which other programs
// of the same user (dvdsp-cli, scripts, measurement programs) read and change the unit's
// values through the window's controller, one JSON message per line (docs/API.md).
// Every change goes the window's own way (value operations, one undo step, the window
// follows at once); subscribers are sent every change of the model, whoever made it.
// When the person turns it on, also on a TCP port (127.0.0.1 unless an address was given):
// there a greeting carries the token, and what a web browser sends is refused.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/model_items.h"
#include "ui/remote/message_reader.h"

class QHostAddress;
class QIODevice;
class QLocalServer;
class QTcpServer;

namespace dvdsp::core {
class EqualizerManager;
}

namespace dvdsp::ui {

class ControlServer : public QObject {
public:
    static constexpr int kApi = 1;
    static constexpr int kMaxClients = 8;
    static constexpr qsizetype kMaxLine = 64 * 1024;  // a longer message closes the connection

    explicit ControlServer(core::EqualizerManager& controller, QObject* parent = nullptr);
    ~ControlServer() override;
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Serves on the socket at `path`, readable by this user alone; a socket left by a
    // program that is gone is replaced, one that another program serves is not. False with
    // the reason.
    bool Listen(const QString& path, QString* why);
    QString Path() const;
    int Clients() const { return static_cast<int>(clients_.size()); }

    // Also serves on `port` of `address` (0: any free port); a greeting there must carry
    // `token`. False with the reason.
    bool ListenTcp(const QHostAddress& address, quint16 port, const QString& token, QString* why);
    void StopTcp();
    bool TcpListening() const;
    quint16 TcpPort() const;
    // A renewed token: the TCP clients greeted with the old one are closed.
    void SetToken(const QString& token);
    // Origins ("http://localhost:8000") a client may name in an "Origin:" first line.
    void SetAllowedOrigins(const QStringList& origins) { origins_ = origins; }

private:
    struct Client {
        QIODevice* socket;
        LineReader reader;
        bool tcp = false;
        bool firstLine = true;
        bool greeted = false;
        bool subscribed = false;
        bool waiting = false;  // for the end of its job: its next lines wait
    };
    // The scene or profile job a client waits for (one at a time: the unit's queue is held).
    struct PendingJob {
        QIODevice* socket;  // null once that client is gone: the job ends all the same
        QJsonValue id;
        bool profile;
        int job;
        QJsonObject result;
    };

    void Accept(QIODevice* socket, bool tcp);
    void Read(QIODevice* socket);
    void Drop(QIODevice* socket);
    // Sends `message` (when not empty) and closes the connection once it is written.
    void Close(QIODevice* socket, const QJsonObject& message);
    Client* Find(QIODevice* socket);
    // The answer to one line, or an empty object when nothing is answered; `close` set when
    // the connection is to end after it.
    QJsonObject Handle(Client& client, const QByteArray& line, bool& close);
    QJsonObject Call(const QString& method, const QJsonObject& params, QJsonObject& error);
    // The scene and profile methods (control_jobs.cpp): true when `method` is one; `pending`
    // is then filled when the answer waits for the end of the job.
    bool CallJob(const QString& method, const QJsonObject& params, QJsonObject& result, QJsonObject& error,
                 std::optional<PendingJob>& pending);
    void FinishJob(bool profile, int job, const std::string& failure);
    QJsonObject Hello() const;
    QJsonObject State() const;
    void Publish(const std::vector<core::ItemChange>& items);
    static void Send(QIODevice* socket, const QJsonObject& message);

    core::EqualizerManager& controller_;
    QLocalServer* server_;
    QTcpServer* tcp_;
    QString token_;
    QStringList origins_;
    std::optional<PendingJob> job_;
    std::vector<Client> clients_;
};

}  // namespace dvdsp::ui
