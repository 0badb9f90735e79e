#pragma once
// The list kit's views: the table (with a refresh subject left to subclasses), the cell and the
// header-footer view bound to their view models. A view holds its view model's action subject weakly
// (actionDispather), so it never keeps the subject alive, and fills itself from data in update().
#include "app/baselib/KelvoListViewModels.h"
#include "host/ui/TableView.h"
#include "host/ui/TableViewCell.h"
#include "host/ui/TableViewHeaderFooterView.h"

#include <memory>

class KelvoTableView : public host::ui::TableView {
public:
    using TableView::TableView;
    const KelvoActionSubjectPtr& refresh() const { return m_refresh; }

protected:
    KelvoActionSubjectPtr m_refresh;
};

class KelvoTableViewCell : public host::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;

    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }
    KelvoActionSubjectPtr actionDispather() const { return m_actionDispather.lock(); }
    void setActionDispather(const KelvoActionSubjectPtr& v) { m_actionDispather = v; }

    void bindViewModel(const KelvoListCellViewModel& viewModel);
    virtual void update() {}
    virtual void awakeFromNib() {}

private:
    nlohmann::json m_data;
    std::weak_ptr<KelvoActionSubject> m_actionDispather;
};

class KelvoTableDecorateView : public host::ui::TableViewHeaderFooterView {
public:
    using TableViewHeaderFooterView::TableViewHeaderFooterView;

    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }
    KelvoActionSubjectPtr actionDispather() const { return m_actionDispather.lock(); }
    void setActionDispather(const KelvoActionSubjectPtr& v) { m_actionDispather = v; }

    // Only a header or footer view model binds; any other is ignored.
    void bindViewModel(const KelvoBaseModel& viewModel);
    virtual void update() {}

private:
    nlohmann::json m_data;
    std::weak_ptr<KelvoActionSubject> m_actionDispather;
};

// Declared beside the view models; the kit does not use it.
class KelvoListUnvisibleHeaderFooterViewModel : public host::ui::TableView {
public:
    const std::optional<std::string>& decorateViewClass() const { return m_decorateViewClass; }
    void setDecorateViewClass(std::optional<std::string> v) { m_decorateViewClass = std::move(v); }

private:
    std::optional<std::string> m_decorateViewClass;
};
