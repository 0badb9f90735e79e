#pragma once
// A minimal screen for a station's shunt notice: a round badge in the notice's colour with the order
// number and the model name. Nothing opens it yet; a caller sets the three values and pushes it.
// The values are read once, when the screen loads.
#include "app/sharedui/ZQBaseViewController.h"

#include <memory>
#include <string>

class ZQShuntReportViewController : public ZQBaseViewController {
public:
    ZQShuntReportViewController();

    void setColorHexStr(std::string text) { m_colorHexStr = std::move(text); }
    const std::string& colorHexStr() const { return m_colorHexStr; }
    void setOrderNo(std::string text) { m_orderNo = std::move(text); }
    const std::string& orderNo() const { return m_orderNo; }
    void setModelName(std::string text) { m_modelName = std::move(text); }
    const std::string& modelName() const { return m_modelName; }

    void viewDidLoad() override;
    void updateUI();

    const std::shared_ptr<host::ui::View>& shuntView() const { return m_shuntView; }
    const std::shared_ptr<host::ui::Label>& orderlabel() const { return m_orderlabel; }
    const std::shared_ptr<host::ui::Label>& modelLabel() const { return m_modelLabel; }

private:
    // The badge and its two labels (the layout of the screen's interface file).
    void loadInterface();

    std::string m_colorHexStr;
    std::string m_orderNo;
    std::string m_modelName;
    std::shared_ptr<host::ui::View> m_shuntView;
    std::shared_ptr<host::ui::Label> m_orderlabel;
    std::shared_ptr<host::ui::Label> m_modelLabel;
};
