/*
 * Builds the standard operator-test page in code. A hand-made top bar, whose four views are each
 * created on first access, sits above a container that holds the step badge, picture, title, hint
 * and buttons, all placed with constraints. viewDidLoad adds the bar before the base's set-up and
 * builds the page after it. The setters for texts and the picture load the view first, so screens
 * may fill them in before it appears. Every control holds the controller only weakly, and every
 * verdict shows a toast in the page before AppBaseViewController records it.
 */
#include "app/manualtests/AppTestViewController.h"

#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQToast.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"

using namespace host::ui;

namespace {

// The width is read afresh on each call. The scaled sizes take 375 points as their base, so on a
// 414-point screen scaled(16) gives 16 × 414 / 375 ≈ 17.7.
double screenWidth() { return Screen::main().width(); }
// Font sizes of the page grow with the screen's width.
double scaled(double size) { return size * screenWidth() / 375; }

// The same look as the other screens' bars: 18 (16 on a pad) scaled title, the close picture.
double titleFontBaseSize() { return Screen::main().idiom() == UserInterfaceIdiom::Pad ? 16 : 18; }

} // namespace

AppTestViewController::AppTestViewController() = default;

AppTestViewController::~AppTestViewController() = default;

// ---- The top bar ----

double AppTestViewController::getNavHeight() const
{
    // The navigation bar's height counts only while a navigation controller holds this screen;
    // without one the page starts right under the status bar. For example, a 20-point status bar
    // and a 44-point navigation bar give 64.
    const double status = Application::shared().statusBarFrame().height();
    auto* navigation = navigationController();
    return status + (navigation ? navigation->navigationBar().frame().height() : 0);
}

const std::shared_ptr<View>& AppTestViewController::navView()
{
    // The bar is measured once, at first access, so a later change in the status or navigation bar
    // does not resize it.
    if (!m_navView) {
        m_navView = View::create({0, 0, screenWidth(), getNavHeight()});
        m_navView->setBackgroundColor(Color::white());
    }
    return m_navView;
}

const std::shared_ptr<Button>& AppTestViewController::leftBtn()
{
    if (!m_leftBtn) {
        // The button runs from the bottom of the status bar to the bottom of the bar, 80 points
        // wide at x 15, with its picture pushed to the left edge.
        const double status = Application::shared().statusBarFrame().height();
        m_leftBtn = std::make_shared<Button>(ButtonType::Custom, Rect{15, status, 80, getNavHeight() - status});
        m_leftBtn->setImage(ColorfulImage::kvbBundleImageNamed("cha"), ControlStates::Normal);
        m_leftBtn->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        m_leftBtn->setAccessibilityIdentifier("navBackButton");
        // The target captures a weak reference, so the button does not keep the controller alive.
        // Once the controller is gone, a tap does nothing.
        std::weak_ptr<host::Object> weak = weak_from_this();
        m_leftBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::dynamic_pointer_cast<AppTestViewController>(weak.lock()))
                self->backButtonEvent();
        });
    }
    return m_leftBtn;
}

const std::shared_ptr<Label>& AppTestViewController::navTitleLabel()
{
    if (!m_navTitleLabel) {
        // Taking 130 off the width leaves 65 points on each side for the close button. The label
        // is centred horizontally on the bar and vertically on the close button, and calling
        // leftBtn here creates that button if it does not exist yet.
        m_navTitleLabel = Label::create({0, 0, screenWidth() - 130, 36});
        m_navTitleLabel->setCenter({navView()->bounds().midX(), leftBtn()->center().y});
        m_navTitleLabel->setFont(Font::named("PingFangSC-Medium", scaled(titleFontBaseSize())));
        m_navTitleLabel->setTextAlignment(TextAlignment::Center);
    }
    return m_navTitleLabel;
}

const std::shared_ptr<View>& AppTestViewController::navSeptaorLine()
{
    if (!m_navSeptaorLine) {
        // The line is one physical pixel tall, for example 1/3 point on a 3x screen, and it sits
        // flush with the bar's bottom edge.
        const double pixel = 1.0 / Screen::main().scale();
        m_navSeptaorLine = View::create({0, getNavHeight() - pixel, screenWidth(), pixel});
        m_navSeptaorLine->setBackgroundColor(Color::white());
    }
    return m_navSeptaorLine;
}

// ---- Building the page ----

void AppTestViewController::viewDidLoad()
{
    // The bar first (measured while the navigation bar still counts), then the base's set-up, then
    // the page.
    view()->addSubview(navView());
    // navTitleLabel() already creates leftBtn to read its centre, so the next line adds that same
    // button rather than a new one.
    navView()->addSubview(navTitleLabel());
    navView()->addSubview(leftBtn());
    navView()->addSubview(navSeptaorLine());
    // The base's set-up runs after the bar is in place and before baseUI, which reads the bar's
    // frame height to place the container.
    AppBaseViewController::viewDidLoad();
    baseUI();
}

