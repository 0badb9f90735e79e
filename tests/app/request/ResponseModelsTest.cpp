/*
 * Checks how response models read JSON through JsonModel::fromJson and write it back through
 * toJson, toDictionary or their archive form. The cases cover mapped key names, absent properties,
 * nested value lists in which one bad element fails the whole model, and channel entries with
 * required fields. Each test builds its JSON in place, needs no server, and compares the parsed
 * accessors and the serialized output directly.
 */
#include "app/core/SorvinModel.h"
#include "app/core/model/LatestVersionModel.h"
#include "app/core/model/ProductPropertyDetailItem.h"
#include "app/core/model/SKU.h"
#include "app/core/model/StandardInfoModel.h"
#include "app/request/KelvoPropertyConst.h"
#include "app/request/NewAppCodeModel.h"
#include "app/request/ZQAppChannelModel.h"
#include "app/request/ZQSupportAIModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(ResponseModelsTest, APropertyValueReadsItsIllustrationUnderTheMappedKeys)
{
    // propertyName arrives as the string "17" yet reads back as the number 17. The illustration's
    // JSON keys differ from its accessor names: illustrationText, illustrationType and
    // illustrationResources feed the content text, the type and the diagram list.
    const json value = {{"id", 10086}, {"propertyName", "17"}, {"value", "iPhone 12"}, {"order", 3}, {"isSelected", true},
                        {"illustration",
                         {{"illustrationText", "看背面"},
                          {"illustrationType", 2},
                          {"illustrationResources", {{{"fullResourceUrl", "https://x/1.png"}, {"resourceType", 1}}}}}}};
    auto item = JsonModel::fromJson<ProductPropertyDetailItem>(value);
    ASSERT_TRUE(item.ok()) << item.error().reason;
    EXPECT_EQ((*item)->id(), 10086);
    EXPECT_EQ((*item)->propertyName(), 17);
    EXPECT_EQ((*item)->value(), "iPhone 12");
    EXPECT_TRUE((*item)->isSelected());
    // Nothing in the input sets the percent, and it reads as 0.
    EXPECT_EQ((*item)->getPercent(), 0.0);
    const auto& content = (*item)->illustrationContent();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->propertyIllustrationContentText(), "看背面");
    EXPECT_EQ(content->illustrationType(), 2);
    ASSERT_TRUE(content->propertyIllustrationDiagramList());
    ASSERT_EQ(content->propertyIllustrationDiagramList()->size(), 1u);
    EXPECT_EQ(content->propertyIllustrationDiagramList()->at(0)->fullResourceUrl(), "https://x/1.png");
    EXPECT_EQ(content->propertyIllustrationDiagramList()->at(0)->resourceType(), 1);
    // Written back under the same keys.
    EXPECT_EQ((*item)->toJson()["illustration"]["illustrationText"], "看背面");
    // The accessor's own name, illustrationContent, is never used as a key in the output.
    EXPECT_FALSE((*item)->toJson().contains("illustrationContent"));
}

TEST(ResponseModelsTest, EveryPropertyIsOptional)
{
    // An empty object parses for each of these models, so none of them has a required property;
    // the channel model tested below is different.
    EXPECT_TRUE(JsonModel::fromJson<SorvinModel>(json::object()).ok());
    EXPECT_TRUE(JsonModel::fromJson<ProductPropertyDetailItem>(json::object()).ok());
    EXPECT_TRUE(JsonModel::fromJson<StandardInfoModel>(json::object()).ok());
    EXPECT_TRUE(JsonModel::fromJson<SKU>(json::object()).ok());
    EXPECT_TRUE(JsonModel::fromJson<LatestVersionModel>(json::object()).ok());
    EXPECT_TRUE(JsonModel::fromJson<ZQSupportAIModel>(json::object()).ok());
    auto sorvin = JsonModel::fromJson<SorvinModel>(json::object()).value();
    // Absent values read as nullopt for optional accessors and as false for flags.
    EXPECT_EQ(sorvin->repairsService(), std::nullopt);
    EXPECT_FALSE(sorvin->activated());
}

