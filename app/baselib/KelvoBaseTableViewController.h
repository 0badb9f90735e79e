#pragma once
// The list screen: a table filling the root view (inset by preferTableViewInsets) whose sections,
// rows, headers and footers come from its table view model. The screen observes the view model's
// sections from the moment it loads (the view model set before that is the one it follows), registers
// every view class they name with the table, and reloads.
//
// A row whose cell class names no cell class gets an empty cell, and a header or footer class that
// names nothing an empty view, each with an error in the log: a row always gets a cell.
#include "app/baselib/KelvoBaseViewController.h"
#include "app/baselib/KelvoTableViewModel.h"
#include "app/baselib/KelvoTableViews.h"

#include <memory>
#include <vector>

class KelvoBaseTableViewController : public KelvoBaseViewController,
                                     public host::ui::TableViewDataSource,
                                     public host::ui::TableViewDelegate {
public:
    const KelvoTableViewModelPtr& viewModel() const { return m_viewModel; }
    void setViewModel(KelvoTableViewModelPtr v) { m_viewModel = std::move(v); }
    // Made on first use: a zero frame, preferTableViewStyle, this screen as delegate and data source.
    const std::shared_ptr<KelvoTableView>& tableView();

    void viewDidLoad() override;
    // Keeps the list's top clear of the bars above it (the platform's automatic content inset).
    void viewDidLayoutSubviews() override;
    virtual void layoutSubviews();
    virtual host::ui::EdgeInsets preferTableViewInsets() const { return {}; }
    virtual host::ui::TableViewStyle preferTableViewStyle() const { return host::ui::TableViewStyle::Plain; }
    // The observation of the sections (kept by the screen too).
    std::vector<std::shared_ptr<host::Disposable>> bindViewModel();

    // --- data source and delegate ---
    int numberOfSections(host::ui::TableView&) override;
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForHeader(host::ui::TableView&, int section) override;
    std::optional<double> heightForFooter(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::View> viewForHeader(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::View> viewForFooter(host::ui::TableView&, int section) override;

private:
    KelvoListSectionViewModelPtr section(int index) const;
    void registerAndReload(const KelvoListSections& sections);

    KelvoTableViewModelPtr m_viewModel;
    std::shared_ptr<KelvoTableView> m_tableView;
    std::vector<std::shared_ptr<host::Disposable>> m_bindings;
};