void AppTestViewController::baseUI()
{
    auto& root = *view();
    root.setBackgroundColor(Color::white());
    const double width = screenWidth();

    m_containerView = View::create();
    root.addSubview(m_containerView);
    // The bar height is captured as a number when the page is built, so the container does not
    // follow any later change to the bar.
    const double top = navView()->frame().height();
    makeConstraints(*m_containerView, [&](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(&root);
        make.top().equalTo(&root).offset(top);
    });

    m_stepLabel = Label::create();
    // The badge shows indexStr() once, at build time; nothing here refreshes it later.
    m_stepLabel->setText(indexStr());
    m_stepLabel->setTextAlignment(TextAlignment::Center);
    m_stepLabel->setTextColor(hexColor("A0A5C1"));
    // This is black at 3% alpha, a faint grey pill behind the grey badge text.
    m_stepLabel->setBackgroundColor(ColorCategory::zq_colorWithHexString("000000", 0.03));
    m_stepLabel->setFont(Font::named("PingFangSC-Medium", scaled(12)));
    m_stepLabel->layer()->setCornerRadius(10);
    m_stepLabel->setClipsToBounds(true);
    m_containerView->addSubview(m_stepLabel);
    makeConstraints(*m_stepLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(m_containerView);
        make.top().equalTo(m_containerView).offset(20);
        make.width().equalTo(52);
        make.height().equalTo(20);
    });

    m_contentImageView = ImageView::create();
    m_contentImageView->setContentMode(ContentMode::ScaleAspectFit);
    m_contentImageView->setUserInteractionEnabled(true);
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_contentImageView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<AppTestViewController>(weak.lock()))
            self->tapContentImage();
    }));
    m_containerView->addSubview(m_contentImageView);
    makeConstraints(*m_contentImageView, [&](ConstraintMaker& make) {
        make.centerX().equalTo(m_containerView);
        make.top().equalTo(m_stepLabel->bottomAnchor()).offset(24);
        // The picture is square and scales with the width: 200 points on a 375-point screen, 220.8
        // on a 414-point one.
        make.width().height().equalTo(width * 200 / 375);
    });

    // Each label this helper makes is already centred, multi-line, 16 scaled and added to the
    // container; the caller supplies only its constraints.
    auto textLabel = [&](const char* font) {
        auto label = Label::create();
        label->setFont(Font::named(font, scaled(16)));
        label->setTextColor(hexColor("454545"));
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setAdjustsFontSizeToFitWidth(true);
        m_containerView->addSubview(label);
        return label;
    };
    m_hintTitleLabel = textLabel("PingFangSC-Medium");
    makeConstraints(*m_hintTitleLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_contentImageView->bottomAnchor()).offset(width * 20 / 375);
        make.left().right().equalTo(m_containerView).inset(20);
    });
    m_hintLabel = textLabel("PingFangSC-Regular");
    m_hintLabel->setText(ZQLocalized("测试"));
    makeConstraints(*m_hintLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_hintTitleLabel->bottomAnchor()).offset(10);
        make.left().right().equalTo(m_containerView).inset(20);
    });

    // The red button is centred 34 points above the container's bottom at 158×50 until
    // loadNormalBtn moves it beside the green one. Tapping it records an operator failure through
    // testFailed().
    m_button = ZQButton::initWithBgColor("FF6B6B", "FD5151");
    ButtonCategory::setUpperTitle(*m_button, ZQLocalized("异常"));
    m_button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<AppTestViewController>(weak.lock()))
            self->testFailed();
    });
    m_containerView->addSubview(m_button);
    makeConstraints(*m_button, [&](ConstraintMaker& make) {
        make.centerX().equalTo(m_containerView);
        make.bottom().equalTo(m_containerView).offset(-34);
        make.width().equalTo(158);
        make.height().equalTo(50);
    });
}

void AppTestViewController::viewDidLayoutSubviews()
{
    AppBaseViewController::viewDidLayoutSubviews();
    // The reserved slot holds no view, so it never moves from the origin.
    m_selectButtonY = m_reservedSlot.maxY();
}

// ---- Texts and pictures ----

void AppTestViewController::setTitle(std::string title) { navTitleLabel()->setText(std::move(title)); }

void AppTestViewController::setHintTitle(const std::string& text)
{
    // Loading the view first makes the labels exist, so a screen may call these setters before the
    // view has appeared.
    loadViewIfNeeded();
    m_hintTitleLabel->setText(text);
}

void AppTestViewController::setCheckingHint(const std::string& text)
{
    loadViewIfNeeded();
    m_hintLabel->setText(text);
}

