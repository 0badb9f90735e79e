#pragma once
// An overlay for price properties that the inspection left without a result: per property the
// operator chooses exactly one value; "生成报告" is enabled once every property has one, stores the
// chosen value ids under "ZQLackPropertyKey", closes the overlay and calls the owner back.
#include "app/identity/ZQLackPropertyModel.h"
#include "host/ui/TableView.h"

#include <functional>
#include <vector>

class ZQButton;
namespace host::ui {
class Label;
}

inline constexpr std::string_view kLackPropertyKey = "ZQLackPropertyKey";

class ZQLackPropertyView : public host::ui::View,
                           public host::ui::TableViewDataSource,
                           public host::ui::TableViewDelegate {
public:
    static std::shared_ptr<ZQLackPropertyView> initWithFrame(const host::ui::Rect& frame);
    explicit ZQLackPropertyView(const host::ui::Rect& frame);

    void loadData(std::vector<ZQLackPropertyModelPtr> models);
    void setComplete(std::function<void()> complete) { m_complete = std::move(complete); }

    const std::vector<ZQLackPropertyModelPtr>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ZQButton>& reportButton() const { return m_reportButton; }

    void tapReport();
    void updateBtn();
    void saveData();

    int numberOfSections(host::ui::TableView&) override;
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForHeader(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::View> viewForHeader(host::ui::TableView&, int section) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

private:
    void setup();
    void setButtonEnabled(bool enabled);

    std::vector<ZQLackPropertyModelPtr> m_dataSource;
    std::shared_ptr<host::ui::View> m_panel;
    std::shared_ptr<host::ui::Label> m_notice;
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::shared_ptr<ZQButton> m_reportButton;
    std::function<void()> m_complete;
    bool m_built = false;
};
