/*
 * Checks how ZQLanguageConfig turns the phone's preferred languages into one of the supported
 * codes, pins that choice in user defaults on first use, and how ZQLocalized, the core library's
 * localizedText and ZQBundle look texts up with it. Each test sets the phone's list through a
 * provider and reads the outcome back from the config, the defaults or a lookup.
 * resetSystemLanguage drops the pinned choice, so the next read follows the phone again. Further
 * tests cover fallbacks for missing texts, codes that would leave the bundle, the language
 * predicates and upper-cased button titles.
 */
#include "SharedUITestSupport.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ButtonCategory.h"
#include "host/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace {

using sharedui_test::SharedUITest;

class LanguageTest : public SharedUITest {
protected:
    // Unlike the base SetUp, this one sets no user language, so nothing is pinned before a test
    // and the first read follows the phone.
    void SetUp() override
    {
        registerSharedUIClasses();
        ZQBundle::installLanguageBundle();
    }
    // The provider lambda keeps its own copy of the list, so the argument may be a temporary.
    void phoneSpeaks(std::vector<std::string> languages)
    {
        ZQLanguageConfig::setPreferredLanguagesProvider([languages] { return languages; });
    }
};

// Each case resets first, so a language pinned by the previous case cannot carry over into the
// next one.
TEST_F(LanguageTest, PhoneLanguagesMapToTheSupportedCodes)
{
    struct Case {
        std::vector<std::string> preferred;
        const char* expected;
    };
    // Only the first preferred language counts: {"ja-JP", "en-US"} gives "ja". "zh-Hant-MO" and a
    // bare "zh-Hant" both map to "zh-Hant-HK", while "zh-TW", "de-DE" and an empty list fall back
    // to "en".
    const Case cases[] = {
        {{"zh-Hans-CN"}, "zh-Hans"}, {{"zh-Hant-TW"}, "zh-Hant-TW"}, {{"zh-Hant-HK"}, "zh-Hant-HK"},
        {{"zh-Hant-MO"}, "zh-Hant-HK"}, {{"zh-Hant"}, "zh-Hant-HK"}, {{"zh-TW"}, "en"},
        {{"en-GB"}, "en"},           {{"ja-JP"}, "ja"},           {{"ru-RU"}, "ru"},
        {{"id-ID"}, "id"},           {{"ar-SA"}, "ar"},           {{"de-DE"}, "en"},
        {{}, "en"},                  {{"ja-JP", "en-US"}, "ja"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred.empty() ? std::string("(none)") : c.preferred.front());
        ZQLanguageConfig::resetSystemLanguage();
        phoneSpeaks(c.preferred);
        EXPECT_EQ(ZQLanguageConfig::systemLanguage(), c.expected);
        // Both reads must agree, because reading the system language also yields the user language
        // when none is stored.
        EXPECT_EQ(ZQLanguageConfig::userLanguage(), c.expected);
    }
}

TEST_F(LanguageTest, FirstUsePinsTheLanguageUntilReset)
{
    auto& defaults = host::UserDefaults::standard();
    phoneSpeaks({"ja-JP"});
    // The lookup itself pins the language: it writes the user-language key and also a one-element
    // AppleLanguages array.
    EXPECT_EQ(ZQLocalized("设置"), "設定") << "the first lookup stores the phone's language";
    EXPECT_EQ(defaults.stringForKey(kUserLanguageKey), "ja");
    EXPECT_EQ(defaults.arrayForKey(kAppleLanguagesKey), nlohmann::json::array({"ja"}));

    phoneSpeaks({"ru-RU"});
    // Once "ja" is stored, the phone's new list is not consulted again.
    EXPECT_EQ(ZQLanguageConfig::userLanguage(), "ja") << "changing the phone's language changes nothing";

    // Reset removes both keys, so the next lookup pins the phone's current language, here "ru".
    ZQLanguageConfig::resetSystemLanguage();
    EXPECT_FALSE(defaults.hasKey(kUserLanguageKey));
    EXPECT_FALSE(defaults.hasKey(kAppleLanguagesKey));
    EXPECT_EQ(ZQLocalized("设置"), "Настройки");
    EXPECT_EQ(defaults.stringForKey(kUserLanguageKey), "ru");
}

TEST_F(LanguageTest, EmptyCodeResetsToThePhoneLanguage)
{
    phoneSpeaks({"en-US"});
    ZQLanguageConfig::setUserLanguage("ja");
    // An empty code removes the stored key instead of storing "", and the user language falls back
    // to the phone's.
    ZQLanguageConfig::setUserLanguage("");
    EXPECT_FALSE(host::UserDefaults::standard().hasKey(kUserLanguageKey));
    EXPECT_EQ(ZQLanguageConfig::userLanguage(), "en");
}

