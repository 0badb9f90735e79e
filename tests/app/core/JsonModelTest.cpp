/*
 * Tests the JSON model layer through four small model classes whose static schemas bind JSON keys
 * to member fields. The tests cover the decoding rules for required and optional keys, value
 * conversion, key renaming, nested models, encoding and round trips, equality, hashing, copying,
 * reflection by property name, and bulk decoding of lists and dictionaries. Each model class
 * builds its schema once in a function-local static and returns it by reference. Derived chains
 * its parent's schema with inherit, so inherited properties come first. Decoding goes through
 * JsonModel::fromJson and related calls, which return a result checked with ok() whose error
 * carries a reason and a code.
 */
#include "app/core/JsonModel.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Nested model with one required text and one optional integer; Sample holds it both alone and in
// a list, so nested decoding failures can be tested.
class Part : public JsonModelOf<Part> {
public:
    static const JsonSchema& schema()
    {
        // Built on first call only; a Part without label is rejected, while an absent count leaves
        // 0, which is why encoded Parts show count 0.
        static const JsonSchema s = JsonSchema().requiredField("label", &Part::label).optionalField("count", &Part::count);
        return s;
    }
    std::string label;
    std::int32_t count = 0;
};

// Covers one field of each kind the schema supports: text, integers, real, boolean, optional text,
// optional list, nested model, list of models, raw JSON and a transient value.
class Sample : public JsonModelOf<Sample> {
public:
    static const JsonSchema& schema()
    {
        // The third argument of note's entry maps it to the JSON key remark: decoding reads remark
        // and ignores a note key, and encoding writes remark; scratch is transient, so it is left
        // out of toJson but still counts in isEqual.
        static const JsonSchema s = JsonSchema()
                                        .requiredField("name", &Sample::name)
                                        .optionalField("size", &Sample::size)
                                        .optionalField("ratio", &Sample::ratio)
                                        .optionalField("enabled", &Sample::enabled)
                                        .optionalField("note", &Sample::note, "remark")
                                        .optionalField("tags", &Sample::tags)
                                        .optionalField("part", &Sample::part)
                                        .optionalField("parts", &Sample::parts)
                                        .optionalField("extra", &Sample::extra)
                                        .transientField("scratch", &Sample::scratch);
        return s;
    }
    std::string name;
    std::int64_t size = 0;
    double ratio = 0;
    bool enabled = false;
    // An empty optional is left out of the encoded object, unlike size, ratio and enabled, which
    // are written with their default values.
    std::optional<std::string> note;
    std::optional<std::vector<std::string>> tags;
    // A null pointer counts as no value and is not encoded; decoding a part key builds a new Part.
    std::shared_ptr<Part> part;
    // An empty vector still has a value: it is encoded as an empty array.
    std::vector<std::shared_ptr<Part>> parts;
    // Default-constructed json is null, so an unset extra is left out of the encoded object.
    json extra;
    int scratch = 0;
};

// The second template argument names the base model; a Derived is still a different class, so it
// does not equal a Sample with the same shared fields.
class Derived : public JsonModelOf<Derived, Sample> {
public:
    static const JsonSchema& schema()
    {
        // inherit puts Sample's ten properties ahead of level, which is the order reflection
        // reports.
        static const JsonSchema s = JsonSchema().inherit(Sample::schema()).optionalField("level", &Derived::level);
        return s;
    }
    std::int32_t level = 0;
};

// A model with no properties; such objects compare by identity, not by value.
class Empty : public JsonModelOf<Empty> {
public:
    static const JsonSchema& schema()
    {
        static const JsonSchema s;
        return s;
    }
};

