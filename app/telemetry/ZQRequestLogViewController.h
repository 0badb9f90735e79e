#pragma once
// The request log list: one row per captured request, oldest first, from a snapshot taken when the
// screen loads. It shows the navigation controller's own bar while it is on screen.
#include "app/telemetry/ZQNetLogInfo.h"
#include "host/ui/TableView.h"
#include "host/ui/ViewController.h"

#include <memory>
#include <vector>

class ZQRequestLogViewController : public host::ui::ViewController,
                                   public host::ui::TableViewDataSource,
                                   public host::ui::TableViewDelegate {
public:
    ZQRequestLogViewController();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Made on first read: the screen's width, its height less 88, rows of 145.
    const std::shared_ptr<host::ui::TableView>& tableView();
    const std::vector<ZQNetLogInfoPtr>& requestArray() const { return m_requestArray; }

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

private:
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::vector<ZQNetLogInfoPtr> m_requestArray;
};
