/*
 * Draws the floating debug badge as its own small window. It shows the channel name over the
 * environment's name, takes a background colour per environment, and can be dragged with a finger.
 * It is faint while idle and fully opaque while touched.
 */
#include "app/shell/ZQDebugWindow.h"

#include "app/core/DataManager.h"
#include "app/request/VeltraServerConfig.h"
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/ui/Label.h"

#include <fmt/format.h>

using namespace host::ui;

// Starts at the left edge, 200 points down, 70 points square.
ZQDebugWindow::ZQDebugWindow() : Window(Rect{0, 200, 70, 70})
{
    layer()->setCornerRadius(10);
    setClipsToBounds(true);
    setBackgroundColor(Color::red());
    // Above the alerts: the badge stays reachable whatever is shown.
    setWindowLevel(WindowLevel::Alert + 1);
    setRootViewController(std::make_shared<ViewController>());
    setAccessibilityIdentifier("debugWindow");
    ui();
    setAlpha(kIdleAlpha);
}

void ZQDebugWindow::ui()
{
    m_label = Label::create();
    // The label covers the whole badge, and with unlimited lines it shows the channel on the first
    // line and the environment on the second.
    m_label->setFrame(bounds());
    m_label->setNumberOfLines(0);
    m_label->setFont(Font::system(13));
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setTextColor(Color::white());
    m_label->setAccessibilityIdentifier("debugWindowLabel");
    addSubview(m_label);
    updateUI();
}

void ZQDebugWindow::updateUI()
{
    // No channel name gives an empty first line.
    const std::string channel = DataManager::sharedInstance().getChannelName().value_or("");
    std::string name;
    switch (VeltraServerConfig::sharedInstance().serverState()) {
    case VeltraServerState::Production:
        setBackgroundColor(Color::red());
        name = "RELEASE";
        break;
    case VeltraServerState::Uat:
        setBackgroundColor(Color::green());
        name = "UAT";
        break;
    case VeltraServerState::Development:
        setBackgroundColor(Color::lightGray());
        name = "Dev";
        break;
    default:
        // An unknown state keeps the colour and names nothing.
        break;
    }
    m_label->setText(fmt::format("{}\n{}", channel, name));
}

void ZQDebugWindow::touchesBegan(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    m_beganPoint = touches.front()->location(this);
    setAlpha(1.0);
}

void ZQDebugWindow::touchesMoved(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    const Point now = touches.front()->location(this);
    Point c = center();
    // The centre moves by the finger's offset from where the touch began. For example, a touch
    // begun at (10,10) and now at (15,12) moves the badge by (5,2), which keeps that point under
    // the finger.
    c.x += now.x - m_beganPoint.x;
    c.y += now.y - m_beganPoint.y;
    setCenter(c);
    setAlpha(1.0);
}

void ZQDebugWindow::touchesEnded(const TouchSet&, const Event&)
{
    // Fades back to kIdleAlpha over 0.3 s; the weak reference lets the badge be released during
    // the animation.
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    View::animate(0.3, [weak] {
        if (auto self = weak.lock())
            self->setAlpha(kIdleAlpha);
    });
}
