/*
 * Wraps one test item for the quality-check list and works out its display state from the shared
 * stores on each call. The status comes from the stored result code unless the view model has
 * marked the item under test. The hidden rule reads the channel parameters and other items'
 * records. Only the title is kept after its first read.
 */
#include "app/qualitycheck/ZQQualityCheckItemModel.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQLanguageConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>

std::string ZQQualityCheckItemModel::jsonKey() const
{
    return m_data && m_data->jsonKey() ? *m_data->jsonKey() : std::string();
}

const std::string& ZQQualityCheckItemModel::title()
{
    // Cached even when empty for an item without data, so the data is read at most once.
    if (!m_title)
        m_title = m_data && m_data->title() ? *m_data->title() : std::string();
    return *m_title;
}

std::string ZQQualityCheckItemModel::shownTitle()
{
    if (ZQLanguageConfig::readsChinese())
        return title();
    const std::string key = jsonKey();
    // The first catalogue entry whose key matches wins; an item that is not in the catalogue falls
    // back to the business title.
    for (const auto& spec : TestManager::catalogue())
        if (spec.key == key)
            return localizedText(spec.title);
    return title();
}

std::string ZQQualityCheckItemModel::desc() const
{
    if (!m_data)
        return {};
    return Util::getTestResultNameByJsonKey(jsonKey());
}

std::uint64_t ZQQualityCheckItemModel::statusForCode(std::int64_t code)
{
    // A code in none of the groups reads as Untested, so checkedItemCount does not count it and
    // resume would start that item again.
    switch (code) {
    case 1: case 11: case 17: case 20: case 21: case 22:
        return kQCStatusPassed;
    case 2: case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 15: case 23:
        return kQCStatusFailed;
    case 3: case 4:
        return kQCStatusUnable;
    default:
        return kQCStatusUntested;
    }
}

std::uint64_t ZQQualityCheckItemModel::status() const
{
    // Only Checking is taken from the stored field. Finished and any other value fall through to
    // the stored result code, so once a test sets Finished the row shows the verdict it wrote.
    if (m_status == kQCStatusChecking)
        return kQCStatusChecking;
    if (!m_data)
        return kQCStatusUntested;
    return statusForCode(Util::deIntValueForKey(jsonKey()));
}

bool ZQQualityCheckItemModel::isRobotChecked() const
{
    if (!m_data)
        return false;
    return DataManager::sharedInstance().isRobotDetect(jsonKey());
}

bool ZQQualityCheckItemModel::shouldHidden() const
{
    if (!m_data)
        return false;
    const std::string key = jsonKey();
    auto version = DataManager::sharedInstance().getVersionInfoModel();
    auto params = version ? version->channelParameters() : nullptr;
    // An item named in the channel's extension list is decided here alone: it stays hidden until
    // it has a result and the station has run it, and the id rules below are never reached for it.
    if (params && params->tarvoExt()) {
        const auto& keys = *params->tarvoExt();
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return status() == kQCStatusUntested || !isRobotChecked();
    }
    const auto id = m_data->appTestId();
    if (id == 21 || id == 22)
        return true;
    // For id 24, a PressFeeling record with a non-zero price property value decides alone (hidden
    // only when its type is Test); otherwise the stored AutoSidekeys or HomeButton results decide.
    if (id == 24) {
        auto& data = DataManager::sharedInstance();
        auto record = data.getAppcodeResultModelForKey("PressFeeling");
        if (record && record->appPricePropertyValue() != 0)
            return record->type() == static_cast<std::int64_t>(TestResultType::Test);
        return data.getAppcodeResultForKey("AutoSidekeys") == 2 || data.getAppcodeResultForKey("HomeButton") == 2;
    }
    return false;
}

bool ZQQualityCheckItemModel::isSupportTarvo() const
{
    if (!m_data)
        return false;
    // This is the same membership test that initCheckItems uses to put an item in the station
    // part.
    return Util::isObject(nlohmann::json(m_data->appTestId()), Util::deArrayForKey("AI_SUPPORT_ITEMS"));
}

std::string ZQQualityCheckItemModel::description() { return title() + "：" + desc(); }