TEST(ResponseModelsTest, AnAppCodeReadsItsValuesAsModels)
{
    // The second value has only an id, given as the string "8". The first carries an "extra" key
    // that the model does not keep.
    const json entry = {{"code", "PowerButton"},
                        {"name", "电源键"},
                        {"appPropertyValues", {{{"id", 7}, {"code", "7"}, {"name", "正常"}, {"isSelected", true}, {"extra", 1}},
                                               {{"id", "8"}}}}};
    auto model = JsonModel::fromJson<NewAppCodeModel>(entry);
    ASSERT_TRUE(model.ok()) << model.error().reason;
    const auto& values = (*model)->appPropertyValues();
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ(values->at(0)->id(), 7);
    EXPECT_EQ(values->at(0)->code(), "7");
    EXPECT_EQ(values->at(0)->name(), "正常");
    EXPECT_TRUE(values->at(0)->isSelected());
    EXPECT_EQ(values->at(1)->id(), 8);
    EXPECT_FALSE(values->at(1)->isSelected());
    // toDictionary writes back only known keys: it drops "extra", turns the string id into 8, and
    // writes isSelected as false when it was absent.
    EXPECT_EQ((*model)->toDictionary()["appPropertyValues"],
              (json{{{"code", "7"}, {"name", "正常"}, {"id", 7}, {"isSelected", true}}, {{"id", 8}, {"isSelected", false}}}));
    // A value that cannot be one makes the whole code unreadable (the app-code request then has an empty list).
    json bad = entry;
    // A non-numeric id string cannot be converted, unlike "8", so the whole app code fails.
    bad["appPropertyValues"][1]["id"] = "eight";
    EXPECT_FALSE(JsonModel::fromJson<NewAppCodeModel>(bad).ok());
    // A null element in the list fails the model just as a malformed one does.
    bad["appPropertyValues"] = {nullptr};
    EXPECT_FALSE(JsonModel::fromJson<NewAppCodeModel>(bad).ok());
}

TEST(ResponseModelsTest, AStandardKeepsFourValuesThroughItsArchive)
{
    StandardInfoModel model;
    model.setInspectionStandardInfo("轻微划痕");
    model.setPropertyNameId(11);
    model.setPropertyValueId(12);
    model.setStartRemindTime(1700000000000);
    model.setStatus(3);
    model.setInspectionStandardRanges("A");
    // Only four fields are archived. status and ranges are set but left out, so after the round
    // trip they read 0 and nullopt.
    auto archive = model.encodeWithCoder();
    EXPECT_EQ(archive, (json{{"inspectionStandardInfo", "轻微划痕"}, {"propertyNameId", 11}, {"propertyValueId", 12},
                             {"startRemindTime", 1700000000000}}));
    // dump followed by parse means the decoder reads a copy rebuilt from text, not the object that
    // encodeWithCoder returned.
    auto back = StandardInfoModel::initWithCoder(json::parse(archive.dump()));
    EXPECT_EQ(back->inspectionStandardInfo(), "轻微划痕");
    EXPECT_EQ(back->propertyNameId(), 11);
    EXPECT_EQ(back->propertyValueId(), 12);
    EXPECT_EQ(back->startRemindTime(), 1700000000000);
    EXPECT_EQ(back->status(), 0);
    EXPECT_EQ(back->inspectionStandardRanges(), std::nullopt);
}

TEST(ResponseModelsTest, ChannelEntriesNeedTheirIdAndChineseName)
{
    // appId must be present and non-null, and channelNameZh must be present; channelNameEn alone
    // does not satisfy the model.
    EXPECT_TRUE(JsonModel::fromJson<ZQAppChannelModel>(json{{"appId", "1"}, {"channelNameZh", "甲"}}).ok());
    EXPECT_FALSE(JsonModel::fromJson<ZQAppChannelModel>(json{{"appId", "1"}, {"channelNameEn", "A"}}).ok());
    EXPECT_FALSE(JsonModel::fromJson<ZQAppChannelModel>(json{{"appId", nullptr}, {"channelNameZh", "甲"}}).ok());
}

TEST(ResponseModelsTest, PropertyConstants)
{
    // The tables are compared exactly, so any change to their entries or their order breaks this
    // test.
    EXPECT_EQ(KelvoPropertyConst::ignoreProperty(),
              (json{{"边框背板", {"有轻微使用痕迹"}}, {"屏幕外观", {"屏幕有轻微划痕"}}}));
    EXPECT_EQ(KelvoPropertyConst::autoCheckAppArray(),
              (std::vector<std::string>{"存储容量", "无线功能", "购买渠道", "开机情况", "指南针功能"}));
}

} // namespace
