#pragma once
// The settings screen: the software version, the problem report, and "重新查询型号", which after a
// confirmation throws the inspection away and starts the flow over at the start screen so that the
// phone's model is matched again. Every more-menu opens it by name.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class ZQAssistButton;

class ZQSettingsViewController : public ZQBaseViewController,
                                 public host::ui::TableViewDataSource,
                                 public host::ui::TableViewDelegate {
public:
    struct Row {
        std::string title;
        std::string value; // empty: a row that opens something
    };

    ZQSettingsViewController();

    void viewDidLoad() override;

    const std::vector<std::string>& headerContents() const { return m_headerContents; }
    const std::vector<std::vector<Row>>& cellContents() const { return m_cellContents; }
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ZQAssistButton>& clearButton() const { return m_clearButton; }

    // The re-query confirmation; its buttons answer through alertViewClickedButtonAtIndex.
    void tapClearData();
    // Button 1 ("确认") runs the reset; any other button does nothing.
    void alertViewClickedButtonAtIndex(int buttonIndex);
    // The reset's clearing step.
    void clearTestData();

    int numberOfSections(host::ui::TableView&) override;
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForHeader(host::ui::TableView&, int section) override;
    std::optional<double> heightForFooter(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::View> viewForHeader(host::ui::TableView&, int section) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

private:
    void baseUI();
    void push(const std::string& className);

    std::vector<std::string> m_headerContents;
    std::vector<std::vector<Row>> m_cellContents;
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::shared_ptr<ZQAssistButton> m_clearButton;
};
