#pragma once
// A list's view model: it answers the list's description (viewLayoutAttributes), generates the
// section view models from a data object, and holds the sections shown, which a list screen observes
// (the current value at once, then every change). Actions of the views reach controllerAction (type
// 2, for the screen) and viewModelAction (type 3, for this view model).
//
// Class names in the description are turned into classes by the class registry; key paths are read
// from the data object by the base model's key-value access (the first component a property of the
// object, the rest keys inside its value).
#include "app/baselib/KelvoListViewModels.h"
#include "app/baselib/KelvoSectionViewModelAttributeItem.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KelvoTableViewModel : public host::Object {
public:
    KelvoTableViewModel();
    ~KelvoTableViewModel() override;

    const KelvoListSections& sectionViewModels() const { return m_sections.value(); }
    void setSectionViewModels(KelvoListSections sections) { m_sections.sendNext(std::move(sections)); }
    // Observation of sectionViewModels: the current value at once, then every change.
    [[nodiscard]] host::Disposable observeSectionViewModels(std::function<void(const KelvoListSections&)> observer)
    {
        return m_sections.subscribe(std::move(observer));
    }

    const KelvoActionSubjectPtr& controllerAction() const { return m_controllerAction; }
    const KelvoActionSubjectPtr& viewModelAction() const { return m_viewModelAction; }
    // Pull-down and load-more subjects: left to subclasses (none in the base).
    KelvoActionSubjectPtr pullDown;
    KelvoActionSubjectPtr loadMore;

    virtual std::vector<KelvoSectionViewModelAttributeItemPtr> viewLayoutAttributes() const { return {}; }
    // The sections for the data object; the caller assigns them to sectionViewModels.
    KelvoListSections generateViewModels(const KelvoBaseModel& data);
    virtual std::shared_ptr<host::Object> cacheDatasource() const { return nullptr; }
    virtual void parePareCellModels(const KelvoBaseModel&) {}

    // The value at a key path of the data object (nothing for a missing or null value).
    static std::optional<nlohmann::json> valueForKeyPath(const KelvoBaseModel& data, std::string_view keyPath);

private:
    void forward(KelvoListItemViewModel& viewModel);

    host::BehaviorSubject<KelvoListSections> m_sections{{}};
    KelvoActionSubjectPtr m_controllerAction;
    KelvoActionSubjectPtr m_viewModelAction;
};

using KelvoTableViewModelPtr = std::shared_ptr<KelvoTableViewModel>;
