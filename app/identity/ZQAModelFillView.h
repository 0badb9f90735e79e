#pragma once
// A small card on which the operator pastes or types the phone's regulatory model number (a letter
// and four or five digits, found on the About page of Settings, which the shortcut opens), checks its
// form and hands it to the owner through complete. The card's texts and size come from the layout
// file "ZQAModelFillView" of the bundle; it stores nothing itself.
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host::ui {
class Button;
class Label;
class TextField;
}

class ZQAModelFillView : public host::ui::View {
public:
    // The view made from the layout file; nothing (and a log line) when the file cannot be read.
    static std::shared_ptr<ZQAModelFillView> loadNib();
    static std::shared_ptr<ZQAModelFillView> initWithFrame(const host::ui::Rect& frame);
    explicit ZQAModelFillView(const host::ui::Rect& frame);

    void show() {}
    void dismiss() { removeFromSuperview(); }

    void pasteSender();
    void copyAction();
    void confirmAction();
    // One Latin letter and four or five digits, nothing else.
    static bool validateInput(std::string_view text);

    void setComplete(std::function<void(const std::string&)> complete) { m_complete = std::move(complete); }

    std::shared_ptr<host::ui::TextField> aModelField() const { return m_aModelField.lock(); }
    std::shared_ptr<host::ui::Button> pasteButton() const { return m_pasteButton.lock(); }
    std::shared_ptr<host::ui::Label> tipsLabel() const { return m_tipsLabel.lock(); }
    std::shared_ptr<host::ui::Button> settingsButton() const { return m_settingsButton.lock(); }
    std::shared_ptr<host::ui::Button> confirmButton() const { return m_confirmButton.lock(); }

private:
    struct Texts {
        std::string title, placeholder, paste, settings, confirm, tips;
    };
    void build(const Texts& texts);

    std::function<void(const std::string&)> m_complete;
    // The outlets: the view's own subviews keep them.
    std::weak_ptr<host::ui::TextField> m_aModelField;
    std::weak_ptr<host::ui::Button> m_pasteButton;
    std::weak_ptr<host::ui::Label> m_tipsLabel;
    std::weak_ptr<host::ui::Button> m_settingsButton;
    std::weak_ptr<host::ui::Button> m_confirmButton;
};
