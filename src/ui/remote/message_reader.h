#pragma once
// The reading side of the control interface, apart from any socket and the controller:
// the bytes of a connection cut into lines of at most a set length, each line read as one
// message (a greeting, a request, or what is wrong with it), and the arguments of a value
// request taken from its parameters. Only Qt Core, so that its fuzz target links it alone.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace dvdsp::ui {

// The lines of one connection. Read at most Room() bytes before each Append, so that an
// endless line is never held beyond the limit.
class LineReader {
public:
    explicit LineReader(qsizetype maxLine) : maxLine_(maxLine) {}
    enum class Next { Line, More, TooLong };
    qsizetype Room() const { return pending_.size() > maxLine_ ? 0 : maxLine_ + 1 - pending_.size(); }
    void Append(const QByteArray& bytes) { pending_ += bytes; }
    // The next complete line without its newline (and a carriage return before it); More
    // when none is complete yet; TooLong when more than the limit came without a newline
    // (the connection is then to be closed).
    Next Take(QByteArray& line);

private:
    qsizetype maxLine_;
    QByteArray pending_;
};

struct ControlMessage {
    enum class Kind { Empty, Hello, Request, Bad };
    Kind kind = Kind::Empty;
    QJsonValue id;       // as sent, undefined when none was
    int api = 0;         // of a greeting (0 when it was not a whole number)
    QString token;       // of a greeting, empty when none was given
    QString method;      // of a request
    QJsonObject params;  // of a request (empty when none were given)
    const char* code = "";  // of a bad message: "bad-json", "bad-request", "api-version"
    QString message;        // of a bad message
};

// One line as a message. A blank line is Empty (not answered).
ControlMessage ReadControlMessage(const QByteArray& line, int api);

// True for a line a web browser sends and a client of this interface never does: an HTTP
// request line ("GET / HTTP/1.1") or a header ("Origin: https://..."). Such a first line
// on the TCP port closes the connection.
bool LooksLikeHttp(const QByteArray& line);
// The origin named by an "Origin:" header line, or empty.
QString HttpOrigin(const QByteArray& line);

// The indexes of a value request: numbers, or "hp" and "lp" for a filter's side; an
// absent member is no indexes. False for anything else.
bool ReadIndexes(const QJsonValue& v, std::vector<double>& out);
// The values of a set: an array of numbers. False for anything else.
bool ReadNumbers(const QJsonValue& v, std::vector<double>& out);

}  // namespace dvdsp::ui
