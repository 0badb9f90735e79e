#pragma once
// A small floating progress window: a spinner above a line of white text on a dark translucent
// rounded box, above the alert level, at the top, middle or bottom of the screen.
#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/Label.h"
#include "host/ui/Window.h"

#include <memory>
#include <string>

class CustomAlertWindow : public host::ui::Window {
public:
    // 0 centred 30 points below the top, 1 in the middle, 2 centred 30 points above the bottom; any
    // other value horizontally centred with its top at the screen's top.
    CustomAlertWindow(long positionOption, const std::string& infoText);
    static std::shared_ptr<CustomAlertWindow> aletWindowWithPositionOption(long positionOption,
                                                                           const std::string& infoText);

    void setShowIndicator(bool show);
    // Replaces the text; the window keeps its size.
    void setInfoText(const std::string& text);
    void show();
    void dismiss();

    const std::shared_ptr<host::ui::ActivityIndicatorView>& mIndicatorView() const { return m_indicator; }
    const std::shared_ptr<host::ui::Label>& infoLabel() const { return m_infoLabel; }

private:
    std::shared_ptr<host::ui::ActivityIndicatorView> m_indicator;
    std::shared_ptr<host::ui::Label> m_infoLabel;
};
