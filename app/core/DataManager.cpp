/*
 * Keeps the inspection's persisted state behind one singleton of the current environment. It
 * covers the selected test items, the version information, the results list (a JSON text under
 * kAppCodeResultsKey), three station result dictionaries, and readers of the stored coverage and
 * repair dictionaries. The items, version model, results list and station dictionaries are loaded
 * lazily from Util's stores into member caches, and each change is written back at once. Callers
 * should therefore go through these methods, not the stores, to keep cache and store in step.
 * recordVerdict is the path a verdict takes: the encrypted settings store, then the results list,
 * then, for a station verdict, the station dictionary.
 */
#include "app/core/DataManager.h"

#include "app/core/AppSeam.h"
#include "app/core/AppleCoverageModel.h"
#include "app/core/KelvoIpAddressTool.h"
#include "app/core/SorvinModel.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/core/ZQUsageEvents.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using nlohmann::json;
namespace value = host::value;

// Only this key is renamed in the results list: a "Telephony" verdict is stored and looked up
// there as "Telephony.Status".
constexpr std::string_view kTelephonyKey = "Telephony";
constexpr std::string_view kTelephonyMappedKey = "Telephony.Status";
constexpr std::string_view kHomeButtonKey = "HomeButton";
// The two stored coverage dictionaries. getSrvRepairs compares both; the other readers use only
// the first.
constexpr std::string_view kCoverageKey = "SorvinSurportInfo";
constexpr std::string_view kCoverageAgainKey = "SorvinSurportInfoAgain";
// Used only when the bundle has no app_config.plist; a list without "archive_date" gives "(null)"
// instead.
constexpr std::string_view kDefaultArchiveDate = "20230701";

double nowMilliseconds()
{
    // Rounds to a whole millisecond; 12.3456 s gives 12346.
    return std::round(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
}

// Accepts an entry stored under either form. A lookup of "Telephony" matches entries coded
// "Telephony" or "Telephony.Status"; for any other key both forms are the same.
bool matchesKey(const AppCodeResultModel& entry, std::string_view key, const std::string& mapped)
{
    return entry.appPricePropertyCode() == key || entry.appPricePropertyCode() == mapped;
}

std::string errorText(const host::ErrorOr<void>& result)
{
    // Success prints "(null)" so the log line has the same shape either way; a failure prints its
    // reason.
    return result.ok() ? std::string("(null)") : result.error().reason;
}

// The server state the build runs against: the state chosen in the engineering screen, else the
// one of the bundle's configuration list (1 without the list, 0 when the list lacks it).
std::uint64_t currentServerState()
{
    const std::int32_t chosen = Util::deIntValueForKey("ZQ_Loacl_Server_Index");
    // 0 means no state was chosen in the engineering screen.
    if (chosen != 0)
        return static_cast<std::uint64_t>(chosen);
    auto config = host::Bundle::main().plist("app_config.plist");
    if (!config)
        return 1;
    return static_cast<std::uint64_t>(value::intOf(*config, "server_state"));
}

// Gives a copy of the decoded model. It gives nothing when the key holds no dictionary or the
// dictionary does not decode.
std::optional<AppleCoverageModel> storedCoverage(std::string_view key)
{
    auto dict = Util::dicForKey(key);
    if (!dict)
        return std::nullopt;
    auto model = JsonModel::fromJson<AppleCoverageModel>(*dict);
    if (!model.ok())
        return std::nullopt;
    return **model;
}

} // namespace

DataManager::DataManager() = default;

// One instance per AppEnvironment, made on first use.
DataManager& DataManager::sharedInstance() { return host::AppEnvironment::current().singleton<DataManager>(); }

// ---- Selected items and versions ----

std::optional<std::vector<BaseTestItemPtr>> DataManager::getNeedTestItems()
{
    // Once a decode succeeds, the store is not read again until setNeedTestItems or resetData
    // replace the cache. A failed decode leaves the cache empty, so the next call reads and logs
    // again.
    if (m_needTestItems)
        return m_needTestItems;
    auto decoded = JsonModel::arrayOfModels<BaseTestItem>(Util::deArrayForKey(kNeedTestItemsKey));
    if (!decoded.ok()) {
        LOG_INFO("mTestItems jsonError");
        return std::nullopt;
    }
    m_needTestItems = std::move(*decoded);
    return m_needTestItems;
}

