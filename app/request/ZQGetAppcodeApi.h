#pragma once
// The item codes of this phone's product: they decide which test items the phone gets and in which
// order. The reply is parsed off the main thread (prepareResult); what it changes in the settings
// store, the registry's titles and inspection data is applied on the main thread (applyResult).
#include "app/core/BaseTestItem.h"
#include "app/request/NewAppCodeModel.h"
#include "app/request/VeltraBaseApi.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The file the item codes are kept in (the report builder reads it back).
inline constexpr std::string_view kNeedTestAppcodeListFile = "NEED_TEST_APPCODE_LIST";

class ZQGetAppcodeApi : public VeltraBaseApi {
public:
    // What one reply makes of the registry: the ordered items, their titles and the side-key codes.
    struct Plan {
        std::vector<BaseTestItemPtr> items;
        std::vector<std::pair<BaseTestItemPtr, std::optional<std::string>>> titles;
        nlohmann::json sideKeyCodes = nlohmann::json::array();
    };

    explicit ZQGetAppcodeApi(std::int64_t productId = 0) : m_productId(productId) {}
    static std::shared_ptr<ZQGetAppcodeApi> initWithProductId(std::int64_t productId)
    {
        return std::make_shared<ZQGetAppcodeApi>(productId);
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // {"questions": the pre-check answers (plain "QUESTION_ARRAY", or []), "productId"}.
    std::optional<nlohmann::json> requestArgument() override;
    // prepareResult, then applyResult, on the calling thread.
    bool saveResult() override;

    // Any thread: checks the reply, writes the item-code list file and plans the item list. Nothing
    // when the reply is rejected or the file cannot be written.
    std::optional<Plan> prepareResult();
    // Main thread: registry titles, the encrypted "SideKeyTestItems" and the items to test.
    static void applyResult(const Plan& plan);

    // Plans the ordered list from the parsed codes (registry order decides which item a code takes).
    static Plan planAppcodes(const std::vector<NewAppCodeModelPtr>& codes);
    // planAppcodes and applyResult.
    static void saveAppcodes(const std::vector<NewAppCodeModelPtr>& codes);
    void sortItems() {}

    std::int64_t productId() const { return m_productId; }

private:
    std::int64_t m_productId = 0;
};
