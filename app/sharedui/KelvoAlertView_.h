#pragma once
// The application's own alert: a dimmed full-screen view holding a white card with a title, a message
// and either one or two buttons in a row (cancel / other) or a column of bordered buttons. It shows in
// a window of its own at alert level with a pop, slide or drop animation, and tells the tapped
// button's index to its block.
//
// While shown the window holds the alert and the alert its window, so the caller need not keep a
// reference; dismissing takes the alert out of the window, and both go once the last reference does.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"
#include "host/ui/Window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KelvoAlertView_ : public host::ui::View {
public:
    using ClickIndexBlock = std::function<void(long index)>;

    // The card with a title (optional), a message, and the cancel and other buttons (each optional).
    KelvoAlertView_(std::optional<std::string> title, std::string message, std::optional<std::string> cancelBtnTitle,
                    std::optional<std::string> otherBtnTitle, ClickIndexBlock clickIndexBlock);
    // The card with a title and a message (both optional) over a column of bordered buttons.
    KelvoAlertView_(std::optional<std::string> title, std::optional<std::string> message,
                    std::vector<std::string> plainBtnTitles, ClickIndexBlock clickIndexBlock);

    static std::shared_ptr<KelvoAlertView_> initWithTitle(std::optional<std::string> title, std::string message,
                                                          std::optional<std::string> cancelBtnTitle,
                                                          std::optional<std::string> otherBtnTitle,
                                                          ClickIndexBlock clickIndexBlock);
    static std::shared_ptr<KelvoAlertView_> initWithTitle(std::optional<std::string> title,
                                                          std::optional<std::string> message,
                                                          std::vector<std::string> plainBtnTitles,
                                                          ClickIndexBlock clickIndexBlock);

    void showKelvoAlertView();
    void dismissAlertView();
    void btnClick(host::ui::Button& button);
    void setShowAnimation();

    const ClickIndexBlock& clickBlock() const { return m_clickBlock; }
    void setClickBlock(ClickIndexBlock block) { m_clickBlock = std::move(block); }
    // 0 pop (default), 1 slide in from the left, 2 drop from above; others show without animation.
    long animationStyle() const { return m_animationStyle; }
    void setAnimationStyle(long style) { m_animationStyle = style; }
    bool dontDissmiss() const { return m_dontDissmiss; }
    void setDontDissmiss(bool value) { m_dontDissmiss = value; }
    const std::string& cancelBtnColorHex() const { return m_cancelBtnColorHex; }
    void setCancelBtnColorHex(std::string hex);

    const std::shared_ptr<host::ui::Window>& alertWindow() const { return m_alertWindow; }
    void setAlertWindow(std::shared_ptr<host::ui::Window> window) { m_alertWindow = std::move(window); }
    const std::shared_ptr<host::ui::View>& alertView() const { return m_alertView; }
    const std::shared_ptr<host::ui::Label>& titleLab() const { return m_titleLab; }
    const std::shared_ptr<host::ui::Label>& messageLab() const { return m_messageLab; }
    const std::shared_ptr<host::ui::Button>& cancelBtn() const { return m_cancelBtn; }
    const std::shared_ptr<host::ui::Button>& otherBtn() const { return m_otherBtn; }
    // The buttons of the card, by index (tag minus 1000).
    std::vector<host::ui::Button*> buttons() const;

    // The card's width: 0.85 of the screen's width from 375 points up, else 300.
    static double cardWidth();
    // A size scaled by the screen's width over 375.
    static double scaled(double size);

private:
    void buildAlertAndCard();
    std::shared_ptr<host::ui::Button> makeButton(const std::string& title);

    ClickIndexBlock m_clickBlock;
    long m_animationStyle = 0;
    bool m_dontDissmiss = false;
    std::string m_cancelBtnColorHex;
    std::shared_ptr<host::ui::Window> m_alertWindow;
    std::shared_ptr<host::ui::View> m_alertView;
    std::shared_ptr<host::ui::Label> m_titleLab;
    std::shared_ptr<host::ui::Label> m_messageLab;
    std::shared_ptr<host::ui::Button> m_cancelBtn;
    std::shared_ptr<host::ui::Button> m_otherBtn;
};
