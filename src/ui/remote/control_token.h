#pragma once
// The token a client of the control interface's TCP port sends in its greeting: 32 random
// bytes as 64 hexadecimal digits, made at first use from the system's random source and
// kept in "control-token" in the settings folder, readable by the user alone.

#include <QString>

namespace dvdsp::ui {

// The file's path: SettingsFolder()/control-token.
QString ControlTokenPath();
// The kept token; a new one is made and kept when there is none (or the file holds no
// token). Empty, with the reason in `why`, when it cannot be kept (a token that is not
// kept would change at each start).
QString ControlToken(QString* why = nullptr);
// A new token in place of the old one, kept at once. Empty, with the reason, on failure.
QString RenewControlToken(QString* why = nullptr);

}  // namespace dvdsp::ui
