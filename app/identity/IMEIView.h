#pragma once
// A dimmed overlay with a card on which the IMEI (on a pad: the serial number) is typed or pasted,
// checked and handed to the owner through sureButtonClick. It stores nothing and stays on screen: what
// follows an accepted value is the owner's work. The owner adds it over its view with the frame of
// the whole screen.
#include "host/ui/TextField.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace host::ui {
class Button;
class ImageView;
class Label;
}

class IMEIView : public host::ui::View, public host::ui::TextFieldDelegate {
public:
    static std::shared_ptr<IMEIView> initWithFrame(const host::ui::Rect& frame);
    explicit IMEIView(const host::ui::Rect& frame);

    void layoutSubviews() override;

    void checkButtonAction();
    void pasteButtonAction();
    void sureButtonAction();
    void closeAction();

    // "IMEI", or the localised "序列" on a pad.
    const std::string& mCurrentStr() const { return m_currentStr; }
    const std::string& mIcon() const { return m_icon; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    void setCheckButtonClick(std::function<void()> block) { m_checkButtonClick = std::move(block); }
    void setSureButtonClick(std::function<void(const std::string&)> block) { m_sureButtonClick = std::move(block); }

    const std::shared_ptr<host::ui::View>& contentView();
    const std::shared_ptr<host::ui::Label>& titleLabel();
    const std::shared_ptr<host::ui::ImageView>& imageView();
    const std::shared_ptr<host::ui::Label>& IMEILabel();
    const std::shared_ptr<host::ui::TextField>& textField();
    const std::shared_ptr<host::ui::Label>& lineLabel();
    const std::shared_ptr<host::ui::Button>& checkButton();
    const std::shared_ptr<host::ui::Label>& messageLabel();
    const std::shared_ptr<host::ui::Button>& sureButton();
    const std::shared_ptr<host::ui::Button>& closeBtn();
    const std::shared_ptr<host::ui::Button>& pasteBtn();

    // Whether a server check of an entered value is still waiting for its answer.
    bool isChecking() const { return m_checking; }

private:
    void judgeIsIpadOrIphone();
    void build();
    std::shared_ptr<host::ui::Button> greenButton(const std::string& title);

    // The kind as shown. The texts are looked up whole, by the kind's source text: a text joined from
    // pieces ("必须输入" + kind + "号") cannot be said right in another language.
    std::string m_currentStr;
    bool m_serial = false;
    std::string m_icon;
    double m_scale = 1;
    std::function<void()> m_checkButtonClick;
    std::function<void(const std::string&)> m_sureButtonClick;
    bool m_checking = false;

    std::shared_ptr<host::ui::View> m_contentView;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::ImageView> m_imageView;
    std::shared_ptr<host::ui::Label> m_IMEILabel;
    std::shared_ptr<host::ui::TextField> m_textField;
    std::shared_ptr<host::ui::Label> m_lineLabel;
    std::shared_ptr<host::ui::Button> m_checkButton;
    std::shared_ptr<host::ui::Label> m_messageLabel;
    std::shared_ptr<host::ui::Button> m_sureButton;
    std::shared_ptr<host::ui::Button> m_closeBtn;
    std::shared_ptr<host::ui::Button> m_pasteBtn;
};