TEST(JsonModelTest, RequiredAndOptionalRules)
{
    struct Case {
        const char* what;
        json input;
        bool ok;
    };
    // Scalars convert leniently only in some directions: a number fills a text and a numeric text
    // fills an integer, but a word, an object or an array does not. Null in an optional key keeps
    // the default, while null in a required key or inside a list fails. Any failure inside a
    // nested model fails the whole Sample.
    const Case cases[] = {
        {"only the required key", {{"name", "a"}}, true},
        {"required key missing", {{"size", 3}}, false},
        {"required key null", {{"name", nullptr}}, false},
        {"optional key null keeps the default", {{"name", "a"}, {"size", nullptr}}, true},
        {"unknown keys are ignored", {{"name", "a"}, {"whatever", {1, 2}}}, true},
        {"a number fills a text", {{"name", 12}}, true},
        {"a numeric text fills an integer", {{"name", "a"}, {"size", "42"}}, true},
        {"a word does not fill an integer", {{"name", "a"}, {"size", "forty"}}, false},
        {"an object does not fill an optional integer", {{"name", "a"}, {"size", json::object()}}, false},
        {"an array does not fill a text", {{"name", json::array()}}, false},
        {"a list of texts", {{"name", "a"}, {"tags", {"x", "y"}}}, true},
        {"a list with a null element", {{"name", "a"}, {"tags", {"x", nullptr}}}, false},
        {"a nested model missing its required key", {{"name", "a"}, {"part", {{"count", 1}}}}, false},
        {"a list of nested models, one bad", {{"name", "a"}, {"parts", {{{"label", "p"}}, {{"count", 1}}}}}, false},
        {"not an object", json::array(), false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = JsonModel::fromJson<Sample>(c.input);
        // The reason is read only when decoding failed.
        EXPECT_EQ(model.ok(), c.ok) << (model.ok() ? std::string() : model.error().reason);
    }
}

TEST(JsonModelTest, DecodesValuesKeyMapsAndNestedModels)
{
    // Both note and remark are present to show that only the mapped key remark is read; enabled
    // gets 1, which decodes to true, and size gets the text 42.
    json input = {{"name", "phone"}, {"size", "42"}, {"ratio", 1.5}, {"enabled", 1}, {"remark", "kept"},
                  {"note", "ignored: the key is remark"}, {"tags", {"a", "b"}}, {"part", {{"label", "p1"}, {"count", 2}}},
                  {"parts", {{{"label", "q"}}}}, {"extra", {{"k", json::array({1})}}}};
    auto model = JsonModel::fromJson<Sample>(input);
    ASSERT_TRUE(model.ok()) << model.error().reason;
    // The first dereference reaches the held pointer, the second the Sample itself.
    const Sample& s = **model;
    EXPECT_EQ(s.name, "phone");
    EXPECT_EQ(s.size, 42);
    EXPECT_EQ(s.ratio, 1.5);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.note, "kept");
    EXPECT_EQ(s.tags, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(s.part);
    EXPECT_EQ(s.part->label, "p1");
    EXPECT_EQ(s.part->count, 2);
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.parts[0]->label, "q");
    EXPECT_EQ(s.extra, (json{{"k", json::array({1})}}));
}

TEST(JsonModelTest, EncodingLeavesOutPropertiesWithoutValueAndRoundTrips)
{
    // With only name set, the scalars encode with their defaults and parts as an empty array,
    // while the empty optionals, the null part, the null extra and the transient scratch are all
    // omitted.
    Sample s;
    s.name = "x";
    json encoded = s.toJson();
    EXPECT_EQ(encoded, (json{{"name", "x"}, {"size", 0}, {"ratio", 0.0}, {"enabled", false}, {"parts", json::array()}}));
    EXPECT_FALSE(encoded.contains("scratch"));

    s.note = "n";
    s.part = std::make_shared<Part>();
    s.part->label = "p";
    s.tags = std::vector<std::string>{"t"};
    // After these assignments, note appears under remark, and the nested Part encodes its default
    // count.
    encoded = s.toJson();
    EXPECT_EQ(encoded["remark"], "n");
    EXPECT_EQ(encoded["part"], (json{{"label", "p"}, {"count", 0}}));
    // scratch is 0 on both sides, so leaving it out of the encoding does not spoil the equality
    // check after decoding.
    auto back = JsonModel::fromJson<Sample>(encoded);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE((*back)->isEqual(s));
    // The same round trip through text; malformed text fails with the dedicated bad-JSON error
    // code.
    auto fromText = JsonModel::fromJsonString<Sample>(s.toJsonString());
    ASSERT_TRUE(fromText.ok());
    EXPECT_TRUE((*fromText)->isEqual(s));
    EXPECT_EQ(JsonModel::fromJsonString<Sample>("{not json").error().code, kJsonModelErrorBadJson);
}

