#pragma once
// The view models of a list: a row (KelvoListCellViewModel), a section header and footer, and a
// section holding them with the view classes it needs registered. A view model's actionReceiver is
// where its view sends actions; the concrete view model class supplies it (none in the bases), and
// the table view model forwards what it receives.
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoListAction.h"
#include "host/ui/IndexPath.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the three view models share: the bound value, the action subject, and the forwarding of its
// actions (kept as long as the view model).
class KelvoListItemViewModel : public JsonModelOf<KelvoListItemViewModel, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }
    const KelvoActionSubjectPtr& actionReceiver() const { return m_actionReceiver; }
    void setActionReceiver(KelvoActionSubjectPtr v) { m_actionReceiver = std::move(v); }
    void keepForwarding(host::Disposable d) { m_forwarding.push_back(std::make_shared<host::Disposable>(std::move(d))); }

private:
    nlohmann::json m_data;
    KelvoActionSubjectPtr m_actionReceiver;
    std::vector<std::shared_ptr<host::Disposable>> m_forwarding;
};

class KelvoListCellViewModel : public JsonModelOf<KelvoListCellViewModel, KelvoListItemViewModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& cellClass() const { return m_cellClass; }
    void setCellClass(std::optional<std::string> v) { m_cellClass = std::move(v); }
    void applyData(nlohmann::json data) { setData(std::move(data)); }
    virtual double heightForRowAtIndexPath(host::ui::IndexPath) const { return 100; }

private:
    std::optional<std::string> m_cellClass;
};

class KelvoListHeaderViewModel : public JsonModelOf<KelvoListHeaderViewModel, KelvoListItemViewModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& headerViewClass() const { return m_headerViewClass; }
    void setHeaderViewClass(std::optional<std::string> v) { m_headerViewClass = std::move(v); }
    virtual double heightForRowAtsection(int) const { return 20; }

private:
    std::optional<std::string> m_headerViewClass;
};

class KelvoListFooterViewModel : public JsonModelOf<KelvoListFooterViewModel, KelvoListItemViewModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& footerViewClass() const { return m_footerViewClass; }
    void setFooterViewClass(std::optional<std::string> v) { m_footerViewClass = std::move(v); }
    virtual double heightForRowAtsection(int) const { return 20; }

private:
    std::optional<std::string> m_footerViewClass;
};

class KelvoListSectionViewModel : public JsonModelOf<KelvoListSectionViewModel, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    const std::shared_ptr<KelvoListHeaderViewModel>& headerViewModel() const { return m_headerViewModel; }
    void setHeaderViewModel(std::shared_ptr<KelvoListHeaderViewModel> v) { m_headerViewModel = std::move(v); }
    const std::shared_ptr<KelvoListFooterViewModel>& footerViewModel() const { return m_footerViewModel; }
    void setFooterViewModel(std::shared_ptr<KelvoListFooterViewModel> v) { m_footerViewModel = std::move(v); }
    std::vector<std::shared_ptr<KelvoListCellViewModel>>& cellViewModels() { return m_cellViewModels; }
    const std::vector<std::shared_ptr<KelvoListCellViewModel>>& cellViewModels() const { return m_cellViewModels; }
    std::vector<std::string>& reusedViewClasses() { return m_reusedViewClasses; }
    const std::vector<std::string>& reusedViewClasses() const { return m_reusedViewClasses; }

private:
    std::shared_ptr<KelvoListHeaderViewModel> m_headerViewModel;
    std::vector<std::shared_ptr<KelvoListCellViewModel>> m_cellViewModels;
    std::shared_ptr<KelvoListFooterViewModel> m_footerViewModel;
    std::vector<std::string> m_reusedViewClasses;
};

using KelvoListSectionViewModelPtr = std::shared_ptr<KelvoListSectionViewModel>;
using KelvoListSections = std::vector<KelvoListSectionViewModelPtr>;
