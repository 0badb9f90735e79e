// Every text the application looks up has an entry in the table of every language it ships, and no
// table holds a text that nothing looks up any more (a renamed text leaves its old entry behind).
//
// The looked-up texts are found here, not listed by hand, so that a new text cannot be forgotten:
//  - in the sources under app/ (comments are not read), a call of localizedText, ZQLocalized,
//    ZQBundle::localizedString, mainLocalizedStringForKey or localizedStringForKey looks up the string
//    literals of its argument: both sides of a "?:", adjacent literals joined as the compiler joins
//    them (literals inside a further call belong to that call). An argument that is one name given a
//    literal in the same file (constexpr ... kName = "...") looks up that literal;
//  - localizableText("...") marks a text that is written down in one place and looked up in another:
//    a row of a table of titles, a text handed on to a function that looks it up;
//  - the registry's titles: every title of its catalogue (the quality-check list shows them in the
//    operator's language), and every text the registry looks up while it builds its items;
//  - the string values of the fill view's layout file (resources/ZQAModelFillView.plist).
// A lookup whose argument is none of these (a variable, a call, a text joined with "+") looks up a
// computed text: it must stand in kComputedLookups below with where its texts are written. A new one
// fails the check until its texts carry localizableText and it is listed. The lookup's own
// implementation (LocalizedText, ZQBundle) is not read, and neither are declarations of the lookup
// functions.
#include "SharedUITestSupport.h"

#include "app/core/LocalizedText.h"
#include "app/core/TestManager.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = INSPECTION_SOURCE_DIR;

// The languages the application ships besides its source language, whose table is the key itself.
constexpr std::array<std::string_view, 7> kTranslatedLanguages = {"en", "ja", "ru", "id", "zh-Hant-HK", "zh-Hant-TW",
                                                                   "ar"};
constexpr std::string_view kSourceLanguage = "zh-Hans";

// Lookups of a computed text: the file, the argument as written (spaces squeezed), and where the texts
// it can look up are written (each with localizableText, or found by the rules above).
struct ComputedLookup {
    std::string_view file;
    std::string_view argument;
    std::string_view texts;
};
constexpr ComputedLookup kComputedLookups[] = {
    {"app/core/TestManager.cpp", "spec.title", "the registry's titles"},
    {"app/qualitycheck/ZQQualityCheckItemModel.cpp", "spec.title", "the registry's titles"},
    {"app/core/UtilHelpers.cpp", "source", "the result names of getTestResultName, marked"},
    {"app/identity/ZQAModelFillView.cpp", "it->get<std::string>()", "the fill view's layout file"},
    {"app/identity/ZQCertifyCellLooks.cpp", "text", "the captions handed to captionLabel, marked"},
    {"app/identity/QueryWarrantyView.cpp", "message", "the messages handed to showError, marked"},
    {"app/qualitycheck/ZQQualityCheckBottomStatusView.cpp", "*title", "mainTitle's titles, marked"},
    {"app/qualitycheck/ZQQualityCheckStatusView.cpp", "centerTitle(model)", "centerTitle's titles, marked"},
    {"app/autotests/ServiceAlert.h", "title", "the button titles handed to service_alert::action, marked"},
    {"app/station/ZQQCRobotViewModel.cpp", "text", "the notices handed to showNotice, marked"},
    {"app/station/DeviceIpQrViewController.cpp", "status", "the statuses handed to showProgress, marked"},
    {"app/station/DeviceIpQrViewController.cpp", "what", "the permissions handed to goAuthSetting, marked"},
    {"app/sharedui/GeneralAlertView.cpp", "source", "the button titles handed to makeAlertButton, marked"},
    {"app/sharedui/ZQIconFont.cpp", "source", "the icon table's item names, marked"},
    {"app/manualtests/ZQCameraTestViewController.cpp", "spec.title", "the button table, marked"},
    {"app/manualtests/FrontCameraTestViewController.cpp", "spec.title", "the button table, marked"},
};