void AppTestViewController::setContentImage(const std::string& imageName)
{
    loadViewIfNeeded();
    m_contentImageView->setImage(ColorfulImage::kvbBundleImageNamed(imageName));
}

void AppTestViewController::setResultImage(const std::string&) {}

void AppTestViewController::setResultImageHidden(bool) {}

// ---- Buttons ----

void AppTestViewController::loadNormalBtn()
{
    // A second call returns here, so the green button is never added twice and the layout is not
    // rebuilt again.
    loadViewIfNeeded();
    if (m_normalButton)
        return;
    m_normalButton = ZQButton::initWithBgColor("10CE6F", "0DBA63");
    ButtonCategory::setUpperTitle(*m_normalButton, ZQLocalized("正常"));
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_normalButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<AppTestViewController>(weak.lock()))
            self->tapNormalButton();
    });
    m_containerView->addSubview(m_normalButton);
    // This replaces the red button's centred layout. The red button now runs from 15 points off
    // the left edge to 13 points short of the green one, 48 high and 43 above the bottom. The
    // green button copies its width, height and bottom and sits 15 points off the right edge, so
    // on a 375-point screen each button is (375 − 43) / 2 = 166 points wide.
    remakeConstraints(*m_button, [&](ConstraintMaker& make) {
        make.left().equalTo(m_containerView).offset(15);
        make.right().equalTo(m_normalButton->leftAnchor()).offset(-13);
        make.height().equalTo(48);
        make.bottom().equalTo(m_containerView).offset(-43);
    });
    makeConstraints(*m_normalButton, [&](ConstraintMaker& make) {
        make.right().equalTo(m_containerView).offset(-15);
        make.width().height().bottom().equalTo(m_button);
    });
}

void AppTestViewController::tapNormalButton() { testPass(); }

void AppTestViewController::hiddenAbnormalBtn(bool hidden)
{
    loadViewIfNeeded();
    // Hiding keeps the button's constraints, so a green button beside it keeps its half-row place.
    m_button->setHidden(hidden);
}

void AppTestViewController::customizeDefaultBtn(const std::function<void(ZQButton&)>& block)
{
    loadViewIfNeeded();
    // An empty block is ignored.
    if (block)
        block(*m_button);
}

void AppTestViewController::setAssistButtonTitle(const std::string& title)
{
    loadViewIfNeeded();
    // The assist button is created on the first call and only retitled afterwards. Both paths then
    // lay it out again.
    if (!m_assistButton) {
        m_assistButton = ZQAssistButton::initWithTitle(title);
        std::weak_ptr<host::Object> weak = weak_from_this();
        m_assistButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::dynamic_pointer_cast<AppTestViewController>(weak.lock()))
                self->tapAssistButton();
        });
        m_containerView->addSubview(m_assistButton);
    } else {
        m_assistButton->setAssTitle(title);
    }
    layoutAssistButton();
}

void AppTestViewController::layoutAssistButton()
{
    // The assist button is centred 18 points below the hint and can be no wider than the screen.
    remakeConstraints(*m_assistButton, [&](ConstraintMaker& make) {
        make.centerX().equalTo(m_containerView);
        make.top().equalTo(m_hintLabel->bottomAnchor()).offset(18);
        make.width().lessThanOrEqualTo(screenWidth());
    });
}

// ---- Verdicts ----

void AppTestViewController::showToast(bool pass)
{
    // The toast appears inside this screen's own view.
    if (pass)
        ZQToast::showPassIn(*view());
    else
        ZQToast::showFailIn(*view());
}

// The toast comes first, then the result-picture calls, which do nothing on this page, then the
// base records the pass.
void AppTestViewController::testPass()
{
    showToast(true);
    setResultImage("pass_new.png");
    setResultImageHidden(false);
    AppBaseViewController::testPass();
}

// The untyped failure is recorded as the operator's, with TestResultType::Operator.
void AppTestViewController::testFailed()
{
    showToast(false);
    setResultImage("failed_new.png");
    setResultImageHidden(false);
    AppBaseViewController::testFailedWithType(TestResultType::Operator);
}

// Unlike the other verdicts, "not supported" shows no toast.
void AppTestViewController::testNotSupport()
{
    setResultImage("failed_new.png");
    setResultImageHidden(false);
    AppBaseViewController::testNotSupport();
}

// The typed verdicts skip the result-picture calls and show only the toast before the base records
// them.
void AppTestViewController::testPassWithType(TestResultType type)
{
    showToast(true);
    AppBaseViewController::testPassWithType(type);
}

void AppTestViewController::testFailedWithType(TestResultType type)
{
    showToast(false);
    AppBaseViewController::testFailedWithType(type);
}

void AppTestViewController::testFailed(TestResultCode code, TestResultType type)
{
    showToast(false);
    AppBaseViewController::testFailed(code, type);
}