// Each case checks that a change of language is seen by the very next lookup, with no reload in
// between.
TEST_F(LanguageTest, LookupFollowsTheChosenLanguageAtOnce)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {{"zh-Hans", "设备信息"}, {"en", "Device Info"},       {"zh-Hant-HK", "設備資訊"},
                          {"zh-Hant-TW", "裝置資訊"}, {"ja", "デバイス情報"}, {"ru", "Сведения об устройстве"},
                          {"id", "Info Perangkat"},  {"ar", "معلومات الجهاز"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ZQLanguageConfig::setUserLanguage(c.code);
        EXPECT_EQ(ZQLocalized("设备信息"), c.expected);
        EXPECT_EQ(localizedText("设备信息"), c.expected) << "the core library's lookup goes the same way";
    }
}

TEST_F(LanguageTest, MissingTextsFallBack)
{
    ZQLanguageConfig::setUserLanguage("en");
    EXPECT_EQ(ZQLocalized("一个没有翻译的文字"), "一个没有翻译的文字") << "a missing entry gives the key";
    // With a value given, a missing key yields that value rather than the key, and a table name
    // with no matching file yields the key.
    EXPECT_EQ(ZQBundle::mainLocalizedStringForKey("一个没有翻译的文字", "fallback"), "fallback");
    EXPECT_EQ(ZQBundle::mainLocalizedStringForKey("设置", "", "NoSuchTable"), "设置");

    // A chosen code without a language folder: the platform's pick for the main bundle, which follows
    // "AppleLanguages" and then the development language.
    auto& defaults = host::UserDefaults::standard();
    // "de" has no folder, so no language bundle is picked. The platform's choice then depends on
    // AppleLanguages: the stored "de" alone gives the source text, and adding "en" after it gives
    // the English text.
    ZQLanguageConfig::setUserLanguage("de");
    EXPECT_FALSE(ZQBundle::qd_mainBundle());
    EXPECT_EQ(ZQLocalized("设置"), "设置") << "the development language's text";
    defaults.setArray(kAppleLanguagesKey, nlohmann::json::array({"de", "en"}));
    EXPECT_EQ(ZQLocalized("设置"), "Settings");
}

// A code containing "..", or one that starts with "/", must give no folder, while a plain code
// such as "en" still gets one.
TEST_F(LanguageTest, CodesNeverLeaveTheBundle)
{
    for (const char* code : {"../en", "en/../ja", "..", "/etc"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(ZQBundle::languageFolder(code));
    }
    EXPECT_TRUE(ZQBundle::languageFolder("en"));
}

TEST_F(LanguageTest, EnglishTableCoversTheSharedTexts)
{
    ZQLanguageConfig::setUserLanguage("en");
    for (const char* source : {"设备信息", "设置", "知道了", "确认", "取消", "是", "否", "功能正常", "功能异常",
                               "网络或服务器错误：", "访问服务器超时：", "服务器错误：", "错误信息，请重试：",
                               "品牌：iPhone 型号", "未匹配到型号，请联系管理员进行维护", "未知错误：", "正常",
                               "异常", "无法检测", "指南针", "蓝牙", "主摄像头"}) {
        SCOPED_TRACE(source);
        EXPECT_NE(ZQLocalized(source), source);
    }
}

TEST_F(LanguageTest, LanguageTests)
{
    struct Case {
        const char* code;
        bool chinese, english, arabia, mandarin;
    };
    // isChinese holds only for "zh-Hans"; isMandarin holds for "zh-Hans" and the bare "zh-Hant",
    // but not for the HK or TW codes.
    const Case cases[] = {{"zh-Hans", true, false, false, true}, {"zh-Hant", false, false, false, true},
                          {"zh-Hant-HK", false, false, false, false}, {"zh-Hant-TW", false, false, false, false},
                          {"en", false, true, false, false}, {"ar", false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ZQLanguageConfig::setUserLanguage(c.code);
        EXPECT_EQ(ZQLanguageConfig::isChinese(), c.chinese);
        EXPECT_EQ(ZQLanguageConfig::isEnglish(), c.english);
        EXPECT_EQ(ZQLanguageConfig::isArabia(), c.arabia);
        EXPECT_EQ(ZQLanguageConfig::isMandarin(), c.mandarin);
    }
}

// Upper-casing also covers non-ASCII letters ("ä" becomes "Ä"), and in every other language the
// title is left exactly as given.
TEST_F(LanguageTest, UpperTitlesInEnglishAndArabicOnly)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {{"en", "SUBMIT ÄÖ"}, {"ar", "SUBMIT ÄÖ"}, {"zh-Hans", "submit äö"},
                          {"ja", "submit äö"}, {"ru", "submit äö"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ZQLanguageConfig::setUserLanguage(c.code);
        host::ui::Button button;
        // The title is set for the highlighted state only, so it is read back for that same state.
        ButtonCategory::setUpperTitle(button, "submit äö", host::ui::ControlStates::Highlighted);
        EXPECT_EQ(button.title(host::ui::ControlStates::Highlighted), c.expected);
    }
}

} // namespace
