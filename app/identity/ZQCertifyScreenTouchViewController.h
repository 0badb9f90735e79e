#pragma once
// The touch page of the certify screen: the touch-grid records of every report, newest first; a
// screenshot opens the preview.
#include "app/baselib/KelvoBaseViewController.h"
#include "app/identity/ZQCertifyTouchPageModel.h"
#include "host/ui/TableView.h"

#include <memory>

class ZQCertifyScreenTouchViewController : public KelvoBaseViewController,
                                         public host::ui::TableViewDataSource,
                                         public host::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 210;
    static constexpr double kFooterHeight = 70;

    const ZQCertifyTouchPageModelPtr& page() const { return m_page; }
    void setPage(ZQCertifyTouchPageModelPtr page) { m_page = std::move(page); }
    // Made on first read, filling the page's view.
    host::ui::TableView* tb();

    void viewDidLoad() override;
    void ui();

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView& table, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override { return kRowHeight; }

private:
    std::weak_ptr<host::ui::TableView> m_tb;
    ZQCertifyTouchPageModelPtr m_page;
};
