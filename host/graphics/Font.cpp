/*
 * Builds fonts from application names and converts their weight for font matching. named reads the
 * weight from a name suffix, cssWeight maps a weight onto the 100...900 scale, and the metric and
 * registration calls pass through to TextLayout.
 */
#include "host/graphics/Font.h"

#include "host/graphics/TextLayout.h"

#include <cctype>
#include <cstdio>

namespace host::ui {

static std::string lowerAscii(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

static bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Font Font::named(std::string name, double size)
{
    // Suffixes are matched on a lower-cased copy, so "-Medium" and "medium" both count; the
    // returned Font keeps the name as given.
    std::string n = lowerAscii(name);
    double weight = FontWeight::Regular;
    struct Suffix {
        const char* text;
        double weight;
    };
    // Longest first, so that "semibold" is not read as "bold".
    static const Suffix suffixes[] = {
        {"ultralight", FontWeight::UltraLight}, {"extralight", FontWeight::UltraLight}, {"semibold", FontWeight::Semibold},
        {"demibold", FontWeight::Semibold},     {"medium", FontWeight::Medium},         {"regular", FontWeight::Regular},
        {"light", FontWeight::Light},           {"thin", FontWeight::Thin},             {"heavy", FontWeight::Heavy},
        {"black", FontWeight::Black},           {"bold", FontWeight::Bold},
    };
    // The first suffix that matches wins, and a name with none stays Regular; e.g.
    // "PingFangSC-Medium" ends with "medium" and gets 0.23.
    for (const auto& s : suffixes) {
        if (endsWith(n, s.text)) {
            weight = s.weight;
            break;
        }
    }
    return Font{std::move(name), size, weight};
}

int Font::cssWeight() const
{
    // Each named weight falls in its own band: UltraLight gives 100, Thin 200, Light 300, Regular
    // 400, Medium 0.23 500, Semibold 0.3 600, Bold 0.4 700, Heavy 0.56 800 and Black 0.62 900.
    double w = weight;
    if (w <= -0.7)
        return 100;
    if (w <= -0.5)
        return 200;
    if (w <= -0.2)
        return 300;
    if (w < 0.115)
        return 400;
    if (w < 0.265)
        return 500;
    if (w < 0.35)
        return 600;
    if (w < 0.48)
        return 700;
    if (w < 0.59)
        return 800;
    return 900;
}

double Font::lineHeight() const { return TextLayout::lineHeight(*this); }
double Font::ascender() const { return TextLayout::ascender(*this); }
double Font::descender() const { return TextLayout::descender(*this); }

bool Font::registerFontFile(const std::filesystem::path& path) { return TextLayout::registerFontFile(path.string()); }
std::string Font::familyFor(const std::string& name) { return TextLayout::familyFor(name); }

std::string toString(const Font& f)
{
    char buf[128];
    // An empty name prints as "system"; snprintf cuts off text longer than the buffer.
    std::snprintf(buf, sizeof buf, "%s %g (weight %g)", f.name.empty() ? "system" : f.name.c_str(), f.size, f.weight);
    return buf;
}

} // namespace host::ui
