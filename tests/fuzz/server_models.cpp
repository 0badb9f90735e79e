// Answers of the business's servers, whatever they hold: the text is parsed as the request framework
// parses it, its envelope read, and every JSON model of a server answer is built from it, from its
// "data", and from each element of a "data" list, then written out again.
#include "app/core/AppCodeResource.h"
#include "app/core/AppCodeResultModel.h"
#include "app/core/AppleCoverageModel.h"
#include "app/core/SorvinModel.h"
#include "app/core/ZQChannelParams.h"
#include "app/core/ZQVersionInfoModel.h"
#include "app/core/model/IllustrationContent.h"
#include "app/core/model/LatestVersionModel.h"
#include "app/core/model/ProductPropertyDetailItem.h"
#include "app/core/model/PropertyIllustrationDiagram.h"
#include "app/core/model/SKU.h"
#include "app/core/model/StandardInfoModel.h"
#include "app/request/NewAppCodeModel.h"
#include "app/request/ReplyValues.h"
#include "app/request/ResultDataModel.h"
#include "app/request/UploadImageResultModel.h"
#include "app/request/ZQAppChannelModel.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQSupportAIModel.h"
#include "app/station/ZQRobotNotiModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace {

template <class... Models>
void buildEach(const nlohmann::json& value)
{
    auto one = [&](auto tag) {
        using Model = typename decltype(tag)::type;
        auto built = JsonModel::fromJson<Model>(value);
        if (built.ok()) {
            (void)(*built)->toJson();
            (void)(*built)->toJsonString();
        }
    };
    (one(std::type_identity<Models>{}), ...);
}

void buildAll(const nlohmann::json& value)
{
    buildEach<AppCodeResource, AppCodeResultModel, AppleCoverageModel, SorvinModel, ZQChannelParams, ZQVersionInfoModel,
              IllustrationContent, LatestVersionModel, ProductPropertyDetailItem, PropertyIllustrationDiagram, SKU,
              StandardInfoModel, NewAppCodeModel, ResultDataModel, UploadImageResultModel, ZQAppChannelModel,
              ZQOSSAuthModel, ZQSupportAIModel, ZQRobotNotiModel>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reply = nlohmann::json::parse(text, nullptr, false);
    if (reply.is_discarded())
        return 0;
    // The envelope: "code", "data", "reason" / "resultMessage".
    if (reply.is_object()) {
        if (auto code = reply.find("code"); code != reply.end())
            (void)veltra::integerValue(*code);
        if (auto ok = reply.find("success"); ok != reply.end())
            (void)veltra::boolValue(*ok);
    }
    buildAll(reply);
    if (reply.is_object() && reply.contains("data")) {
        const auto& payload = reply["data"];
        buildAll(payload);
        if (payload.is_array())
            for (const auto& element : payload)
                buildAll(element);
    }
    return 0;
}
