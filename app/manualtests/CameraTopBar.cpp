/*
 * Builds a white top bar sized to the status area plus the owner's navigation bar height, holding
 * a back button, a centred title label and a hairline along the bottom.
 */
#include "app/manualtests/CameraTopBar.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

double CameraTopBar::heightFor(ViewController& owner)
{
    const double status = Application::shared().statusBarFrame().height();
    auto* navigation = owner.navigationController();
    // Without a navigation controller the bar height falls back to 44, so a 20-point status area
    // gives 64.
    return status + (navigation ? navigation->navigationBar().frame().height() : 44);
}

CameraTopBar::CameraTopBar(ViewController& owner, std::function<void()> back)
{
    const double width = Screen::main().width();
    const double status = Application::shared().statusBarFrame().height();
    m_height = heightFor(owner);
    m_navView = View::create({0, 0, width, m_height});
    m_navView->setBackgroundColor(Color::white());
    // The button runs from the bottom of the status area to the bottom of the bar, 80 points wide
    // starting at x 15.
    m_leftBtn = std::make_shared<Button>(ButtonType::Custom, Rect{15, status, 80, m_height - status});
    m_leftBtn->setImage(ColorfulImage::kvbBundleImageNamed("cha"), ControlStates::Normal);
    m_leftBtn->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_leftBtn->setAccessibilityIdentifier("navBackButton");
    m_leftBtn->addTarget(ControlEvent::TouchUpInside, [back = std::move(back)](Control&) {
        if (back)
            back();
    });
    // The title size scales with screen width from a 375-point base: 18 on a phone 414 wide gives
    // about 19.9.
    const double titleSize = (Screen::main().idiom() == UserInterfaceIdiom::Pad ? 16 : 18) * width / 375;
    m_title = Label::create({0, 0, width - 130, 36});
    m_title->setCenter({width / 2, m_leftBtn->center().y});
    m_title->setFont(Font::named("PingFangSC-Medium", titleSize));
    m_title->setTextAlignment(TextAlignment::Center);
    // A height of 1/scale is one physical pixel, placed flush with the bar's bottom edge.
    auto line = View::create({0, m_height - 1.0 / Screen::main().scale(), width, 1.0 / Screen::main().scale()});
    line->setBackgroundColor(Color::fromRgb(0xE5E5E5));
    m_navView->addSubview(m_leftBtn);
    m_navView->addSubview(m_title);
    m_navView->addSubview(line);
}

void CameraTopBar::setTitle(const std::string& title)
{
    m_title->setText(title);
}
