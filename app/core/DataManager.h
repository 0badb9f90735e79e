#pragma once
// Inspection data: the record of one inspection. Which items the server selected for this phone, the
// version information with the channel's switches, the product name, the results list (every item
// result with who decided it, when, and its pictures), the three dictionaries of station results for
// the AI report, the two resets that start an inspection afresh, and readers of the coverage lookup,
// the phone's addresses and the version text.
//
// Everything survives a restart: the caches below fill lazily from user defaults (partly the
// encrypted settings store) and every write goes through to storage at once. Main thread only.
#include "app/core/AppCodeResource.h"
#include "app/core/AppCodeResultModel.h"
#include "app/core/BaseTestItem.h"
#include "app/core/TestResult.h"
#include "app/core/ZQVersionInfoModel.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Object.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {
struct Font;
}

// Keys of inspection data in user defaults.
inline constexpr std::string_view kNeedTestItemsKey = "need_test_Items";         // encrypted
inline constexpr std::string_view kVersionParamsKey = "zq_version_params";       // plain
inline constexpr std::string_view kAppCodeResultsKey = "appCodeResultsKey";      // plain
inline constexpr std::string_view kAiRobotNotiResultsKey = "aiRobotNotiResultsKey";
inline constexpr std::string_view kAiAutoResultsKey = "aiAutoResultsKey";
inline constexpr std::string_view kAiRobotDoneResultsKey = "aiRobotDoneResultsKey";

class DataManager : public host::Object {
public:
    DataManager();

    static DataManager& sharedInstance();

    // ---- Selected items and versions ----

    // The selected items: decoded from the encrypted "need_test_Items" on first use. Nothing when the
    // stored list does not decode ("mTestItems jsonError" is logged).
    std::optional<std::vector<BaseTestItemPtr>> getNeedTestItems();
    // Keeps the list and stores its dictionaries; nothing stores an empty list.
    void setNeedTestItems(std::optional<std::vector<BaseTestItemPtr>> items);
    // Empties the in-memory selection; storage is untouched.
    void resetData();

    // Keeps the version-information dictionary (nothing removes it) and the model decoded from it.
    void setVersionInfo(const std::optional<nlohmann::json>& dictionary);
    ZQVersionInfoModelPtr getVersionInfoModel();
    // The English channel name; nothing without version information.
    std::optional<std::string> getChannelName();
    void setProductName(std::optional<std::string_view> name);
    std::optional<std::string> getProductName() const;
    // "<channel> (<short version>_<build><state>) <archive date>", e.g. "Demo (3.1.0_57_uat) 20230701".
    std::string versionInfo();
    bool isHaiWaiChannels() const { return false; }
    void setRobotics(bool robotics) { m_robotics = robotics; }
    bool robotics() const { return m_robotics; }

    // ---- Results list ----

    // The cached list, loaded on first use. An entry of the stored list that does not decode is
    // dropped (and logged); the others are kept.
    const std::vector<AppCodeResultModelPtr>& appCodeResults();
    // Records a result: the entry of the (mapped) key gets the code, type and time, or a new entry is
    // appended; the list is stored at once. A station result is also kept in the station-notified
    // results.
    void saveAppCodeResult(std::int64_t code, std::string_view key, TestResultType type);
    // Records a verdict, the one way every producer stores an item's result (both test bases, the
    // station's result and clear, the quality-check flow's passes and skips, the coverage lookup, the
    // USB-charge rule): the code as an int under the key in the encrypted settings store, which the
    // item's status and the station read, and the key's entry in the results list, which the report
    // sends (saveAppCodeResult: one entry per key, updated in place).
    void recordVerdict(std::string_view key, std::int64_t code, TestResultType type);
    // The code of the key's entry (the key or its mapped form); 0 without one.
    std::int64_t getAppcodeResultForKey(std::string_view key);
    AppCodeResultModelPtr getAppcodeResultModelForKey(std::string_view key);
    // True when the key's entry was decided by the station.
    bool isRobotDetect(std::string_view key);
    // The list as JSON dictionaries (the report's "codes"); nothing when it cannot be made.
    std::optional<nlohmann::json> getAppCodeInfo();
    // Attaches one picture to the key's entry.
    void updateScreenshotWithAppCode(std::string_view key, std::string_view url, std::int64_t resourceType);
    // Gives the key's entries these resources in place of their old ones; an empty list or a key
    // without an entry changes nothing (no entry is created).
    void updateResourceWithAppCode(std::string_view key, const std::vector<AppCodeResourcePtr>& resources);
    void clearAppCodeResults();
    // Removes the entries of the keys from the stored list.
    void clearAppCodeResultWithKeys(const std::vector<std::string>& keys);
    // "Telephony" is kept as "Telephony.Status"; any other key as it is.
    static std::string mappedKey(std::string_view key);