void DataManager::setNeedTestItems(std::optional<std::vector<BaseTestItemPtr>> items)
{
    // Nothing is stored as an empty list, so the store always receives an array.
    if (!items)
        items.emplace();
    // Null pointers are dropped before the cache is set and saved, so arrayToJson never meets one.
    std::erase(*items, nullptr);
    m_needTestItems = std::move(items);
    Util::enSaveForKeyWithArray(kNeedTestItemsKey, JsonModel::arrayToJson(*m_needTestItems));
}

void DataManager::resetData() { m_needTestItems.emplace(); }

void DataManager::setVersionInfo(const std::optional<json>& dictionary)
{
    // Cleared first, so a dictionary that does not decode leaves no stale model behind.
    m_versionInfo = nullptr;
    // The default result makes a missing dictionary log "no version information".
    host::ErrorOr<void> decoded = host::Error{kJsonModelErrorNilInput, "no version information"};
    if (dictionary) {
        auto model = std::make_shared<ZQVersionInfoModel>();
        decoded = model->updateFromJson(*dictionary);
        if (decoded.ok())
            m_versionInfo = std::move(model);
    }
    LOG_INFO("zq_version_params set: {}", errorText(decoded));
    // Saved as given, decodable or not; getVersionInfoModel will try the stored dictionary again.
    Util::saveForKeyWithObject(kVersionParamsKey, dictionary);
}

ZQVersionInfoModelPtr DataManager::getVersionInfoModel()
{
    // Only a decoded model is cached. While the stored dictionary is missing or undecodable, every
    // call re-reads it and logs.
    if (m_versionInfo)
        return m_versionInfo;
    auto stored = Util::dicForKey(kVersionParamsKey);
    host::ErrorOr<void> decoded = host::Error{kJsonModelErrorNilInput, "no version information"};
    if (stored) {
        auto model = std::make_shared<ZQVersionInfoModel>();
        decoded = model->updateFromJson(*stored);
        if (decoded.ok())
            m_versionInfo = std::move(model);
    }
    LOG_INFO("zq_version_params get: {}", errorText(decoded));
    return m_versionInfo;
}

std::optional<std::string> DataManager::getChannelName()
{
    auto info = getVersionInfoModel();
    return info ? info->channelNameEn() : std::nullopt;
}

void DataManager::setProductName(std::optional<std::string_view> name)
{
    Util::enSaveForKeyWithStringValue("product_name", name);
}

std::optional<std::string> DataManager::getProductName() const { return Util::deStringValueForKey("product_name"); }

std::string DataManager::versionInfo()
{
    auto& bundle = host::Bundle::main();
    std::string text = getChannelName().value_or("") + " (" + bundle.shortVersion();
    switch (currentServerState()) {
    case 1: text += "_" + bundle.buildVersion(); break;
    case 2: text += "_" + bundle.buildVersion() + "_uat"; break;
    default: text += "_" + bundle.buildVersion() + "_dev"; break;
    }
    std::string archiveDate(kDefaultArchiveDate);
    if (auto config = bundle.plist("app_config.plist"))
        archiveDate = value::stringOf(*config, "archive_date").value_or("(null)");
    return text + ") " + archiveDate;
}

// ---- Results list ----

std::vector<AppCodeResultModelPtr> DataManager::decodeStoredResults(bool& readable) const
{
    // readable becomes true only for a parsed JSON array, even if some entries are dropped. A
    // missing text, an empty text or a non-array leaves it false.
    readable = false;
    auto text = Util::stringValueForKey(kAppCodeResultsKey);
    // An empty text is what clearAppCodeResults writes, so a cleared list reads as empty without
    // an error log.
    if (!text || text->empty())
        return {};
    // With exceptions off, bad text parses to a discarded value, which is not an array and so
    // takes the error branch.
    auto parsed = json::parse(*text, nullptr, false);
    if (!parsed.is_array()) {
        LOG_ERROR("appCodeResults: the stored list is not a JSON array ({} bytes); starting a new list", text->size());
        return {};
    }
    readable = true;
    // One damaged entry must not cost the whole inspection: keep every entry that maps.
    std::vector<host::Error> rejected;
    // Every entry that maps is kept; the errors of the rest are collected in rejected.
    auto entries = JsonModel::validModels<AppCodeResultModel>(parsed, &rejected);
    for (const auto& error : rejected)
        LOG_ERROR("appCodeResults: dropped a stored entry that does not decode: {}", error.reason);
    return entries;
}

