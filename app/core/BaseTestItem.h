#pragma once
// One inspection item: the number the station and the server know it by, the key its result is stored
// under, the class that runs it and how it is shown. The registry builds the catalogue of them;
// inspection data stores the selected ones as a list of their JSON objects. Every property is optional
// on decoding, so a stored dictionary that lacks keys (or has keys of a newer version) still decodes.
#include "app/core/JsonModel.h"
#include "app/core/TestResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BaseTestItem : public JsonModelOf<BaseTestItem> {
public:
    static const JsonSchema& schema();

    // The item's number: a single bit for most items (0x1 touch screen ... 0x40000000 Home key),
    // 21 to 24 for four others.
    std::int64_t appTestId() const { return m_appTestId; }
    void setAppTestId(std::int64_t id) { m_appTestId = id; }
    // The key of its result in the encrypted settings store and in the results list.
    const std::optional<std::string>& jsonKey() const { return m_jsonKey; }
    void setJsonKey(std::optional<std::string> key) { m_jsonKey = std::move(key); }
    // The name of the class that runs it: a test service or a test screen.
    const std::optional<std::string>& testControllerClazz() const { return m_testControllerClazz; }
    void setTestControllerClazz(std::optional<std::string> name) { m_testControllerClazz = std::move(name); }
    // 1 runs by itself, 2 operator-guided.
    std::int32_t testType() const { return m_testType; }
    void setTestType(std::int32_t type) { m_testType = type; }
    // Where a reset writes 0 (the jsonKey for every catalogue item).
    const std::optional<std::string>& storageKey() const { return m_storageKey; }
    void setStorageKey(std::optional<std::string> key) { m_storageKey = std::move(key); }
    // Icon-font code point as four hex digits ("e912").
    const std::optional<std::string>& smallIcon() const { return m_smallIcon; }
    void setSmallIcon(std::optional<std::string> icon) { m_smallIcon = std::move(icon); }
    // The last result delivered for the item in this process.
    TestResultCode testResult() const { return m_testResult; }
    void setTestResult(TestResultCode code) { m_testResult = code; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool active) { m_isActive = active; }
    std::int32_t ppId() const { return m_ppId; }
    void setPpId(std::int32_t id) { m_ppId = id; }
    // Keys of the parts of a compound item (only the side keys have them).
    const std::optional<std::vector<std::string>>& subKeys() const { return m_subKeys; }
    void setSubKeys(std::optional<std::vector<std::string>> keys) { m_subKeys = std::move(keys); }

    // "Class: BaseTestItem, Key: <jsonKey>" for log lines.
    std::string description() const;

private:
    std::int64_t m_appTestId = 0;
    std::optional<std::string> m_jsonKey;
    std::optional<std::string> m_testControllerClazz;
    std::int32_t m_testType = 0;
    std::optional<std::string> m_storageKey;
    std::optional<std::string> m_smallIcon;
    TestResultCode m_testResult = 0;
    std::optional<std::string> m_title;
    bool m_isActive = false;
    std::int32_t m_ppId = 0;
    std::optional<std::vector<std::string>> m_subKeys;
};

using BaseTestItemPtr = std::shared_ptr<BaseTestItem>;