    // ---- Station result dictionaries (item key -> number) ----

    // Kind 0: automatic results; 2: station-done results; any other: station-notified results.
    void saveAiResults(int kind, std::int64_t code, std::string_view key);
    // Station-notified, then station-done, then automatic results merged (later ones win).
    nlohmann::json aiResults();
    const nlohmann::json& aiRobotNotiResults();
    const nlohmann::json& aiAutoResults();
    const nlohmann::json& aiRobotDoneResults();
    // Replace the caches (storage is written by saveAiResults and cleared by clearAIResults).
    void setAiRobotNotiResults(nlohmann::json results) { m_aiRobotNoti = std::move(results); }
    void setAiAutoResults(nlohmann::json results) { m_aiAuto = std::move(results); }
    void setAiRobotDoneResults(nlohmann::json results) { m_aiRobotDone = std::move(results); }
    void clearAIResults();

    // ---- Resets ----

    // A new run of the same inspection: every result, flag and picture address goes.
    void clearTestResult();
    // Also forgets the product, order, operator and version information; a fresh start-up follows.
    void clearTestData();
    // The station's clear: 0 for every known id (stored, and as a station result). False when some
    // id is unknown; the others are still cleared.
    bool roboticClearTestResult(const std::vector<std::int64_t>& itemIds);

    // ---- Coverage readers ----

    std::optional<std::string> getAppleCoverage();
    std::int64_t getRepairsLeftDays();
    std::int64_t getRepairsAppValue();
    std::int32_t getcurrentRepairsAppId();
    std::optional<std::string> getSrvRepairs();
    bool hasSorvinLockInfo();
    bool hasSelectICloundCantClose();
    bool hasSelectICloundClosed();
    static bool isIClouldClosed();
    static bool isRepairsExpired();
    static bool hasGotSrvData();
    static bool hasSelectRepairManually();

    // ---- Network addresses ----

    // The phone's preferred interface address (KelvoIpAddressTool::getIPAddress: utun0, en0, en2,
    // pdp_ip0; IPv4 first, no link-local IPv6); "error" when there is none.
    std::string localWiFiIPAddress();
    std::optional<std::string> getGatewayIpForCurrentWiFi();
    // The IPv4 default gateway; kFallbackGatewayAddress when the routing table cannot be read, nothing
    // when it has no default route.
    static std::optional<std::string> getGatewayIPAddress();
    static constexpr std::string_view kFallbackGatewayAddress = "192.168.0.1";
    // The Wi-Fi strength bars of the status bar; this platform has no such item, so 0.
    int getSignalStrength() const { return 0; }

    // ---- Other ----

    // The delay before a verdict is delivered: none, so delivery is on the next run-loop turn.
    static host::Seconds delayOfNeedful() { return host::Seconds(0.0); }
    // Compact JSON text; nothing for null or a value that cannot be written.
    static std::optional<std::string> objectToJson(const nlohmann::json& object);
    static std::optional<nlohmann::json> jsonToObject(std::string_view text);
    // The height, rounded up, of the text in the font within the width.
    static double getTextSizeHeight(std::string_view text, const host::ui::Font& font, double width);
    // Once per installation: the first-use analytics event with the channel (through ZQUsageEvents).
    static void calculateNumberOfUsers();
    // True when the encrypted integer under the key is not 0.
    static bool needHandle(std::string_view key);
    bool boolValueForKey(std::string_view key) const;

private:
    void loadAppCodeResultsIfNeeded();
    void storeAppCodeResults();
    std::vector<AppCodeResultModelPtr> decodeStoredResults(bool& readable) const;
    static nlohmann::json& loadAi(std::optional<nlohmann::json>& cache, std::string_view key);

    std::optional<std::vector<BaseTestItemPtr>> m_needTestItems;
    ZQVersionInfoModelPtr m_versionInfo;
    std::optional<std::vector<AppCodeResultModelPtr>> m_appCodeResults;
    std::optional<nlohmann::json> m_aiRobotNoti;
    std::optional<nlohmann::json> m_aiAuto;
    std::optional<nlohmann::json> m_aiRobotDone;
    bool m_robotics = false;
};
