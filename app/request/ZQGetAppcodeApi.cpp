/*
 * Requests the product's item codes, writes the reply to the item-code list file and maps each
 * code onto the test-item registry. The result is a Plan: the ordered items, the titles to set and
 * the side-key codes. prepareResult builds the Plan and applyResult puts it into the settings
 * store, the registry and inspection data. saveResult runs both in turn, and saveAppcodes skips
 * the reply and plans from codes it is given.
 */
#include "app/request/ZQGetAppcodeApi.h"

#include "app/core/DataManager.h"
#include "app/core/KelvoFileTool.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"

#include <algorithm>

std::string ZQGetAppcodeApi::requestUrl() { return getOPTBaseRequestURL() + "app-property-name"; }

std::optional<nlohmann::json> ZQGetAppcodeApi::requestArgument()
{
    // A stored value that is missing or is not an array is sent as [] so the server always gets a
    // list.
    auto questions = Util::arrayForKey("QUESTION_ARRAY");
    return nlohmann::json{{"questions", questions && questions->is_array() ? *questions : nlohmann::json::array()},
                          {"productId", m_productId}};
}

bool ZQGetAppcodeApi::saveResult()
{
    auto plan = prepareResult();
    if (!plan)
        return false;
    applyResult(*plan);
    return true;
}

std::optional<ZQGetAppcodeApi::Plan> ZQGetAppcodeApi::prepareResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    // A code other than 200, or a null "data", rejects the reply before anything is written.
    if (responseCode() != 200 || data.is_null())
        return std::nullopt;
    // The raw "data" is written first, so the file still holds it when mapping the codes later
    // yields an empty plan.
    if (!KelvoFileTool::saveToFile(kNeedTestAppcodeListFile, data)) {
        LOG_INFO("appcode 保存失败");
        return std::nullopt;
    }
    auto codes = JsonModel::arrayOfModels<NewAppCodeModel>(data);
    // Codes that fail to map give an empty plan rather than a rejection, so the item list is then
    // set to empty.
    return planAppcodes(codes.ok() ? *codes : std::vector<NewAppCodeModelPtr>{});
}

ZQGetAppcodeApi::Plan ZQGetAppcodeApi::planAppcodes(const std::vector<NewAppCodeModelPtr>& codes)
{
    Plan plan;
    std::vector<BaseTestItemPtr> group;
    std::optional<std::size_t> groupPosition;
    const auto registry = TestManager::sharedInstance().testItemArray();
    for (const auto& code : codes) {
        if (!code)
            continue;
        // Only the part before the first dot is matched, e.g. "HomeButton.2" becomes "HomeButton".
        std::string cut = code->code().value_or("");
        if (auto dot = cut.find('.'); dot != std::string::npos)
            cut.resize(dot);
        // Registry order decides the match: the first item whose sub-keys or json key equals the
        // code wins, and the inner loop stops there.
        for (const auto& item : registry) {
            if (!item)
                continue;
            const auto& subKeys = item->subKeys();
            if (subKeys && std::find(subKeys->begin(), subKeys->end(), cut) != subKeys->end()) {
                // The side-key item stands once for all its keys, where the first of them came.
                plan.sideKeyCodes.push_back(code->toDictionary());
                // Only the first side-key code fixes the group's position; later ones add their
                // codes but not the item again.
                if (!groupPosition) {
                    groupPosition = plan.items.size();
                    group.push_back(item);
                }
                break;
            }
            if (item->jsonKey() && *item->jsonKey() == cut) {
                plan.titles.emplace_back(item, code->name());
                // These two items join the side-key group instead of the ordinary list, so they
                // end up next to the side-key item.
                if (cut == "HomeButton" || cut == "PressFeeling")
                    group.push_back(item);
                else
                    plan.items.push_back(item);
                break;
            }
        }
    }
    // Without a side-key code the home button and press feeling have no anchor: they go last.
    std::size_t position = groupPosition.value_or(plan.items.size());
    // Example: items [A, B, C] with the side-key code after A gives position 1 and group [S,
    // HomeButton], so the list becomes [A, S, HomeButton, B, C].
    plan.items.insert(plan.items.begin() + static_cast<std::ptrdiff_t>(position), group.begin(), group.end());
    return plan;
}

void ZQGetAppcodeApi::applyResult(const Plan& plan)
{
    for (const auto& [item, title] : plan.titles)
        item->setTitle(title);
    Util::enSaveForKeyWithArray("SideKeyTestItems", plan.sideKeyCodes);
    DataManager::sharedInstance().setNeedTestItems(plan.items);
}

void ZQGetAppcodeApi::saveAppcodes(const std::vector<NewAppCodeModelPtr>& codes) { applyResult(planAppcodes(codes)); }
