#pragma once
// The control interface's token ("ControlTokenWnd", layout "XML_CONTROL_TOKEN"): where the
// TCP port listens (or that it is off), the token in "control_token_text" to copy, and
// "btn_renew_token", which asks `renew` for a new one and shows it.

#include <functional>

#include "ui/dialogs/dialog_wnd.h"

namespace dvdsp::ui {

class CControlTokenWnd : public DialogWnd {
  public:
    // `address` is the text of "control_address"; `renew` returns the new token (empty
    // when it could not be kept).
    CControlTokenWnd(QWidget* parent, QString token, QString address, std::function<QString()> renew);

  protected:
    void OnLoaded() override;
    bool OnNotify(tk::TNotify& n) override;

  private:
    QString token_, address_;
    std::function<QString()> renew_;
};

}  // namespace dvdsp::ui
