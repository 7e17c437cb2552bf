#include "ui/dialogs/control_token_wnd.h"

#include "toolkit/control.h"

namespace dvdsp::ui {

CControlTokenWnd::CControlTokenWnd(QWidget* parent, QString token, QString address, std::function<QString()> renew)
    : DialogWnd(parent, QStringLiteral("XML_CONTROL_TOKEN"), QStringLiteral("ControlTokenWnd")),
      token_(std::move(token)),
      address_(std::move(address)),
      renew_(std::move(renew)) {}

void CControlTokenWnd::OnLoaded() {
    if (tk::Control* text = FindControl("control_token_text")) text->SetText(token_);
    if (tk::Control* address = FindControl("control_address")) address->SetText(address_);
}

bool CControlTokenWnd::OnNotify(tk::TNotify& n) {
    if (n.type == tk::notify::kClick && n.name == "btn_renew_token") {
        if (renew_) {
            const QString token = renew_();
            if (!token.isEmpty()) token_ = token;
        }
        if (tk::Control* text = FindControl("control_token_text")) text->SetText(token_);
        return true;
    }
    return false;
}

}  // namespace dvdsp::ui