TEST(JsonModelTest, EqualityHashAndCopy)
{
    Sample a;
    a.name = "same";
    a.part = std::make_shared<Part>();
    a.part->label = "p";
    // The copy shares a's Part pointer; the next line gives b a separate Part so the check shows
    // that nested models compare by value.
    Sample b = a;
    b.part = std::make_shared<Part>(*a.part); // a distinct but equal nested model
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.modelHash(), b.modelHash());

    // Changing the nested count breaks equality; restoring it and then changing scratch breaks it
    // again.
    b.part->count = 1;
    EXPECT_FALSE(a.isEqual(b));
    b.part->count = 0;
    b.scratch = 5; // transient fields take part in equality
    EXPECT_FALSE(a.isEqual(b));

    // d matches a in name, part and every default, so only the class differs.
    Derived d;
    d.name = "same";
    d.part = a.part;
    EXPECT_FALSE(a.isEqual(d)) << "models of different classes never compare equal";

    Empty e1, e2;
    EXPECT_FALSE(e1.isEqual(e2)) << "a class without properties compares by identity";
    EXPECT_TRUE(e1.isEqual(e1));

    // copy() returns a new object at another address, equal to a, and changing it leaves a
    // untouched.
    auto copy = a.copy();
    EXPECT_NE(copy.get(), &a);
    EXPECT_TRUE(copy->isEqual(a));
    copy->name = "changed";
    EXPECT_EQ(a.name, "same");
    // copyModel and newModel return the generic pointer type, but the object's dynamic class stays
    // Derived.
    JsonModelPtr generic = d.copyModel();
    EXPECT_NE(dynamic_cast<Derived*>(generic.get()), nullptr);
    EXPECT_NE(dynamic_cast<Derived*>(d.newModel().get()), nullptr);
}

TEST(JsonModelTest, ReflectionFollowsDeclarationOrderWithInheritedPropertiesFirst)
{
    Derived d;
    EXPECT_EQ(d.propertyNames(), (std::vector<std::string>{"name", "size", "ratio", "enabled", "note", "tags", "part",
                                                           "parts", "extra", "scratch", "level"}));
    d.note = "n";
    EXPECT_EQ(d.valueForProperty("note"), json("n"));
    EXPECT_EQ(d.valueForProperty("tags"), json()) << "a property without a value reads as null";
    // An unknown property name gives an empty optional, not null.
    EXPECT_FALSE(d.valueForProperty("missing").has_value());

    // Setting a property converts the value as decoding does: an integer fills level, null clears
    // an optional, a word cannot fill an integer, and an unknown name fails.
    EXPECT_TRUE(d.setValueForProperty("level", 7).ok());
    EXPECT_EQ(d.level, 7);
    EXPECT_TRUE(d.setValueForProperty("note", nullptr).ok());
    EXPECT_FALSE(d.note.has_value());
    EXPECT_FALSE(d.setValueForProperty("level", "seven").ok());
    EXPECT_FALSE(d.setValueForProperty("missing", 1).ok());
}

TEST(JsonModelTest, ListsAllOrNothingOrEntryByEntry)
{
    // Element 1 lacks the required label.
    json list = {{{"label", "a"}}, {{"count", 3}}, {{"label", "c"}}};
    // The whole list fails, and the reason names the index of the bad element.
    auto strict = JsonModel::arrayOfModels<Part>(list);
    ASSERT_FALSE(strict.ok());
    EXPECT_NE(strict.error().reason.find("element 1"), std::string::npos) << strict.error().reason;

    std::vector<host::Error> rejected;
    // Bad elements are skipped with the good ones kept in order, and each rejection adds an error
    // to the out-vector.
    auto lenient = JsonModel::validModels<Part>(list, &rejected);
    ASSERT_EQ(lenient.size(), 2u);
    EXPECT_EQ(lenient[0]->label, "a");
    EXPECT_EQ(lenient[1]->label, "c");
    ASSERT_EQ(rejected.size(), 1u);

    // Each value of the object is decoded as a Part under its own key.
    auto dict = JsonModel::dictionaryOfModels<Part>(json{{"x", {{"label", "x"}}}});
    ASSERT_TRUE(dict.ok());
    EXPECT_EQ(dict->at("x")->label, "x");
    // Each model encodes in full, so the default count 0 appears.
    EXPECT_EQ(JsonModel::arrayToJson(lenient), (json{{{"label", "a"}, {"count", 0}}, {{"label", "c"}, {"count", 0}}}));
}

} // namespace