void DataManager::loadAppCodeResultsIfNeeded()
{
    // Loaded once per cache lifetime. A damaged stored list loads as empty, and the next
    // storeAppCodeResults overwrites the damaged text with the new list.
    if (m_appCodeResults)
        return;
    bool readable = false;
    m_appCodeResults = decodeStoredResults(readable);
}

void DataManager::storeAppCodeResults()
{
    // Expects the cache to be loaded; every caller calls loadAppCodeResultsIfNeeded first.
    Util::saveForKeyWithStringValue(kAppCodeResultsKey, Util::arrayToJsonString(*m_appCodeResults));
}

const std::vector<AppCodeResultModelPtr>& DataManager::appCodeResults()
{
    loadAppCodeResultsIfNeeded();
    // The reference points into the cache, which clearAppCodeResults and
    // clearAppCodeResultWithKeys destroy; do not hold it across those calls.
    return *m_appCodeResults;
}

std::string DataManager::mappedKey(std::string_view key)
{
    return key == kTelephonyKey ? std::string(kTelephonyMappedKey) : std::string(key);
}

// Updates an existing entry of the key or appends a new one, then rewrites the whole stored list.
void DataManager::saveAppCodeResult(std::int64_t code, std::string_view key, TestResultType type)
{
    loadAppCodeResultsIfNeeded();
    const std::string mapped = mappedKey(key);
    AppCodeResultModelPtr entry;
    // Only the mapped form is compared here, unlike the lookups, which also accept the key as
    // given.
    for (const auto& candidate : *m_appCodeResults)
        if (candidate->appPricePropertyCode() == mapped)
            entry = candidate; // the last one of the key
    if (entry) {
        entry->setAppPricePropertyValue(code);
        entry->setType(static_cast<std::int64_t>(type));
        // Each new verdict restamps the inspection time.
        entry->setInspectionDt(nowMilliseconds());
    } else {
        entry = std::make_shared<AppCodeResultModel>();
        entry->setAppPricePropertyCode(mapped);
        entry->setAppPricePropertyValue(code);
        // A new entry starts with an empty URL and no resources; updateResourceWithAppCode
        // attaches them later.
        entry->setUrl("");
        entry->setType(static_cast<std::int64_t>(type));
        entry->setResources({});
        entry->setInspectionDt(nowMilliseconds());
        m_appCodeResults->push_back(entry);
        if (mapped == kHomeButtonKey)
            LOG_INFO("Create HomeButton Code");
    }
    storeAppCodeResults();
    // Kind 1 is neither 0 nor 2, so saveAiResults writes to the robot notification dictionary.
    if (type == TestResultType::Station)
        saveAiResults(1, code, mapped);
}

void DataManager::recordVerdict(std::string_view key, std::int64_t code, TestResultType type)
{
    // The encrypted store gets the key as given, while the list gets the mapped key. "Telephony"
    // is stored under "Telephony" and listed as "Telephony.Status".
    Util::enSaveForKeyWithIntValue(key, code);
    saveAppCodeResult(code, key, type);
}

AppCodeResultModelPtr DataManager::getAppcodeResultModelForKey(std::string_view key)
{
    loadAppCodeResultsIfNeeded();
    const std::string mapped = mappedKey(key);
    // Returns the first matching entry in list order.
    for (const auto& entry : *m_appCodeResults)
        if (matchesKey(*entry, key, mapped))
            return entry;
    return nullptr;
}

std::int64_t DataManager::getAppcodeResultForKey(std::string_view key)
{
    auto entry = getAppcodeResultModelForKey(key);
    // 0 when no entry matches, which a caller cannot tell from a stored 0.
    return entry ? entry->appPricePropertyValue() : 0;
}

bool DataManager::isRobotDetect(std::string_view key)
{
    loadAppCodeResultsIfNeeded();
    const std::string mapped = mappedKey(key);
    return std::any_of(m_appCodeResults->begin(), m_appCodeResults->end(), [&](const AppCodeResultModelPtr& entry) {
        return matchesKey(*entry, key, mapped) && entry->type() == static_cast<std::int64_t>(TestResultType::Station);
    });
}