// ---- Reading C++ sources ----

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One code point in UTF-8.
void appendUtf8(std::string& out, char32_t cp)
{
    std::u16string units;
    if (cp >= 0x10000)
        units = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                 static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    else
        units = {static_cast<char16_t>(cp)};
    out += host::TextEncoding::utf16ToUtf8(units);
}

struct Literal {
    std::size_t begin; // the opening quote (or the R of a raw literal)
    std::size_t end;   // one past the closing quote
    std::string value; // as the program sees it, escapes resolved
};

// A source file with its comments and the insides of its string and character literals blanked (same
// length, lines kept), and its string literals.
struct SourceText {
    std::string path; // relative to the source tree
    std::string text;
    std::string code;
    std::vector<Literal> literals;

    int lineOf(std::size_t at) const { return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')); }
};

std::size_t readEscape(const std::string& s, std::size_t i, std::string& out)
{
    // s[i] is the character after the backslash; answers the index after the escape.
    const char c = s[i];
    auto hexRun = [&](std::size_t from, std::size_t maxDigits, std::size_t& next) {
        char32_t value = 0;
        std::size_t j = from;
        while (j < s.size() && j - from < maxDigits && std::isxdigit(static_cast<unsigned char>(s[j]))) {
            value = value * 16 + static_cast<char32_t>(host::TextEncoding::hexDigitValue(s[j]));
            ++j;
        }
        next = j;
        return value;
    };
    switch (c) {
    case 'n': out += '\n'; return i + 1;
    case 't': out += '\t'; return i + 1;
    case 'r': out += '\r'; return i + 1;
    case '0': out += '\0'; return i + 1;
    case 'x': {
        std::size_t next = i + 1;
        out += static_cast<char>(hexRun(i + 1, 2, next));
        return next;
    }
    case 'u':
    case 'U': {
        std::size_t next = i + 1;
        appendUtf8(out, hexRun(i + 1, c == 'u' ? 4 : 8, next));
        return next;
    }
    default: out += c; return i + 1; // \" \' \\ \?
    }
}

SourceText readSource(std::string path, std::string text)
{
    SourceText src{std::move(path), std::move(text), {}, {}};
    const std::string& s = src.text;
    std::string& code = src.code;
    code = s;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < code.size(); ++k)
            if (code[k] != '\n')
                code[k] = ' ';
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            const std::size_t end = std::min(s.find('\n', i), s.size());
            blank(i, end);
            i = end;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t close = s.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? s.size() : close + 2;
            blank(i, end);
            i = end;
        } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !isIdentChar(s[i - 1]) ||
                                                                            s[i - 1] == '8' || s[i - 1] == 'L')) {
            const std::size_t open = s.find('(', i + 2);
            const std::string close = ")" + s.substr(i + 2, open - (i + 2)) + "\"";
            const std::size_t at = s.find(close, open);
            const std::size_t end = at == std::string::npos ? s.size() : at + close.size();
            src.literals.push_back({i, end, s.substr(open + 1, at - open - 1)});
            blank(i + 1, end);
            i = end;
        } else if (s[i] == '"') {
            std::string value;
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '"' && s[j] != '\n') {
                if (s[j] == '\\' && j + 1 < s.size())
                    j = readEscape(s, j + 1, value);
                else
                    value += s[j++];
            }
            src.literals.push_back({i, j + 1, std::move(value)});
            blank(i + 1, j);
            i = j + 1;
        } else if (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) &&
                                     i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                                     i + 2 < s.size() && s[i + 2] != '\'')) {
            // A character literal (not a digit separator as in 0x1'0000).
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '\'' && s[j] != '\n')
                j += s[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return src;
}

// The literals between two positions, adjacent ones joined.
std::vector<const Literal*> literalsIn(const SourceText& src, std::size_t from, std::size_t to)
{
    std::vector<const Literal*> found;
    for (const auto& literal : src.literals)
        if (literal.begin >= from && literal.end <= to)
            found.push_back(&literal);
    return found;
}

