/*
 * Builds the top bar every screen shares and answers its heights. viewDidLoad reads each bar part
 * through its lazy getter, which makes the part on first read from the heights of that moment, and
 * then adds it to the view. The title and the buttons take their vertical place from
 * getStatusBarHeight and getNavHeight, so a subclass that overrides the status height changes the
 * bar's geometry. The buttons' actions reach back into the screen through a weak pointer, and
 * popTo searches the navigation stack through the class registry.
 */
#include "app/sharedui/ZQBaseViewController.h"

#include "app/core/Util.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ViewCategory.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TabBarController.h"

using namespace host::ui;

namespace {

// Title colour of both bar buttons, with each 0–255 component scaled to the 0–1 range.
constexpr Color kBarGreen{45.0 / 255, 190.0 / 255, 96.0 / 255, 1.0}; // #2DBE60

// Actions hold the screen weakly (a screen not owned by a shared pointer yet gets none).
std::weak_ptr<ZQBaseViewController> weakSelf(ZQBaseViewController* self)
{
    // weak_from_this gives an empty pointer while no shared pointer owns the screen, and the cast
    // gives an empty pointer for an object that is not a ZQBaseViewController.
    return std::dynamic_pointer_cast<ZQBaseViewController>(self->weak_from_this().lock());
}

} // namespace

ZQBaseViewController::ZQBaseViewController() = default;
ZQBaseViewController::~ZQBaseViewController() = default;

void ZQBaseViewController::viewDidLoad()
{
    // The base loads first so the view exists before its colour and subviews are set.
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white());
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    // navView must be in the view before its children are added to it; a part replaced through its
    // setter before this point is the one added here.
    view()->addSubview(navView());
    // The title getter reads navView and leftBtn to place itself, so it creates the left button if
    // it does not exist yet.
    navView()->addSubview(navTitleLabel());
    navView()->addSubview(leftBtn());
    navView()->addSubview(rightBtn());
    navView()->addSubview(navSeptaorLine());
    // Only a screen that is the root of its stack has nowhere to go back to; a screen outside any
    // navigation controller keeps the button.
    if (auto* nav = navigationController(); nav && nav->viewControllers().size() == 1)
        leftBtn()->setHidden(true);
}

void ZQBaseViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void ZQBaseViewController::backButtonEvent(Control&)
{
    LOG_INFO("手动退出页面");
    // Outside a navigation controller the tap only logs and nothing is dismissed.
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// Empty hook for subclasses; the right button's action reaches it through the weak screen pointer,
// so an override runs.
void ZQBaseViewController::rightButtonEvent(Control&) {}

double ZQBaseViewController::getStatusBarHeight()
{
    // A hidden status bar has no frame to measure: use the height the housing takes.
    if (prefersStatusBarHidden())
        return Util::supportLocalAuthType() == 0 ? 44 : 20;
    // Measured while the status bar shows: a 47-point bar starts every bar part 47 points down.
    return Application::shared().statusBarFrame().height();
}

double ZQBaseViewController::getNavBarHeight()
{
    auto* nav = navigationController();
    // This is the navigation controller's own bar, which this screen replaces with navView;
    // returning 0 makes getNavHeight equal to the status height alone.
    return nav ? nav->navigationBar().frame().height() : 0;
}

// With a 20-point status bar and a 44-point navigation bar this gives 64, which is navView's
// height and the bottom edge of the separator.
double ZQBaseViewController::getNavHeight() { return getStatusBarHeight() + getNavBarHeight(); }

double ZQBaseViewController::getTabBarHeight()
{
    auto* tab = tabBarController();
    // Uses the bounds height and returns 0 when no tab bar controller holds the screen.
    return tab ? tab->tabBar().bounds().height() : 0;
}

void ZQBaseViewController::popTo(const std::string& className)
{
    // The registry answers both whether the name is known and whether a screen is of that class or
    // a subclass.
    auto& registry = host::ClassRegistry::shared();
    if (!registry.hasClass(className))
        return;
    auto* nav = navigationController();
    if (!nav)
        return;
    // The predicate captures the registry by reference and is used only during this call; when
    // nothing matches, the stack stays as it is.
    nav->popToFirstViewController(
        [&](const ViewController& screen) { return registry.isKindOfClass(screen, className); }, true);
}

double ZQBaseViewController::titleFontBaseSize()
{
    // The Pad idiom gets 16 and any other idiom gets 18; navTitleLabel then scales this by the
    // screen width.
    return Screen::main().idiom() == UserInterfaceIdiom::Pad ? 16 : 18;
}

const std::shared_ptr<View>& ZQBaseViewController::navView()
{
    if (!m_navView) {
        // Full screen width and status-plus-navigation height, fixed at first read and not
        // recomputed if the bars change later.
        m_navView = View::create({0, 0, Screen::main().width(), getNavHeight()});
        m_navView->setBackgroundColor(Color::white());
    }
    return m_navView;
}

const std::shared_ptr<Button>& ZQBaseViewController::leftBtn()
{
    if (!m_leftBtn) {
        const double status = getStatusBarHeight();
        // The button sits below the status area and fills the rest of the bar: with status 20 and
        // nav height 64 the frame is {15, 20, 80, 44}.
        m_leftBtn = std::make_shared<Button>(ButtonType::Custom, Rect{15, status, 80, getNavHeight() - status});
        m_leftBtn->setImage(ColorfulImage::kvbBundleImageNamed("cha"), ControlStates::Normal);
        m_leftBtn->titleLabel()->setFont(Font::system(14));
        m_leftBtn->setTitleColor(kBarGreen, ControlStates::Normal);
        m_leftBtn->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        // The action keeps only this weak pointer, so the button never keeps its screen alive.
        std::weak_ptr<ZQBaseViewController> weak = weakSelf(this);
        m_leftBtn->addTarget(host::ui::ControlEvent::TouchUpInside, [weak](Control& sender) {
            // The lock fails once the screen is gone, so a late tap is dropped; backButtonEvent is
            // virtual, so a subclass's override runs.
            if (auto self = weak.lock())
                self->backButtonEvent(sender);
        });
    }
    return m_leftBtn;
}

const std::shared_ptr<Button>& ZQBaseViewController::rightBtn()
{
    if (!m_rightBtn) {
        const double status = getStatusBarHeight();
        // Same vertical extent as the left button; its horizontal place is set by the setRight
        // call that follows.
        m_rightBtn = std::make_shared<Button>(ButtonType::Custom, Rect{0, status, 70, getNavHeight() - status});
        ViewCategory::setRight(*m_rightBtn, Screen::main().width() - 15);
        m_rightBtn->setTitleColor(kBarGreen, ControlStates::Normal);
        m_rightBtn->titleLabel()->setFont(Font::system(14));
        std::weak_ptr<ZQBaseViewController> weak = weakSelf(this);
        m_rightBtn->addTarget(host::ui::ControlEvent::TouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock())
                self->rightButtonEvent(sender);
        });
    }
    return m_rightBtn;
}

const std::shared_ptr<Label>& ZQBaseViewController::navTitleLabel()
{
    if (!m_navTitleLabel) {
        const double width = Screen::main().width();
        // 130 points narrower than the screen to leave room for the buttons; on a 375-point screen
        // that is 245 wide.
        m_navTitleLabel = Label::create({0, 0, width - 130, 36});
        // Centred across navView and on the left button's vertical centre; the centre is not
        // updated if the button moves later.
        m_navTitleLabel->setCenter({navView()->bounds().midX(), leftBtn()->center().y});
        // The size scales with screen width relative to 375: on a 414-point phone 18 × 414 / 375 ≈
        // 19.9.
        m_navTitleLabel->setFont(Font::named("PingFangSC-Medium", titleFontBaseSize() * width / 375));
        m_navTitleLabel->setTextAlignment(TextAlignment::Center);
        m_navTitleLabel->setText("");
    }
    return m_navTitleLabel;
}

const std::shared_ptr<View>& ZQBaseViewController::navSeptaorLine()
{
    if (!m_navSeptaorLine) {
        // One physical pixel: on a scale-3 screen this is 1/3 point.
        const double pixel = 1.0 / Screen::main().scale();
        // Its bottom edge meets the bar's bottom edge at getNavHeight.
        m_navSeptaorLine = View::create({0, getNavHeight() - pixel, Screen::main().width(), pixel});
        m_navSeptaorLine->setBackgroundColor(Color::white());
    }
    return m_navSeptaorLine;
}