// Round-trips the list through text to hand out a JSON copy that is independent of the cache.
std::optional<json> DataManager::getAppCodeInfo()
{
    loadAppCodeResultsIfNeeded();
    const std::string text = Util::arrayToJsonString(*m_appCodeResults);
    auto parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        LOG_ERROR("getAppCodeInfo parse :{}", "the results list is not valid JSON");
        return std::nullopt;
    }
    return parsed;
}

void DataManager::updateScreenshotWithAppCode(std::string_view key, std::string_view url, std::int64_t resourceType)
{
    auto resource = std::make_shared<AppCodeResource>();
    resource->setADescription(std::string(key));
    resource->setResourceType(resourceType);
    resource->setResourceUrl(std::string(url));
    if (key == kHomeButtonKey)
        LOG_INFO("Update HomeButton Code->{}", url);
    // Replaces the entry's resources with this single resource.
    updateResourceWithAppCode(key, {resource});
}

void DataManager::updateResourceWithAppCode(std::string_view key, const std::vector<AppCodeResourcePtr>& resources)
{
    // An empty vector returns at once, so this method cannot clear an entry's resources.
    if (resources.empty())
        return;
    loadAppCodeResultsIfNeeded();
    const std::string mapped = mappedKey(key);
    bool changed = false;
    for (const auto& entry : *m_appCodeResults) {
        if (matchesKey(*entry, key, mapped)) {
            // Every matching entry gets the list, not just one. Copying the vector shares the same
            // resource objects among those entries.
            entry->setResources(resources);
            changed = true;
        }
    }
    if (changed)
        storeAppCodeResults();
}

void DataManager::clearAppCodeResults()
{
    // The empty text reads back as an empty list. Dropping the cache makes the next use reload.
    Util::saveForKeyWithStringValue(kAppCodeResultsKey, "");
    m_appCodeResults.reset();
}

// Removes each entry matching any of the keys in either form; {"Telephony"} removes both
// "Telephony" and "Telephony.Status" entries.
void DataManager::clearAppCodeResultWithKeys(const std::vector<std::string>& keys)
{
    bool readable = false;
    // Works from the stored text, not the cache. The cache never holds unsaved changes, because
    // every change is saved at once.
    auto entries = decodeStoredResults(readable);
    m_appCodeResults.reset();
    // An unreadable list is left as stored, and only the cache is dropped.
    if (!readable)
        return;
    std::erase_if(entries, [&](const AppCodeResultModelPtr& entry) {
        return std::any_of(keys.begin(), keys.end(),
                           [&](const std::string& key) { return matchesKey(*entry, key, mappedKey(key)); });
    });
    Util::saveForKeyWithStringValue(kAppCodeResultsKey, Util::arrayToJsonString(entries));
}

// ---- Station result dictionaries ----

json& DataManager::loadAi(std::optional<json>& cache, std::string_view key)
{
    // A missing dictionary is cached as an empty object; nothing is written until saveAiResults.
    if (!cache) {
        auto stored = Util::dicForKey(key);
        cache = stored ? std::move(*stored) : json::object();
    }
    return *cache;
}

const json& DataManager::aiRobotNotiResults() { return loadAi(m_aiRobotNoti, kAiRobotNotiResultsKey); }

const json& DataManager::aiAutoResults() { return loadAi(m_aiAuto, kAiAutoResultsKey); }

const json& DataManager::aiRobotDoneResults() { return loadAi(m_aiRobotDone, kAiRobotDoneResultsKey); }

void DataManager::saveAiResults(int kind, std::int64_t code, std::string_view key)
{
    // Kind 0 is the automatic dictionary, kind 2 the robot done dictionary, and any other kind the
    // robot notification dictionary.
    std::optional<json>* cache = &m_aiRobotNoti;
    std::string_view storageKey = kAiRobotNotiResultsKey;
    if (kind == 0) {
        cache = &m_aiAuto;
        storageKey = kAiAutoResultsKey;
    } else if (kind == 2) {
        cache = &m_aiRobotDone;
        storageKey = kAiRobotDoneResultsKey;
    }
    json& dict = loadAi(*cache, storageKey);
    // A stored value that is not an object is replaced, so the key assignment below cannot throw.
    if (!dict.is_object())
        dict = json::object();
    dict[std::string(key)] = code;
    // The whole dictionary is rewritten on each result.
    Util::saveForKeyWithObject(storageKey, dict);
}