std::vector<std::string> joinedValues(const SourceText& src, const std::vector<const Literal*>& literals)
{
    std::vector<std::string> values;
    const Literal* previous = nullptr;
    for (const auto* literal : literals) {
        const auto between = std::string_view(src.code).substr(previous ? previous->end : 0,
                                                               previous ? literal->begin - previous->end : 0);
        const bool adjacent = previous && std::all_of(between.begin(), between.end(), [](char c) {
            return std::isspace(static_cast<unsigned char>(c));
        });
        if (adjacent)
            values.back() += literal->value;
        else
            values.push_back(literal->value);
        previous = literal;
    }
    return values;
}

std::string squeezed(std::string_view text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

struct Place {
    std::string file;
    int line = 0;
    std::string where() const { return file + ":" + std::to_string(line); }
};

struct ScanResult {
    std::map<std::string, Place> texts; // each looked-up text and the first place that looks it up
    struct Computed {
        Place place;
        std::string call;
        std::string argument; // as written, spaces squeezed
    };
    std::vector<Computed> computed;
    std::vector<std::string> problems; // marks that hold no literal
};

// The literal that a name is given in the same file ("kName = "..."" or "kName[] = "...""), if any.
std::optional<std::string> constantValue(const SourceText& src, std::string_view name)
{
    for (std::size_t at = src.code.find(name); at != std::string::npos; at = src.code.find(name, at + 1)) {
        if ((at > 0 && isIdentChar(src.code[at - 1])) || isIdentChar(src.code[at + name.size()]))
            continue;
        std::size_t j = at + name.size();
        auto skipSpace = [&] {
            while (j < src.code.size() && std::isspace(static_cast<unsigned char>(src.code[j])))
                ++j;
        };
        skipSpace();
        if (src.code.compare(j, 2, "[]") == 0) {
            j += 2;
            skipSpace();
        }
        if (src.code[j] != '=' || src.code[j + 1] == '=')
            continue;
        ++j;
        skipSpace();
        const std::size_t end = src.code.find(';', j);
        auto literals = literalsIn(src, j, end);
        if (!literals.empty() && literals.front()->begin == j) {
            auto values = joinedValues(src, literals);
            if (values.size() == 1)
                return values.front();
        }
    }
    return std::nullopt;
}

constexpr std::string_view kLookupNames[] = {"localizedText", "ZQLocalized", "localizedString",
                                             "mainLocalizedStringForKey", "localizedStringForKey"};
constexpr std::string_view kMarkName = "localizableText";

// The identifier that ends just before a position (after spaces), or "".
std::string_view wordBefore(const std::string& code, std::size_t at)
{
    while (at > 0 && std::isspace(static_cast<unsigned char>(code[at - 1])))
        --at;
    std::size_t begin = at;
    while (begin > 0 && isIdentChar(code[begin - 1]))
        --begin;
    return std::string_view(code).substr(begin, at - begin);
}

void scanSource(const SourceText& src, ScanResult& result)
{
    const std::string& code = src.code;
    auto note = [&](const std::string& value, std::size_t at) {
        result.texts.try_emplace(value, Place{src.path, src.lineOf(at)});
    };
    for (std::size_t at = 0; at < code.size(); ++at) {
        if (!isIdentChar(code[at]) || (at > 0 && isIdentChar(code[at - 1])))
            continue;
        std::size_t end = at;
        while (end < code.size() && isIdentChar(code[end]))
            ++end;
        const std::string_view name = std::string_view(code).substr(at, end - at);
        const bool mark = name == kMarkName;
        const bool lookup = std::find(std::begin(kLookupNames), std::end(kLookupNames), name) != std::end(kLookupNames);
        std::size_t open = end;
        while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open])))
            ++open;
        if ((!mark && !lookup) || open >= code.size() || code[open] != '(') {
            at = end - 1;
            continue;
        }
        // ZQBundle's own lookup is a lookup only when it is called by its class's name.
        std::size_t nameStart = at;
        if (name == "localizedString") {
            if (at < 2 || code.compare(at - 2, 2, "::") != 0 || wordBefore(code, at - 2) != "ZQBundle")
                continue;
            nameStart = at - 2 - std::string_view("ZQBundle").size();
        } else if (at >= 2 && code.compare(at - 2, 2, "::") == 0) {
            nameStart = at - 2 - wordBefore(code, at - 2).size();
        }
        // A declaration or definition: a type name stands before the function's name.
        if (auto before = wordBefore(code, nameStart);
            !before.empty() && before != "return" && before != "case" && before != "else" && before != "co_return")
            continue;
        // The argument's own literals stand at its top level: those inside a further call belong to
        // that call. A "+" at the top level joins a text together: computed.
        int depth = 0;
        std::size_t close = open;
        bool joined = false;
        std::vector<std::pair<std::size_t, std::size_t>> nested;
        for (; close < code.size(); ++close) {
            if (code[close] == '(') {
                if (++depth == 2)
                    nested.emplace_back(close, code.size());
            } else if (code[close] == ')') {
                if (--depth == 1)
                    nested.back().second = close;
                if (depth == 0)
                    break;
            } else if (code[close] == '+' && depth == 1) {
                joined = true;
            }
        }
        auto topLevel = literalsIn(src, open, close);
        std::erase_if(topLevel, [&](const Literal* literal) {
            return std::any_of(nested.begin(), nested.end(), [&](const auto& range) {
                return literal->begin > range.first && literal->end <= range.second;
            });
        });
        const auto values = joined ? std::vector<std::string>{} : joinedValues(src, topLevel);
        const std::string argument = squeezed(std::string_view(code).substr(open + 1, close - open - 1));
        const std::string shown = squeezed(std::string_view(src.text).substr(open + 1, close - open - 1));
        if (!values.empty()) {
            for (const auto& value : values)
                note(value, at);
        } else if (mark) {
            result.problems.push_back(src.path + ":" + std::to_string(src.lineOf(at)) + ": " + std::string(kMarkName) +
                                      "(" + shown + ") marks no literal text");
        } else if (auto constant = !joined && !argument.empty() &&
                                           std::all_of(argument.begin(), argument.end(), isIdentChar)
                                       ? constantValue(src, argument)
                                       : std::nullopt) {
            note(*constant, at);
        } else {
            result.computed.push_back({{src.path, src.lineOf(at)}, std::string(name), shown});
        }
        at = end - 1;
    }
}

