#pragma once
// The base library's card alert: a dimmed layer over the application delegate's window with a white
// card holding an optional title, a message (plain, or HTML when it is too long for the card and is
// shown in a scrolling text view) and one or two buttons. Shown once with alert() (or alert(seconds),
// with a countdown on the confirm button that closes it without an answer); a tap answers the handler
// with the button's index (0 cancel, 1 confirm) and closes the card. The application's own alerts are
// separate (the shared UI's).
#include "app/baselib/KelvoCountDownSignal.h"
#include "host/graphics/AttributedString.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host::ui {
class Button;
class Label;
class TextView;
} // namespace host::ui

class KelvoAlertView : public host::ui::View {
public:
    using ActionHandle = std::function<void(long index)>;

    static constexpr double kShowDuration = 0.6;
    static constexpr double kCloseDuration = 0.3;

    KelvoAlertView();
    ~KelvoAlertView() override;

    static std::shared_ptr<KelvoAlertView> alertWithTitle(std::optional<std::string> title,
                                                          std::optional<std::string> content,
                                                          std::optional<std::string> cancelTitle,
                                                          std::optional<std::string> confirmTitle, ActionHandle handle);
    static std::shared_ptr<KelvoAlertView> alertWithContent(std::optional<std::string> content,
                                                            std::optional<std::string> cancelTitle,
                                                            std::optional<std::string> confirmTitle, ActionHandle handle);
    static std::shared_ptr<KelvoAlertView> alertWithContent(std::optional<std::string> content,
                                                            std::optional<std::string> confirmTitle, ActionHandle handle);

    const std::optional<std::string>& alertTitleStr() const { return m_alertTitleStr; }
    void setAlertTitleStr(std::optional<std::string> v) { m_alertTitleStr = std::move(v); }
    const std::optional<std::string>& alertContentStr() const { return m_alertContentStr; }
    void setAlertContentStr(std::optional<std::string> v) { m_alertContentStr = std::move(v); }
    const std::optional<std::string>& cancelTitleStr() const { return m_cancelTitleStr; }
    void setCancelTitleStr(std::optional<std::string> v) { m_cancelTitleStr = std::move(v); }
    const std::optional<std::string>& confirmTitleStr() const { return m_confirmTitleStr; }
    void setConfirmTitleStr(std::optional<std::string> v) { m_confirmTitleStr = std::move(v); }
    const ActionHandle& actionHandle() const { return m_actionHandle; }
    void setActionHandle(ActionHandle v) { m_actionHandle = std::move(v); }

    const std::shared_ptr<host::ui::View>& bgView();
    const std::shared_ptr<host::ui::View>& contentView();
    // Held weakly: made anew when the card no longer holds the last one.
    std::shared_ptr<host::ui::Label> alertTitle();
    std::shared_ptr<host::ui::Label> alertContent();
    std::shared_ptr<host::ui::TextView> alertContentTextView();
    std::shared_ptr<host::ui::Button> confirm();
    std::shared_ptr<host::ui::Button> cancel();

    // Shows the card in the application delegate's window (nowhere when it has none).
    void alert();
    // Shows it with a countdown of the whole seconds on the confirm button, which takes no touches
    // until the countdown ends and closes the card.
    void alert(double seconds);
    void setupSubviews();
    static host::ui::AttributedString htmlToAttributeString(std::string_view text);
    void dissmis();

    // Whether the message went into the scrolling text view at the last layout.
    bool showsTextView() const { return m_usesTextView; }

private:
    void buttonTapped(long index);

    std::optional<std::string> m_alertTitleStr;
    std::optional<std::string> m_alertContentStr;
    std::optional<std::string> m_cancelTitleStr;
    std::optional<std::string> m_confirmTitleStr;
    ActionHandle m_actionHandle;
    std::shared_ptr<host::ui::View> m_bgView;
    std::shared_ptr<host::ui::View> m_contentView;
    std::weak_ptr<host::ui::Label> m_alertTitle;
    std::weak_ptr<host::ui::Label> m_alertContent;
    std::weak_ptr<host::ui::TextView> m_alertContentTextView;
    std::weak_ptr<host::ui::Button> m_confirm;
    std::weak_ptr<host::ui::Button> m_cancel;
    std::shared_ptr<KelvoCountDownSignal> m_countdown;
    host::Disposable m_countdownSubscription;
    bool m_usesTextView = false;
    bool m_answered = false;
    bool m_closing = false;
};
