#pragma once
// A notice with an icon above a white card (title, optional message, "取消" and "确认"), shown inside
// whatever view the caller adds it to; either button runs its block and removes the notice.
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class GeneralAlertView : public host::ui::View {
public:
    // An empty message counts as none (the title then fills a lower card alone); any other message,
    // an absent one included, is laid out as a message.
    GeneralAlertView(const host::ui::Rect& frame, std::optional<std::string> title, std::optional<std::string> message,
                     host::ui::ImagePtr image);
    static std::shared_ptr<GeneralAlertView> initWithFrame(const host::ui::Rect& frame,
                                                           std::optional<std::string> title,
                                                           std::optional<std::string> message,
                                                           host::ui::ImagePtr image);

    void layoutSubviews() override;
    void cancleButtonClick();
    void sureButtonClick();

    const std::shared_ptr<host::ui::View>& contactView();
    const std::shared_ptr<host::ui::Label>& titleLabel();
    const std::shared_ptr<host::ui::Label>& messageLabel();
    const std::shared_ptr<host::ui::Button>& cancleButton();
    const std::shared_ptr<host::ui::Button>& sureButton();
    const std::shared_ptr<host::ui::ImageView>& iconImageView();
    bool hasMessage() const { return m_hasMessage; }

    std::function<void()> sureButtonClickBlock;
    std::function<void()> cancleButtonClickBlock;

private:
    void removeAfterTap();

    std::shared_ptr<host::ui::View> m_contactView;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::Label> m_messageLabel;
    std::shared_ptr<host::ui::Button> m_cancleButton;
    std::shared_ptr<host::ui::Button> m_sureButton;
    std::shared_ptr<host::ui::ImageView> m_iconImageView;
    bool m_hasMessage = true;
};