json DataManager::aiResults()
{
    json merged = json::object();
    // Later dictionaries overwrite earlier ones on the same key. A key holding 1 in the
    // notification dictionary and 2 in the automatic one merges as 2.
    for (const json* dict : {&aiRobotNotiResults(), &aiRobotDoneResults(), &aiAutoResults()})
        if (dict->is_object())
            merged.update(*dict);
    return merged;
}

void DataManager::clearAIResults()
{
    // Caches and stores are both cleared, so the next read gives empty objects.
    m_aiRobotNoti.reset();
    m_aiAuto.reset();
    m_aiRobotDone.reset();
    Util::removeValueForKey(kAiRobotNotiResultsKey);
    Util::removeValueForKey(kAiAutoResultsKey);
    Util::removeValueForKey(kAiRobotDoneResultsKey);
}

// ---- Resets ----

void DataManager::clearTestResult()
{
    Util::saveForKeyWithBoolValue("first_test", false);
    Util::saveForKeyWithBoolValue("is_interrupt", false);
    Util::saveForKeyWithIntValue("interrupt_app_id", 0);
    Util::saveForKeyWithIntValue("interrupt_on_type", 0);
    Util::saveForKeyWithBoolValue("app_has_test_once", false);
    Util::saveForKeyWithBoolValue("product_property_has_test_once", false);

    Util::saveForKeyWithStringValue("activationLock-select", "");
    Util::saveForKeyWithStringValue("repired-select", "");

    Util::enSaveForKeyWithIntValue("FakeScreenSurface_test_result", 0);

    Util::saveForKeyWithArray("hidden_case_ids", json::array());
    Util::saveForKeyWithArray("filterArray", json::array());

    Util::enSaveForKeyWithIntValue("KelvoSalesScreenPpvKey", 0);
    Util::enSaveForKeyWithStringValue("ModelOfA", "");
    Util::saveForKeyWithBoolValue("TarvoSelected", false);
    Util::enSaveForKeyWithIntValue("ZQ_SIM_Count", 0);

    for (std::string_view key :
         {"OSSMainCameraImageUrl", "OSSCellularImageUrl", "OSSFrontCameraImageUrl", "OSSScreenTouchImageUrl"})
        Util::removeValueForKey(key);

    // These also drop the results-list and station caches.
    clearAppCodeResults();
    clearAIResults();

    Util::removeValueForKey("ZQLackPropertyKey");

    // Sets the storage key of each catalogue item to 0; items without a storageKey are skipped.
    for (const auto& item : TestManager::sharedInstance().testItemArray())
        if (item && item->storageKey())
            Util::enSaveForKeyWithIntValue(*item->storageKey(), 0);
    for (std::string_view key : {"VolumeMute", "VolumeUp", "VolumeDown", "PowerButton"})
        Util::enSaveForKeyWithIntValue(key, 0);

    for (std::string_view key : {"LAST_VCUUId", "LAST_VCISCONVERTED", "LAST_VCERRORSTRING", "LAST_VCTOUCHVER", "VCUUId",
                                 "VCISCONVERTED", "VCERRORSTRING", "VCTOUCHVER"})
        Util::removeValueForKey(key);
    // Every user-defaults write is durable when it returns: nothing is left to flush.
}