bool isLookupImplementation(const std::string& path)
{
    return path.starts_with("app/core/LocalizedText.") || path.starts_with("app/sharedui/ZQBundle.");
}

// Every source file under app/, read once per test program.
const std::vector<SourceText>& applicationSources()
{
    static const std::vector<SourceText> sources = [] {
        std::vector<SourceText> all;
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "app")) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string path = fs::relative(entry.path(), kSourceDir).generic_string();
            if (isLookupImplementation(path))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            all.push_back(readSource(path, text.str()));
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        return all;
    }();
    return sources;
}

// ---- The string tables ----

struct Table {
    std::string language;
    std::string file; // for messages: "en.lproj/Localizable.json"
    std::map<std::string, std::string> entries;
    std::vector<std::string> duplicates;
    std::string error;
};

Table readTable(const fs::path& folder)
{
    Table table;
    table.language = folder.stem().string();
    table.file = folder.filename().string() + "/Localizable.json";
    std::ifstream in(folder / "Localizable.json", std::ios::binary);
    if (!in) {
        table.error = "cannot be read";
        return table;
    }
    std::set<std::string> keys;
    // A key written twice would silently lose one translation: the parser keeps only the last.
    using Event = nlohmann::json::parse_event_t;
    nlohmann::json::parser_callback_t watch = [&](int depth, Event event, nlohmann::json& parsed) {
        if (event == Event::key && depth == 1 && !keys.insert(parsed.get<std::string>()).second)
            table.duplicates.push_back(parsed.get<std::string>());
        return true;
    };
    auto parsed = nlohmann::json::parse(in, watch, false);
    if (!parsed.is_object()) {
        table.error = "is not one JSON object";
        return table;
    }
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_string())
            table.entries.emplace(key, value.get<std::string>());
        else
            table.error += "\"" + key + "\" has no text; ";
    }
    return table;
}

