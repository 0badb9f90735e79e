/*
 * Builds a list's sections from a data model by walking the view layout attributes. Each section
 * item reads its value by key path. Its cell and decorate items read theirs, create view models by
 * class name through the class registry, and set their data. Every header, footer and row view
 * model created has its action receiver forwarded into one of two subjects owned here, split by
 * action type. A nil value at any level drops that section or item.
 */
#include "app/baselib/KelvoTableViewModel.h"

#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

namespace {

bool isNil(const std::optional<nlohmann::json>& value) { return !value || value->is_null(); }

} // namespace

// Both subjects exist from construction, so forward can route into them as soon as the first list
// is built.
KelvoTableViewModel::KelvoTableViewModel()
    : m_controllerAction(std::make_shared<KelvoActionSubject>()), m_viewModelAction(std::make_shared<KelvoActionSubject>())
{
}

KelvoTableViewModel::~KelvoTableViewModel() = default;

// Only the first key goes through the model's valueForKey; later segments index into JSON objects.
// For example, "owner.address.city" reads owner from the model, then ["address"]["city"]. A
// missing key, a non-object on the way or a JSON null result gives nullopt.
std::optional<nlohmann::json> KelvoTableViewModel::valueForKeyPath(const KelvoBaseModel& data, std::string_view keyPath)
{
    const auto dot = keyPath.find('.');
    std::optional<nlohmann::json> value = data.valueForKey(keyPath.substr(0, dot));
    std::string_view rest = dot == std::string_view::npos ? std::string_view{} : keyPath.substr(dot + 1);
    while (value && !rest.empty()) {
        const auto next = rest.find('.');
        const std::string key(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        if (!value->is_object() || !value->contains(key))
            return std::nullopt;
        value = (*value)[key];
    }
    if (value && value->is_null())
        return std::nullopt;
    return value;
}

void KelvoTableViewModel::forward(KelvoListItemViewModel& viewModel)
{
    const auto& receiver = viewModel.actionReceiver();
    // A view model without an action receiver is not forwarded.
    if (!receiver)
        return;
    // Each target subscribes to the filtered actions itself, so the view model subject's completion
    // or error reaches it too.
    struct Route {
        std::uint64_t type;
        KelvoActionSubjectPtr target;
    };
    for (const Route& route : {Route{kKelvoListActionForController, m_controllerAction},
                               Route{kKelvoListActionForViewModel, m_viewModelAction}}) {
        auto target = route.target;
        const std::uint64_t type = route.type;
        // Each of the two subscriptions passes on only actions whose type matches its route and
        // drops null actions. Completion or error reaches both subjects.
        viewModel.keepForwarding(receiver->subscribe(
            [target, type](const KelvoDispatchActionPtr& action) {
                if (action && action->actionType() == type)
                    target->sendNext(action);
            },
            [target] { target->sendCompleted(); }, [target](const host::Error& error) { target->sendError(error); }));
    }
}

KelvoListSections KelvoTableViewModel::generateViewModels(const KelvoBaseModel& data)
{
    auto& registry = host::ClassRegistry::shared();
    KelvoListSections result;
    // Sections keep the layout order. A null section item or a nil section value leaves the
    // section out, while a section whose items all turn out nil is still added, empty.
    for (const auto& sectionItem : viewLayoutAttributes()) {
        if (!sectionItem)
            continue;
        // mapDataSource runs before the nil check, so an override can supply a value for a missing
        // one or drop a present one. A section without a key path looks up the empty key.
        auto sectionValue = sectionItem->mapDataSource(valueForKeyPath(data, sectionItem->propertyKeyPath().value_or("")));
        if (isNil(sectionValue))
            continue;
        auto section = std::make_shared<KelvoListSectionViewModel>();
        for (const auto& item : sectionItem->itemAttributes()) {
            if (auto decorate = std::dynamic_pointer_cast<KelvoDecorateViewModelAttributeItem>(item)) {
                auto value = decorate->mapDataSource(valueForKeyPath(data, decorate->propertyKey().value_or("")));
                if (isNil(value))
                    continue;
                const std::string viewClass = decorate->decorateViewClass().value_or("");
                // The view class is recorded for reuse even when the view model class turns out to
                // be neither header nor footer.
                section->reusedViewClasses().push_back(viewClass);
                auto model = registry.create(decorate->decorateViewModelClass().value_or(""));
                // A second header or footer item in one section calls the setter again on the same
                // section.
                if (auto header = std::dynamic_pointer_cast<KelvoListHeaderViewModel>(model)) {
                    header->setData(*value);
                    header->setHeaderViewClass(viewClass);
                    forward(*header);
                    section->setHeaderViewModel(header);
                } else if (auto footer = std::dynamic_pointer_cast<KelvoListFooterViewModel>(model)) {
                    footer->setData(*value);
                    footer->setFooterViewClass(viewClass);
                    forward(*footer);
                    section->setFooterViewModel(footer);
                }
            } else if (auto cell = std::dynamic_pointer_cast<KelvoCellViewModelAttributeItem>(item)) {
                auto value = cell->mapDataSource(valueForKeyPath(data, cell->propertyKey().value_or("")));
                if (isNil(value))
                    continue;
                const std::string cellClass = cell->cellClass().value_or("");
                section->reusedViewClasses().push_back(cellClass);
                const std::string modelClass = cell->cellViewModelClass().value_or("");
                // The lambda captures by reference; it is only called within this iteration, while
                // section, registry, modelClass and cellClass are alive.
                auto makeRow = [&](nlohmann::json rowData) {
                    auto row = registry.create<KelvoListCellViewModel>(modelClass);
                    // A class the registry cannot create as a cell view model is logged and
                    // skipped, and the remaining rows still get made.
                    if (!row) {
                        LOG_ERROR("KelvoTableViewModel: {} is no cell view model class, the row is left out", modelClass);
                        return;
                    }
                    row->setData(std::move(rowData));
                    row->setCellClass(cellClass);
                    forward(*row);
                    section->cellViewModels().push_back(row);
                };
                // For example, [a, b, c] gives three rows with data a, b and c. {"x": 1, "y": 2}
                // gives two rows whose data are "x" and "y", without the values. A scalar gives no
                // rows, though its cell class is already recorded.
                if (cell->shouldReuseCell()) {
                    if (value->is_array()) {
                        for (const auto& element : *value)
                            makeRow(element);
                    } else if (value->is_object()) {
                        // A dictionary enumerates its keys.
                        for (auto it = value->begin(); it != value->end(); ++it)
                            makeRow(it.key());
                    } else {
                        LOG_ERROR("KelvoTableViewModel: the value at {} is no collection, it gives no rows",
                                  cell->propertyKey().value_or(""));
                    }
                } else {
                    // Without the flag the whole value, collection or not, is one row's data.
                    makeRow(*value);
                }
            }
        }
        // The section is added even when it ends up with no rows, header or footer.
        result.push_back(std::move(section));
    }
    return result;
}
