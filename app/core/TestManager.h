#pragma once
// The registry of every test item the application knows, in the order the items are offered. The
// start-up chain selects from it the items the server wants for this phone; test screens find their
// result key in it by their class; the station reads the selected items with their results through it;
// resets walk it to zero every item's stored result. One instance per process (per AppEnvironment).
#include "app/core/BaseTestItem.h"
#include "host/foundation/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One row of the catalogue as written, before the phone's biometrics pick the rows and the chosen
// language the titles.
struct TestItemSpec {
    // Which phones get the row: every phone, phones without Face ID (the Home key), Face ID phones, or
    // phones with usable Touch ID (the two rows of the biometric item).
    enum class Condition { Always, NoFaceId, FaceId, TouchId };
    std::int64_t id;
    std::string_view key;
    std::string_view title; // the source text
    bool localizedTitle;
    std::string_view icon;
    std::string_view clazz;
    std::int32_t type;
    Condition condition = Condition::Always;
};

class TestManager : public host::Object {
public:
    // Every row of the catalogue in its order, the rows of both biometric kinds among them. Needs no
    // phone and no application environment (the station's tools name items by it).
    static std::span<const TestItemSpec> catalogue();

    // Builds the catalogue at once.
    TestManager();

    // The one registry; the first call creates it.
    static TestManager& sharedInstance();

    // The catalogue. A copy of the list: holders keep the item objects of the list they read, also
    // after a rebuild replaces it.
    std::vector<BaseTestItemPtr> testItemArray() const;
    void setTestItemArray(std::vector<BaseTestItemPtr> items);

    // Rebuilds the catalogue: titles in the language chosen now, the Home-key and biometric items as
    // the phone's biometrics are now.
    void initTestItemArray();

    // The first catalogue item with the id; nothing for an id outside the catalogue.
    BaseTestItemPtr getTestItem(std::int64_t appTestId) const;
    // The key of the first catalogue item run by exactly that class; nothing for a class no item names.
    std::optional<std::string> getJsonKeyByClass(std::string_view className) const;
    // The index of the first element with the item's id; 0 when none has it.
    std::size_t indexForTestItem(const BaseTestItem& item, const std::vector<BaseTestItemPtr>& items) const;

    // Plain "app_has_test_once" and "product_property_has_test_once".
    bool isAppHasTestOnce() const;
    bool isProductPropertyHasTestOnce() const;
    // True when the text names one of the properties whose mistakes matter most.
    bool isImportantMistake(std::optional<std::string_view> text) const;

    // With the marker font installed, the USB-charge item counts as passed: "USBCharge" becomes 1.
    // Never writes a failure or clears a result.
    void checkChargeWithUSB();

    // The station's list of the selected items with their stored results:
    // [{"itemId": <id>, "result": <code>}, ...].
    nlohmann::json reqGetSupportedTestItems() const;

    // The items built with the catalogue that are offered nowhere (cameras run automatically, NFC).
    std::vector<BaseTestItemPtr> unlistedTestItems() const;

private:
    mutable std::mutex m_mutex;
    std::vector<BaseTestItemPtr> m_testItemArray;
    std::vector<BaseTestItemPtr> m_unlistedItems;
};

// Ids of the items the registry's rules single out.
inline constexpr std::int64_t kTestItemIdTouchScreen = 0x1;
inline constexpr std::int64_t kTestItemId3DTouch = 0x200;
inline constexpr std::int64_t kTestItemIdMainCamera = 0x20;
inline constexpr std::int64_t kTestItemIdFrontCamera = 0x40;
