#pragma once
// What the phone knows about itself, in five titled sections (versions, identity and sizes, processor
// and network, resolutions, biometrics), and a footer button that throws the inspection data away and
// starts over at the start screen so that the model is matched again. Two hidden entries: five taps on
// the first row and the engineering code open the engineering mode; five taps on "Hardware Model"
// and the log code offer the two log viewers. The tap counters live for the process.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/TableView.h"

#include <functional>
#include <string>
#include <vector>

class ZQDeviceInfoViewController : public ZQBaseViewController,
                                   public host::ui::TableViewDataSource,
                                   public host::ui::TableViewDelegate {
public:
    ZQDeviceInfoViewController();

    void viewDidLoad() override;
    void loadData(const std::function<void()>& completion);

    const std::vector<std::string>& headerContents() const { return m_headerContents; }
    const std::vector<std::vector<std::string>>& cellKeys() const { return m_cellKeys; }
    const std::vector<std::vector<std::string>>& cellValues() const { return m_cellValues; }
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<host::ui::View>& tableFooterView();
    const std::shared_ptr<host::ui::Label>& productLabel() const { return m_productLabel; }

    void tapClearData();
    void clearTestData();
    void goChangeNetEn();
    void goLogController();
    void showAlertSheet();

    int numberOfSections(host::ui::TableView&) override;
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForHeader(host::ui::TableView&, int section) override;
    std::optional<double> heightForFooter(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::View> viewForHeader(host::ui::TableView&, int section) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

    // The two hidden-entry counters of this process, back to 0 (tests start from a known state).
    static void resetTapCounters();

private:
    void baseUI();

    std::vector<std::string> m_headerContents;
    std::vector<std::vector<std::string>> m_cellKeys;
    std::vector<std::vector<std::string>> m_cellValues;
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::shared_ptr<host::ui::View> m_tableFooterView;
    std::shared_ptr<host::ui::View> m_headerBlock;
    std::shared_ptr<host::ui::Label> m_productLabel;
};
