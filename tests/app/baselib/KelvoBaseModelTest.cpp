/*
 * Tests the JSON model base through Pager, a small model whose schema extends the base schema with
 * a required title and an optional page count. The cases cover equality by properties or by
 * identity, parsing arrays and dictionaries of models, deep copies of one model and of containers,
 * key lookup that logs unknown keys instead of failing, and how the error type fills its message
 * and data.
 */
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoDeepCopy.h"
#include "app/baselib/KelvoError.h"
#include "app/baselib/KelvoRequestAction.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

namespace {

using nlohmann::json;

class Pager : public JsonModelOf<Pager, KelvoBaseModel> {
public:
    static const JsonSchema& schema()
    {
        // Built once on first use: inherit brings in the base model's fields, title must be
        // present when parsing, and pages keeps its default 0 when absent.
        static const JsonSchema s =
            JsonSchema().inherit(KelvoBaseModel::schema()).requiredField("title", &Pager::title).optionalField("pages", &Pager::pages);
        return s;
    }
    std::string title;
    std::int32_t pages = 0;
};

TEST(KelvoBaseModelTest, EqualityByPropertiesOrIdentity)
{
    KelvoBaseModel a, b;
    EXPECT_FALSE(a.isEqual(b)) << "no properties: identity";
    EXPECT_TRUE(a.isEqual(a));

    // Request actions compare by identifier and data, so equal contents give equal modelHash
    // values, and changing k from 1 to 2 breaks equality.
    KelvoRequestAction r1, r2;
    r1.setIdentifier("x");
    r2.setIdentifier("x");
    r1.setData(json{{"k", 1}});
    r2.setData(json{{"k", 1}});
    EXPECT_TRUE(r1.isEqual(r2));
    EXPECT_EQ(r1.modelHash(), r2.modelHash());
    r2.setData(json{{"k", 2}});
    EXPECT_FALSE(r1.isEqual(r2));
}

TEST(KelvoBaseModelTest, RequiredAndOptionalAndCopies)
{
    // An array whose only element lacks title yields a failed result, not an empty list.
    EXPECT_FALSE(KelvoBaseModel::modelArrayWithJson<Pager>(json{{{"pages", 2}}}).ok()) << "title is required";
    auto list = KelvoBaseModel::modelArrayWithJson<Pager>(json{{{"title", "a"}}, {{"title", "b"}, {"pages", 3}}});
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->pages, 0);
    EXPECT_EQ((*list)[1]->pages, 3);
    auto dict = KelvoBaseModel::modelDictionaryWithJson<Pager>(json{{"p", {{"title", "t"}}}});
    ASSERT_TRUE(dict.ok());
    EXPECT_EQ(dict->at("p")->title, "t");

    // The cast must succeed, so the copy keeps the concrete Pager type; it is a new object that
    // still compares equal to the source.
    auto copy = std::dynamic_pointer_cast<Pager>((*list)[1]->deepCopy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), (*list)[1].get());
    EXPECT_TRUE(copy->isEqual(*(*list)[1]));

    std::vector<JsonModelPtr> models{(*list)[0], (*list)[1]};
    auto copies = kelvoDeepCopy(models);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], models[0]);
    EXPECT_TRUE(copies[0]->isEqual(*models[0]));
    auto mapCopies = kelvoDeepCopy(std::map<std::string, JsonModelPtr>{{"k", models[1]}});
    EXPECT_TRUE(mapCopies.at("k")->isEqual(*models[1]));
}

TEST(KelvoBaseModelTest, UnknownKeysAreLoggedNotRaised)
{
    host::ScopedAppEnvironment env;
    std::ostringstream lines;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    // At Verbose level this sink catches the warnings from both setValueForKey and valueForKey,
    // and its text is searched after the sink is removed.
    host::Logger::current().addSink(sink, host::LogLevel::Verbose);
    Pager pager;
    pager.setValueForKey("title", "set");
    EXPECT_EQ(pager.title, "set");
    pager.setValueForKey("nope", 1);
    EXPECT_FALSE(pager.valueForKey("nope").has_value());
    EXPECT_EQ(pager.valueForKey("title"), json("set"));
    host::Logger::current().removeSink(sink);
    EXPECT_NE(lines.str().find("Pager set undefine key:nope"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("get no exists nope"), std::string::npos);
}

TEST(KelvoErrorTest, MessageAndData)
{
    // A default error has a fixed domain, code 0 and an empty failure reason, yet message() stays
    // empty.
    KelvoError plain(std::nullopt);
    EXPECT_EQ(plain.domain, "KelvoErrorDomain");
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.userInfo[std::string(kErrorFailureReasonKey)], "");
    EXPECT_FALSE(plain.message().has_value());
    EXPECT_FALSE(plain.userInfo.contains(std::string(kErrorRecoveryOptionsKey)));

    KelvoError withData("bad", json{{"id", 1}});
    EXPECT_EQ(kelvo_message(withData), "bad");
    EXPECT_EQ(kelvo_data(withData), (json{{"id", 1}}));
    EXPECT_EQ(KelvoError("m", nullptr).userInfo[std::string(kErrorRecoveryOptionsKey)], "");

    // A plain PlatformError gets a message only once a failure reason is set, and its data is
    // null.
    PlatformError other;
    EXPECT_FALSE(kelvo_message(other).has_value());
    other.userInfo[std::string(kErrorFailureReasonKey)] = "why";
    EXPECT_EQ(kelvo_message(other), "why");
    EXPECT_TRUE(kelvo_data(other).is_null());
}

} // namespace