std::vector<Table> shippedTables()
{
    std::vector<Table> tables;
    for (const auto& entry : fs::directory_iterator(host::Bundle::main().resourcesDir()))
        if (entry.is_directory() && entry.path().extension() == ".lproj")
            tables.push_back(readTable(entry.path()));
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.language < b.language; });
    return tables;
}

std::string inQuotes(std::string_view text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

class StringTablesTest : public sharedui_test::SharedUITest {
protected:
    // Every text the application looks up, with the first place that looks it up.
    std::map<std::string, Place> lookedUpTexts()
    {
        ScanResult scan;
        for (const auto& src : applicationSources())
            scanSource(src, scan);
        auto& texts = scan.texts;
        for (const auto& spec : TestManager::catalogue())
            texts.try_emplace(std::string(spec.title), Place{"the registry's catalogue", 0});
        // What the registry looks up while it builds its items, the ones offered nowhere among them.
        std::set<std::string> built;
        setLocalizedTextLookup([&built](std::string_view source) {
            built.emplace(source);
            return std::string(source);
        });
        TestManager::sharedInstance().initTestItemArray();
        for (const auto& text : built)
            texts.try_emplace(text, Place{"the registry's items", 0});
        ZQBundle::installLanguageBundle();
        if (auto layout = host::Bundle::main().plist("ZQAModelFillView"); layout && layout->is_object())
            for (const auto& [key, value] : layout->items())
                if (value.is_string())
                    texts.try_emplace(value.get<std::string>(), Place{"ZQAModelFillView.plist: " + key, 0});
        return texts;
    }
};

std::string placeText(const Place& place) { return place.line > 0 ? place.where() : place.file; }

// ---- The reader of the sources, on small fixtures ----

TEST_F(StringTablesTest, TheScanFindsLiteralsMarksAndConstantsAndReportsComputedLookups)
{
    const std::string fixture = R"cpp(
constexpr std::string_view kGone = "网络不可用"
                                   "，请检查";
std::string title(bool face) { return ZQLocalized(face ? "面容" : "指纹"); } // ZQLocalized("注释里")
/* localizedText("块注释里") */
std::string localizedText(std::string_view source);
void f() {
    auto a = localizedText("带\"引号\"的\n文字");
    auto b = ZQBundle::localizedString(kGone);
    auto c = ZQLocalized(someName);
    auto d = ZQLocalized(std::string("拼") + suffix);
    static const char* rows[] = {localizableText("表格行"), localizableText(other)};
    auto e = helper.localizedString(x);
    auto g = 0x1'0000;
    auto h = R"raw(ZQLocalized("原始字符串"))raw";
}
)cpp";
    ScanResult scan;
    scanSource(readSource("app/fixture.cpp", fixture), scan);
    std::set<std::string> texts;
    for (const auto& [text, place] : scan.texts)
        texts.insert(text);
    EXPECT_EQ(texts, (std::set<std::string>{"面容", "指纹", "带\"引号\"的\n文字", "网络不可用，请检查", "表格行"}));
    EXPECT_EQ(scan.texts["面容"].where(), "app/fixture.cpp:4");
    ASSERT_EQ(scan.computed.size(), 2u) << "a name with no literal in this file, and a joined text, are computed";
    EXPECT_EQ(scan.computed[0].argument, "someName");
    EXPECT_EQ(scan.computed[0].place.line, 10);
    EXPECT_EQ(scan.computed[1].argument, "std::string(\"拼\") + suffix");
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_NE(scan.problems[0].find("localizableText(other)"), std::string::npos) << scan.problems[0];
}

// ---- The tables against the application ----

