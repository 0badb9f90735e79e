/*
 * Builds a static failure page, stacked and centred: an icon, a fixed title, the message given
 * through setErrorMessage, and a fixed hint. setErrorMessage has to be called before the view
 * loads. ui() copies m_errorMessage into the label once, and a later call changes only the stored
 * string.
 */
#include "app/shell/ZQModelFeedbackController.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQModelFeedbackController::ZQModelFeedbackController() { setClassName("ZQModelFeedbackController"); }

void ZQModelFeedbackController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    ui();
}

void ZQModelFeedbackController::ui()
{
    const double W = Screen::main().width();
    // Sizes scale against a 375-point-wide screen. On a 414-point screen, s is about 1.104, so the
    // 18-point title becomes about 19.9 points. In the image offset only the nav height is scaled;
    // the extra 92 is not.
    const double s = W / 375.0;
    auto& root = *view();
    root.setBackgroundColor(Color::white());

    auto image = std::make_shared<ImageView>(imageNamed("errorIcon"));
    root.addSubview(image);
    makeConstraints(*image, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view());
        make.top().equalTo(view()).offset(getNavHeight() * s + 92);
    });

    m_titleLabel = Label::create();
    m_titleLabel->setText(ZQLocalized("抱歉，获取型号失败"));
    m_titleLabel->setFont(Font::named("PingFangSC-Medium", 18 * s));
    m_titleLabel->setTextColor(ColorCategory::zq_colorWithHexString("333333"));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    root.addSubview(m_titleLabel);
    makeConstraints(*m_titleLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view());
        make.width().equalTo(view());
        make.top().equalTo(image->bottomAnchor()).offset(20);
    });

    m_messageLabel = Label::create();
    m_messageLabel->setText(m_errorMessage);
    m_messageLabel->setFont(Font::named("PingFangSC-Regular", 14 * s));
    m_messageLabel->setTextColor(ColorCategory::zq_colorWithHexString("6D7793"));
    // Zero lines lets a long error message wrap over as many lines as it needs inside the 16-point
    // side margins.
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setAccessibilityIdentifier("feedbackMessage");
    root.addSubview(m_messageLabel);
    makeConstraints(*m_messageLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(view()).offset(16);
        make.right().equalTo(view()).offset(-16);
        make.top().equalTo(m_titleLabel->bottomAnchor()).offset(20);
    });

    m_hintLabel = Label::create();
    m_hintLabel->setText(ZQLocalized("请截图保存并联系客服解决吧～"));
    m_hintLabel->setFont(Font::named("PingFangSC-Regular", 14 * s));
    m_hintLabel->setTextColor(ColorCategory::zq_colorWithHexString("333333"));
    m_hintLabel->setNumberOfLines(0);
    m_hintLabel->setTextAlignment(TextAlignment::Center);
    root.addSubview(m_hintLabel);
    makeConstraints(*m_hintLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view());
        // The hint takes the message label's width, so both wrap within the same margins.
        make.width().equalTo(m_messageLabel);
        make.top().equalTo(m_messageLabel->bottomAnchor()).offset(20);
    });
}