// Runs the full result reset first, then clears the order, coverage and version data.
void DataManager::clearTestData()
{
    LOG_INFO("{}", "-[DataManager clearTestData]");
    clearTestResult();

    // The minimum int64 is written for the cleared ids, so a cleared id never equals an id of 0.
    constexpr std::int64_t kNoId = std::numeric_limits<std::int64_t>::min();
    Util::enSaveForKeyWithIntValue("test_item1", 0);
    Util::enSaveForKeyWithIntValue("product_id", kNoId);
    Util::enSaveForKeyWithIntValue("order_item_id", kNoId);
    Util::enSaveForKeyWithIntValue("order_car_info_id", kNoId);
    Util::enSaveForKeyWithStringValue("order_item_trade_no", "");
    Util::enSaveForKeyWithIntValue("REPAIR_PARSED_PPV_ID", 0);
    Util::enSaveForKeyWithStringValue("EmployeeNo", "");

    Util::saveForKeyWithBoolValue("TarvoSelected", false);
    Util::enSaveForKeyWithBoolValue("isBackShellNormal", false);
    Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 0);
    Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", "");
    Util::enSaveForKeyWithStringValue("KEY_PURCHARSE_DATE", "");

    Util::removeValueForKey("ZQIsPrecheckKey");
    Util::removeValueForKey("QUESTION_ARRAY");

    // Clears the cached version model and stores the absent dictionary under the version key.
    setVersionInfo(std::nullopt);

    Util::enSaveForKeyWithStringValue("origin_phenomenon_list", "");

    for (std::string_view key :
         {"product_property_list", "SorvinSurportInfoAgain", "SorvinSurportInfo", "activationLock", "manualGetImei"})
        Util::removeValueForKey(key);

    // Empties the selection cache only; the stored selection array is not rewritten here.
    resetData();
}

// Returns false if any id is unknown, but still clears every known one; an empty list returns
// true.
bool DataManager::roboticClearTestResult(const std::vector<std::int64_t>& itemIds)
{
    bool allKnown = true;
    for (std::int64_t id : itemIds) {
        auto item = TestManager::sharedInstance().getTestItem(id);
        if (!item) {
            allKnown = false;
            continue;
        }
        // A clear is the station's verdict "untested"; a reset writes 0 under the storage key, which
        // is the item's key for every catalogue item.
        if (item->jsonKey())
            recordVerdict(*item->jsonKey(), kTestResultUntested, TestResultType::Station);
        // When storageKey equals jsonKey, the verdict above already wrote that key.
        if (item->storageKey() && item->storageKey() != item->jsonKey())
            Util::enSaveForKeyWithIntValue(*item->storageKey(), 0);
    }
    return allKnown;
}

// ---- Coverage readers ----

std::optional<std::string> DataManager::getAppleCoverage()
{
    auto coverage = storedCoverage(kCoverageKey);
    return coverage ? coverage->coverage() : std::nullopt;
}

std::int64_t DataManager::getRepairsLeftDays()
{
    auto coverage = storedCoverage(kCoverageKey);
    return coverage ? coverage->daysLeft() : 0;
}

std::int64_t DataManager::getRepairsAppValue()
{
    auto coverage = storedCoverage(kCoverageKey);
    if (!coverage || !coverage->appCodes().is_array() || coverage->appCodes().empty())
        return 0;
    // Reads element 0's "appPropertyValue"; a missing, empty or non-array list gives 0.
    return value::intOf(coverage->appCodes()[0], "appPropertyValue");
}

// clearTestData sets this to 0.
std::int32_t DataManager::getcurrentRepairsAppId() { return Util::deIntValueForKey("REPAIR_PARSED_PPV_ID"); }

std::optional<std::string> DataManager::getSrvRepairs()
{
    // present means a dictionary was stored, even if it did not decode into a model.
    struct Stored {
        bool present = false;
        std::optional<SorvinModel> model;
    };
    auto load = [](std::string_view key) {
        Stored stored;
        auto dict = Util::dicForKey(key);
        if (!dict)
            return stored;
        stored.present = true;
        if (auto model = JsonModel::fromJson<SorvinModel>(*dict); model.ok())
            stored.model = **model;
        return stored;
    };
    auto endDate = [](const Stored& stored) -> std::string {
        return stored.model ? stored.model->repairsEndDate().value_or("") : std::string();
    };
    const Stored first = load(kCoverageKey);
    const Stored second = load(kCoverageAgainKey);
    // Both stored: std::min compares text. For end dates in one fixed form such as yyyy-MM-dd, the
    // smaller text is the earlier date: "2024-01-05" comes before "2024-03-01".
    if (first.present && second.present) {
        const std::string a = endDate(first);
        const std::string b = endDate(second);
        // If either end date is missing or did not decode, the pair gives nothing.
        if (a.empty() || b.empty())
            return std::nullopt;
        return std::min(a, b);
    }
    // Only one dictionary is present here, so the loop returns on that one.
    for (const Stored* stored : {&first, &second}) {
        if (!stored->present)
            continue;
        // An absent repairsService counts as known, because "" is not "UNKNOWN".
        const bool known = stored->model && stored->model->repairsService().value_or("") != "UNKNOWN";
        if (known && !endDate(*stored).empty())
            return endDate(*stored);
        return std::nullopt;
    }
    return std::nullopt;
}