TEST_F(StringTablesTest, EveryLookupReadsItsTextsOrIsAKnownComputedLookup)
{
    ScanResult scan;
    for (const auto& src : applicationSources())
        scanSource(src, scan);
    EXPECT_TRUE(scan.problems.empty()) << ::testing::PrintToString(scan.problems);
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& computed : scan.computed) {
        const bool known = std::any_of(std::begin(kComputedLookups), std::end(kComputedLookups), [&](const auto& k) {
            return k.file == computed.place.file && k.argument == computed.argument;
        });
        seen.emplace(computed.place.file, computed.argument);
        EXPECT_TRUE(known) << computed.place.where() << ": " << computed.call << "(" << computed.argument
                           << ") looks up a computed text: write its texts as literals in the lookup, or mark each "
                              "where it is written with localizableText(\"...\") and list this lookup in "
                              "kComputedLookups";
    }
    for (const auto& k : kComputedLookups)
        EXPECT_TRUE(seen.contains({std::string(k.file), std::string(k.argument)}))
            << k.file << ": no lookup of (" << k.argument << ") any more; remove it from kComputedLookups";
}

TEST_F(StringTablesTest, EveryLookedUpTextHasAnEntryInEveryTable)
{
    const auto texts = lookedUpTexts();
    ASSERT_GT(texts.size(), 200u) << "the scan found too little: has the source tree moved?";
    const auto tables = shippedTables();
    std::set<std::string> languages;
    for (const auto& table : tables)
        languages.insert(table.language);
    for (auto language : kTranslatedLanguages)
        EXPECT_TRUE(languages.contains(std::string(language))) << "no table for " << language;
    for (const auto& table : tables) {
        if (table.language == kSourceLanguage)
            continue;
        std::string missing;
        int count = 0;
        for (const auto& [text, place] : texts)
            if (!table.entries.contains(text)) {
                missing += "\n  " + inQuotes(text) + "  (" + placeText(place) + ")";
                ++count;
            }
        EXPECT_EQ(count, 0) << table.file << " lacks " << count << " looked-up texts:" << missing;
    }
}

TEST_F(StringTablesTest, NoTableHoldsATextNothingLooksUp)
{
    const auto texts = lookedUpTexts();
    for (const auto& table : shippedTables()) {
        EXPECT_TRUE(table.error.empty()) << table.file << " " << table.error;
        EXPECT_TRUE(table.duplicates.empty()) << table.file << " holds these texts twice (one translation is lost): "
                                              << ::testing::PrintToString(table.duplicates);
        std::string stale;
        int count = 0;
        for (const auto& [key, value] : table.entries)
            if (!texts.contains(key)) {
                stale += "\n  " + inQuotes(key);
                ++count;
            }
        EXPECT_EQ(count, 0) << table.file << " holds " << count << " texts that nothing looks up (renamed or gone?):"
                            << stale;
    }
}

// The placeholders of a text, in order: %@, %d, %ld, %.0f and the like, and {} or {:.0f} of the
// formatting library.
std::vector<std::string> placeholders(const std::string& text)
{
    static const std::regex pattern(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[@dDiuxXfFeEgGsScCp%]|\{[^{}]*\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

bool holdsHan(const std::string& text)
{
    // CJK unified ideographs (U+4E00 to U+9FFF) and the full-width forms Chinese punctuation uses.
    static const std::regex han("[\xE4-\xE9][\x80-\xBF][\x80-\xBF]|\xEF\xBC[\x80-\xBF]|\xE3\x80[\x81-\x82]");
    return std::regex_search(text, han);
}

TEST_F(StringTablesTest, TranslationsKeepThePlaceholdersAndLeaveNoChineseBehind)
{
    for (const auto& table : shippedTables()) {
        const bool latinOrArabic = table.language == "en" || table.language == "ru" || table.language == "id" ||
                                   table.language == "ar";
        for (const auto& [key, value] : table.entries) {
            SCOPED_TRACE(table.file + ": " + inQuotes(key));
            EXPECT_FALSE(value.empty());
            EXPECT_EQ(placeholders(value), placeholders(key)) << inQuotes(value);
            if (latinOrArabic) {
                EXPECT_FALSE(holdsHan(value)) << inQuotes(value) << " is still (partly) Chinese";
            }
        }
    }
}

} // namespace
