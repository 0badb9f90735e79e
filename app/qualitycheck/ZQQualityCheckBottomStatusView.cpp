/*
 * Builds the quality-check footer bar: one full-width main button, plus two hand-over buttons that
 * share its row and start hidden. apply uses mainTitle to choose between them. A title shows the
 * main button with that title; no title shows the pair instead. Each tap is sent on its own
 * Subject for the screen to subscribe to.
 */
#include "app/qualitycheck/ZQQualityCheckBottomStatusView.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

// Every button sits 10 points below the top and 20 above the bottom, so in the screen's 80-point
// footer each one is 50 points tall.
ZQQualityCheckBottomStatusView::ZQQualityCheckBottomStatusView(const Rect& frame) : View(frame)
{
    setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    m_btn = makeButton();
    m_btn->setAccessibilityIdentifier("qcMainButton");
    makeConstraints(*m_btn, [&](ConstraintMaker& make) {
        make.top().equalTo(this).offset(10);
        make.bottom().equalTo(this).offset(-20);
        make.left().right().equalTo(this).inset(15);
    });
    m_leftButton = makeButton();
    m_leftButton->setTitle(localizedText("人工继续检测"));
    m_leftButton->setAccessibilityIdentifier("qcManualButton");
    m_rightButton = makeButton();
    m_rightButton->setTitle(localizedText("Tarvo检测"));
    m_rightButton->setAccessibilityIdentifier("qcStationButton");
    makeConstraints(*m_leftButton, [&](ConstraintMaker& make) {
        make.top().equalTo(this).offset(10);
        make.bottom().equalTo(this).offset(-20);
        make.left().equalTo(this).offset(15);
    });
    makeConstraints(*m_rightButton, [&](ConstraintMaker& make) {
        make.top().equalTo(this).offset(10);
        make.bottom().equalTo(this).offset(-20);
        make.left().equalTo(m_leftButton->rightAnchor()).offset(10);
        make.right().equalTo(this).offset(-15);
        // The right button is 1.678 times as wide as the left one. On a 375-point bar, 375 − 15 −
        // 10 − 15 = 335 points, which splits as about 125 for the left button and 210 for the
        // right.
        make.width().equalTo(m_leftButton).multipliedBy(1.678);
    });
    m_leftButton->setHidden(true);
    m_rightButton->setHidden(true);
    m_btn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { m_btnClickSignal.sendNext(nullptr); });
    m_leftButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { m_continueSignal.sendNext(nullptr); });
    m_rightButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { m_robotCheckSignal.sendNext(nullptr); });
}

std::shared_ptr<ZQQualityCheckBottomStatusView> ZQQualityCheckBottomStatusView::create(const Rect& frame)
{
    return std::make_shared<ZQQualityCheckBottomStatusView>(frame);
}

std::shared_ptr<Button> ZQQualityCheckBottomStatusView::makeButton()
{
    auto button = Button::create();
    button->setBackgroundColor(ColorCategory::zq_colorWithHexString("#5772ff"));
    button->layer()->setCornerRadius(4);
    button->titleLabel()->setFont(Font::system(15));
    button->setTitleColor(Color::white());
    addSubview(button);
    return button;
}

std::optional<std::string> ZQQualityCheckBottomStatusView::mainTitle(const ZQQualityCheckStatusRenderModel& m)
{
    const auto c = m.checkedItemCount;
    const auto d = m.stepCount;
    const auto f = m.nonsupportCount;
    // The station branch is taken whenever an item is being checked, even outside the new flow, so
    // checking always gives the pause title. The test c = d > 0 runs before c = f > 0, so the
    // report title wins when d equals f. Example: new flow, 12 steps, 5 unsupported, 5 checked
    // gives no title and the two hand-over buttons; with 6 checked it gives the continue title.
    if (m.isTarvoNewFlow || m.checking) {
        if (m.checking)
            return localizableText("暂停检测");
        if (c > 0 && c == d)
            return localizableText("生成报告");
        if (c > 0 && c == f)
            return std::nullopt;
        return c <= 0 ? localizableText("开始检测") : localizableText("继续检测");
    }
    if (c <= 0)
        return localizableText("开始检测");
    return c != d ? localizableText("继续检测") : localizableText("生成报告");
}

// Each call first resets to the main-button layout, so what shows depends only on this model and
// not on the previous call.
void ZQQualityCheckBottomStatusView::apply(const ZQQualityCheckStatusRenderModel& model)
{
    m_leftButton->setHidden(true);
    m_rightButton->setHidden(true);
    m_btn->setHidden(false);
    auto title = mainTitle(model);
    if (!title) {
        m_btn->setHidden(true);
        m_leftButton->setHidden(false);
        m_rightButton->setHidden(false);
        return;
    }
    ButtonCategory::setUpperTitle(*m_btn, localizedText(*title));
}