bool DataManager::hasSorvinLockInfo()
{
    auto state = Util::stringValueForKey("activationLock");
    // Only "ON" or "OFF" count as lock information; any other text does not.
    return state && (*state == "ON" || *state == "OFF");
}

bool DataManager::hasSelectICloundCantClose() { return Util::stringValueForKey("activationLock-select") == "YES"; }

bool DataManager::hasSelectICloundClosed() { return Util::stringValueForKey("activationLock-select") == "NO"; }

bool DataManager::isIClouldClosed()
{
    auto& data = sharedInstance();
    // The operator's choice wins: "YES" gives false and "NO" gives true. Only without a choice
    // does the stored lock state decide.
    if (data.hasSelectICloundCantClose())
        return false;
    if (data.hasSelectICloundClosed())
        return true;
    return data.hasSorvinLockInfo() && Util::hasLogoutICloundWithSorvin();
}

bool DataManager::isRepairsExpired()
{
    auto dict = Util::dicForKey(kCoverageKey);
    // No stored coverage counts as not expired.
    if (!dict) {
        LOG_INFO("！！！3023接口未获取到保修信息");
        return false;
    }
    // A guaranteeInfo of 2 is expired whatever the days left.
    if (value::intOf(*dict, "guaranteeInfo") == 2)
        return true;
    // Otherwise fewer than 31 days left is expired: 30 gives true and 31 gives false.
    return value::intOf(*dict, "daysLeft") < 31;
}

// An empty stored dictionary counts as no data.
bool DataManager::hasGotSrvData() { return !Util::isEmptyDictionary(Util::dicForKey(kCoverageKey)); }

bool DataManager::hasSelectRepairManually() { return !Util::isEmpty(Util::stringValueForKey("repired-select")); }

// ---- Network addresses ----

std::string DataManager::localWiFiIPAddress() { return KelvoIpAddressTool::getIPAddress(); }

std::optional<std::string> DataManager::getGatewayIpForCurrentWiFi() { return getGatewayIPAddress(); }

std::optional<std::string> DataManager::getGatewayIPAddress()
{
    // A routing table that cannot be read gives the usual home-router address, so that the station's
    // gateway ping still starts; a table without a default route gives nothing.
    auto route = host::device::Handset::current().defaultRoute();
    if (!route.readable) {
        LOG_WARN("the routing table could not be read: gateway {}", kFallbackGatewayAddress);
        return std::string(kFallbackGatewayAddress);
    }
    return route.gateway;
}

// ---- Other ----

std::optional<std::string> DataManager::objectToJson(const json& object)
{
    // A null or discarded value gives nothing rather than the text "null".
    if (object.is_null() || object.is_discarded())
        return std::nullopt;
    // dump() can throw a type_error on strings that are not valid UTF-8; that case gives nothing.
    try {
        std::string text = object.dump();
        if (text.empty())
            return std::nullopt;
        return text;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::optional<json> DataManager::jsonToObject(std::string_view text)
{
    // Bad text gives nothing instead of throwing.
    auto parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

double DataManager::getTextSizeHeight(std::string_view text, const host::ui::Font& font, double width)
{
    // Rounded up to a whole unit: a laid-out height of 40.2 gives 41.
    return std::ceil(host::ui::TextLayout::size(std::string(text), font, width).height);
}

void DataManager::calculateNumberOfUsers()
{
    constexpr std::string_view kSentKey = "ZQCalculateNumberOfUsers_key";
    // Sent once: the flag is saved after tracking, so every later call returns here.
    if (Util::boolValueForKey(kSentKey))
        return;
    auto& data = sharedInstance();
    // Without version info the channel is reported as "unknown".
    AppSeam<ZQUsageEvents>::current().track(0, json{{"channel", data.getChannelName().value_or("unknown")}});
    Util::saveForKeyWithBoolValue(kSentKey, true);
}

// Any non-zero stored value means the key needs handling.
bool DataManager::needHandle(std::string_view key) { return Util::deIntValueForKey(key) != 0; }

bool DataManager::boolValueForKey(std::string_view key) const { return Util::boolValueForKey(key); }
