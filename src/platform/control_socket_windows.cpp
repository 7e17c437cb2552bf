#include "platform/control_socket.h"

namespace dvdsp::platform {

// The window is not built for Windows, so no program serves a control interface there
// (a QLocalServer would be a named pipe, "\\.\pipe\<name>", which a client would open with
// CreateFileW): the command line always reaches the unit directly.
std::string ControlSocketPath(const std::string&, std::string* error) {
    if (error) *error = "the control interface is not available on Windows: no window program serves it there";
    return {};
}

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close() { buffer_.clear(); }

bool ControlClient::Connect(const std::string&, std::string* why) {
    if (why) *why = "the control interface is not available on Windows: no window program serves it there";
    return false;
}

bool ControlClient::WriteLine(const std::string&) { return false; }

bool ControlClient::ReadLine(std::string&, size_t) { return false; }

}  // namespace dvdsp::platform
