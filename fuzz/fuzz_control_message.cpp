// Fuzz target for the reader of the control interface (ui/remote/message_reader.h): any
// bytes as what a client sends, cut into lines as a connection does (in pieces of the
// sizes the first byte picks) and read as messages. A line never exceeds the limit; every
// message is empty, a greeting, a request with a method, or bad with a code and a message;
// the arguments of a request are finite numbers.
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ui/remote/message_reader.h"

using namespace dvdsp::ui;

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr qsizetype kMaxLine = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    LineReader reader(kMaxLine);
    qsizetype at = 0;
    bool first = true;
    for (;;) {
        const qsizetype n = std::min({reader.Room(), piece, bytes.size() - at});
        reader.Append(bytes.mid(at, n));
        at += n;
        QByteArray line;
        const LineReader::Next next = reader.Take(line);
        if (next == LineReader::Next::TooLong) break;
        if (next == LineReader::Next::More) {
            if (at == bytes.size()) break;
            Check(n > 0);  // room is left while no line is complete
            continue;
        }
        Check(line.size() <= kMaxLine && !line.contains('\n'));
        if (first) {
            (void)LooksLikeHttp(line);
            const QString origin = HttpOrigin(line);
            Check(origin.isEmpty() || LooksLikeHttp(line));
            first = false;
        }
        const ControlMessage m = ReadControlMessage(line, 1);
        switch (m.kind) {
        case ControlMessage::Kind::Empty: Check(line.trimmed().isEmpty()); break;
        case ControlMessage::Kind::Hello: Check(m.api == 1); break;
        case ControlMessage::Kind::Request: {
            Check(!m.method.isEmpty());
            std::vector<double> idx, val;
            if (ReadIndexes(m.params.value(QLatin1String("indexes")), idx))
                for (double v : idx) Check(std::isfinite(v));
            if (ReadNumbers(m.params.value(QLatin1String("values")), val))
                for (double v : val) Check(std::isfinite(v));
            break;
        }
        case ControlMessage::Kind::Bad: Check(std::strlen(m.code) > 0 && !m.message.isEmpty()); break;
        }
    }
    return 0;
}
