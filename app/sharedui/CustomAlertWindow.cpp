/*
 * Builds a window sized from its text, places it by the position option and centres a spinner and
 * the label inside it. show and dismiss only change its key state.
 */
#include "app/sharedui/CustomAlertWindow.h"

#include "host/ui/Screen.h"

using namespace host::ui;

CustomAlertWindow::CustomAlertWindow(long positionOption, const std::string& infoText)
{
    m_infoLabel = Label::create();
    m_infoLabel->setText(infoText);
    m_infoLabel->setTextAlignment(TextAlignment::Center);
    m_infoLabel->setFont(Font::system(15));
    m_infoLabel->setTextColor(Color::white());
    // The label is sized to its text first because the window's size is derived from it.
    m_infoLabel->sizeToFit();
    const Size text = m_infoLabel->frame().size;
    // Adds 70 points of padding on each axis: a 100 x 18 label gives a 170 x 88 window.
    const double w = text.width + 70, h = text.height + 70;

    const Rect screen = Screen::main().bounds();
    setFrame({0, 0, w, h});
    switch (positionOption) {
    case 0: setCenter({screen.midX(), 30}); break;
    case 1: setCenter(screen.center()); break;
    case 2: setCenter({screen.midX(), screen.height() - 30}); break;
    // Unknown options keep the window's top edge at y = 0.
    default: setFrame({screen.midX() - w / 2, 0, w, h}); break;
    }
    setBackgroundColor(Color::fromRgb255(64, 64, 64, 0.7));
    layer()->setCornerRadius(5);
    setWindowLevel(WindowLevel::Alert + 1);

    m_indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    m_indicator->setColor(Color::white());
    m_indicator->setFrame({0, 0, 25, 25});
    // The spinner sits 15 points above the window centre and the label 10 below; in a 170 x 88
    // window that is (85, 29) and (85, 54).
    m_indicator->setCenter({w / 2, h / 2 - 15});
    addSubview(m_indicator);
    m_infoLabel->setCenter({w / 2, h / 2 + 10});
    addSubview(m_infoLabel);
    m_indicator->startAnimating();
}

std::shared_ptr<CustomAlertWindow> CustomAlertWindow::aletWindowWithPositionOption(long positionOption,
                                                                                   const std::string& infoText)
{
    return std::make_shared<CustomAlertWindow>(positionOption, infoText);
}

void CustomAlertWindow::setShowIndicator(bool show)
{
    if (show) {
        m_indicator->setHidden(false);
        m_indicator->startAnimating();
    } else {
        m_indicator->setHidden(true);
        // stopAnimating is called only while the spinner is animating.
        if (m_indicator->isAnimating())
            m_indicator->stopAnimating();
    }
}

void CustomAlertWindow::setInfoText(const std::string& text) { m_infoLabel->setText(text); }

void CustomAlertWindow::show() { makeKeyAndVisible(); }

void CustomAlertWindow::dismiss() { resignKeyWindow(); }
