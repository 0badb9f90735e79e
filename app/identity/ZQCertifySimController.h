#pragma once
// One SIM page of the certify screen: the records of one IMEI, newest first; a screenshot opens the
// preview.
#include "app/baselib/KelvoBaseViewController.h"
#include "app/identity/ZQCertifySimPageModel.h"
#include "host/ui/TableView.h"

#include <memory>

class ZQCertifySimController : public KelvoBaseViewController,
                             public host::ui::TableViewDataSource,
                             public host::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 305;
    static constexpr double kFooterHeight = 70;

    const ZQCertifySimPageModelPtr& page() const { return m_page; }
    void setPage(ZQCertifySimPageModelPtr page) { m_page = std::move(page); }
    // Made on first read, filling the page's view.
    host::ui::TableView* tb();

    void viewDidLoad() override;
    void ui();

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView& table, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override { return kRowHeight; }

private:
    std::weak_ptr<host::ui::TableView> m_tb;
    ZQCertifySimPageModelPtr m_page;
};
