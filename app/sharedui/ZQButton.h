#pragma once
// A filled button with rounded corners whose background and title switch to their pressed colours
// while a finger is on it. Colours are hex texts (see ColorCategory).
#include "host/ui/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ZQButton : public host::ui::Button {
public:
    ZQButton(std::string bgColor, std::string selBgColor, std::string titleColor, std::string selTitleColor);
    // A system-style button that keeps a status value and has no colour texts.
    explicit ZQButton(std::int64_t status = 0);

    static std::shared_ptr<ZQButton> initWithBgColor(std::string bgColor, std::string selBgColor,
                                                     std::string titleColor, std::string selTitleColor);
    // The title colour also while pressed.
    static std::shared_ptr<ZQButton> initWithBgColor(std::string bgColor, std::string selBgColor,
                                                     std::string titleColor);
    // A white title.
    static std::shared_ptr<ZQButton> initWithBgColor(std::string bgColor, std::string selBgColor);
    static std::shared_ptr<ZQButton> initWithStatus(std::int64_t status);

    // A given normal colour applies at once; a given pressed colour from the next touch-down.
    void setBgColor(std::optional<std::string> bgColor, std::optional<std::string> selBgColor);

    void pressTouchDown();
    void pressTouchUpInside();
    void pressUIControlEventTouchDragExit();

    std::int64_t buttonStatus() const { return m_buttonStatus; }
    const std::string& normalBgColorStr() const { return m_normalBgColorStr; }
    const std::string& selBgColorStr() const { return m_selBgColorStr; }
    const std::string& titleColorStr() const { return m_titleColorStr; }
    const std::string& selTitleColorStr() const { return m_selTitleColorStr; }

private:
    void setUp();

    std::int64_t m_buttonStatus = 0;
    std::string m_normalBgColorStr;
    std::string m_selBgColorStr;
    std::string m_titleColorStr;
    std::string m_selTitleColorStr;
};
