/*
 * Shows a shunt notice as a round coloured badge, centred on a white page, with the order number
 * and the model name stacked below it. viewDidLoad builds the views in loadInterface and then
 * fills them in updateUI. updateUI reads the three strings the caller set beforehand, so setting
 * them after the page has loaded changes nothing until updateUI runs again.
 */
#include "app/shell/ZQShuntReportViewController.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQShuntReportViewController::ZQShuntReportViewController() { setClassName("ZQShuntReportViewController"); }

void ZQShuntReportViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // loadInterface must come first, because updateUI dereferences the badge and the labels it
    // creates.
    loadInterface();
    updateUI();
}

void ZQShuntReportViewController::loadInterface()
{
    // The screen width sizes the badge here and sets its corner radius in updateUI; on a
    // 390-point-wide screen the badge is 195 points square.
    const double W = Screen::main().width();
    auto& root = *view();
    root.setBackgroundColor(Color::white());

    // Half the screen wide and as high: with a radius of a quarter of the width it is a circle.
    m_shuntView = std::make_shared<View>();
    m_shuntView->setAccessibilityIdentifier("shuntView");
    root.addSubview(m_shuntView);
    makeConstraints(*m_shuntView, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view());
        // The badge's top sits 60 points below the navigation height, so it clears the bar
        // whatever that height is.
        make.top().equalTo(view()).offset(getNavHeight() + 60);
        make.width().height().equalTo(W * 0.5);
    });

    m_orderlabel = Label::create();
    m_orderlabel->setFont(Font::boldSystem(24));
    m_orderlabel->setTextColor(ColorCategory::zq_colorWithHexString("333333"));
    m_orderlabel->setTextAlignment(TextAlignment::Center);
    // Zero lines lets a long order number wrap; the label then grows downward and pushes the model
    // label, which is anchored to its bottom.
    m_orderlabel->setNumberOfLines(0);
    m_orderlabel->setAccessibilityIdentifier("shuntOrder");
    root.addSubview(m_orderlabel);
    makeConstraints(*m_orderlabel, [&](ConstraintMaker& make) {
        make.left().equalTo(view()).offset(20);
        make.right().equalTo(view()).offset(-20);
        make.top().equalTo(m_shuntView->bottomAnchor()).offset(30);
    });

    m_modelLabel = Label::create();
    m_modelLabel->setFont(Font::system(18));
    m_modelLabel->setTextColor(ColorCategory::zq_colorWithHexString("6D7793"));
    m_modelLabel->setTextAlignment(TextAlignment::Center);
    m_modelLabel->setNumberOfLines(0);
    m_modelLabel->setAccessibilityIdentifier("shuntModel");
    root.addSubview(m_modelLabel);
    makeConstraints(*m_modelLabel, [&](ConstraintMaker& make) {
        // The model label copies the order label's left and right edges, so it shares the same
        // 20-point side margins.
        make.left().right().equalTo(m_orderlabel);
        make.top().equalTo(m_orderlabel->bottomAnchor()).offset(12);
    });
}

void ZQShuntReportViewController::updateUI()
{
    // Text that is not six hex digits gives the clear colour.
    m_shuntView->setBackgroundColor(ColorCategory::zq_colorWithHexString(m_colorHexStr));
    m_shuntView->layer()->setCornerRadius(Screen::main().width() * 0.5 * 0.5);
    m_shuntView->setClipsToBounds(true);
    m_orderlabel->setText(m_orderNo);
    m_modelLabel->setText(m_modelName);
}
