#include "ui/remote/message_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

namespace dvdsp::ui {

LineReader::Next LineReader::Take(QByteArray& line) {
    const qsizetype end = pending_.indexOf('\n');
    if (end < 0) return pending_.size() > maxLine_ ? Next::TooLong : Next::More;
    if (end > maxLine_) return Next::TooLong;
    line = pending_.left(end > 0 && pending_[end - 1] == '\r' ? end - 1 : end);
    pending_.remove(0, end + 1);
    return Next::Line;
}

ControlMessage ReadControlMessage(const QByteArray& line, int api) {
    ControlMessage m;
    if (line.trimmed().isEmpty()) return m;
    m.kind = ControlMessage::Kind::Bad;
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError) {
        m.code = "bad-json";
        m.message = parse.errorString();
        return m;
    }
    if (!doc.isObject()) {
        m.code = "bad-request";
        m.message = QStringLiteral("a message is a JSON object");
        return m;
    }
    const QJsonObject o = doc.object();
    m.id = o.value(QLatin1String("id"));
    if (o.contains(QLatin1String("hello"))) {
        const QJsonObject hello = o.value(QLatin1String("hello")).toObject();
        const QJsonValue a = hello.value(QLatin1String("api"));
        const QJsonValue token = hello.value(QLatin1String("token"));
        if (!a.isDouble() || a.toDouble() != api) {
            m.code = "api-version";
            m.message = QStringLiteral("this program speaks api %1").arg(api);
            return m;
        }
        if (!token.isUndefined() && !token.isString()) {
            m.code = "bad-request";
            m.message = QStringLiteral("a token is a string");
            return m;
        }
        m.kind = ControlMessage::Kind::Hello;
        m.api = api;
        m.token = token.toString();
        return m;
    }
    const QJsonValue method = o.value(QLatin1String("method"));
    const QJsonValue params = o.value(QLatin1String("params"));
    if (!method.isString() || method.toString().isEmpty()) {
        m.code = "bad-request";
        m.message = QStringLiteral("a request has a method");
        return m;
    }
    if (!params.isUndefined() && !params.isObject() && !params.isNull()) {
        m.code = "bad-request";
        m.message = QStringLiteral("params is an object");
        return m;
    }
    m.kind = ControlMessage::Kind::Request;
    m.method = method.toString();
    m.params = params.toObject();
    return m;
}

bool LooksLikeHttp(const QByteArray& line) {
    // "GET / HTTP/1.1", "OPTIONS * HTTP/1.1", ...: a word of capitals and a space.
    static const QRegularExpression request(QStringLiteral("^[A-Z]{3,10} "));
    // "Origin: ...", "Host: ...": a header's name and a colon.
    static const QRegularExpression header(QStringLiteral("^[A-Za-z][A-Za-z0-9-]*:"));
    const QString text = QString::fromLatin1(line.left(256).trimmed());
    return request.match(text).hasMatch() || header.match(text).hasMatch() || text.contains(QLatin1String("HTTP/"));
}

QString HttpOrigin(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed().toLower() != "origin") return {};
    return QString::fromLatin1(line.mid(colon + 1).trimmed());
}

bool ReadIndexes(const QJsonValue& v, std::vector<double>& out) {
    if (v.isUndefined()) return true;
    if (!v.isArray()) return false;
    for (const QJsonValue& x : v.toArray()) {
        if (x.isDouble() && std::isfinite(x.toDouble())) out.push_back(x.toDouble());
        else if (x.toString() == QLatin1String("hp")) out.push_back(0);
        else if (x.toString() == QLatin1String("lp")) out.push_back(1);
        else return false;
    }
    return true;
}

bool ReadNumbers(const QJsonValue& v, std::vector<double>& out) {
    if (!v.isArray()) return false;
    for (const QJsonValue& x : v.toArray()) {
        if (!x.isDouble() || !std::isfinite(x.toDouble())) return false;
        out.push_back(x.toDouble());
    }
    return true;
}

}  // namespace dvdsp::ui
