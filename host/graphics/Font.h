#pragma once
// A font as the application names it: a PostScript-style name (or the system font), a point size and a
// weight on the platform's scale (-1 ultra light ... 0 regular ... 1 black). Names are mapped onto the
// fonts this machine has: the "PingFangSC-*" family and the system font onto a CJK font, so that Chinese
// texts show; the weight in the name (Regular, Medium, Semibold, Light, ...) or the given weight picks the
// face, and bold is synthesised where the font has no bold face.
#include <filesystem>
#include <string>

namespace host::ui {

namespace FontWeight {
inline constexpr double UltraLight = -0.8;
inline constexpr double Thin = -0.6;
inline constexpr double Light = -0.4;
inline constexpr double Regular = 0.0;
inline constexpr double Medium = 0.23;
inline constexpr double Semibold = 0.3;
inline constexpr double Bold = 0.4;
inline constexpr double Heavy = 0.56;
inline constexpr double Black = 0.62;
} // namespace FontWeight

struct Font {
    std::string name; // "" for the system font
    double size = 17;
    double weight = FontWeight::Regular;

    bool operator==(const Font&) const = default;

    // The platform's default label and button font sizes.
    static constexpr double kLabelFontSize = 17;
    static constexpr double kButtonFontSize = 18; // system-style button titles are 15 on the platform; custom 18
    static constexpr double kSystemFontSize = 14;

    static Font system(double size, double weight = FontWeight::Regular) { return Font{"", size, weight}; }
    static Font boldSystem(double size) { return Font{"", size, FontWeight::Bold}; }
    // A font by name; the weight follows the name's suffix ("-Medium", " Semibold", "-Bold", ...).
    static Font named(std::string name, double size);

    bool isSystem() const { return name.empty(); }
    Font withSize(double newSize) const { return Font{name, newSize, weight}; }
    // Weight on the CSS scale (100...900) that the font matching uses.
    int cssWeight() const;

    // Metrics from the font as this machine renders it, in points.
    double lineHeight() const;
    double ascender() const;
    double descender() const; // positive, below the baseline

    // Makes the fonts in a file (TTF/OTF) available to this process under their family names, e.g. the
    // application's icon font "iconfont". Returns false when the file cannot be registered.
    static bool registerFontFile(const std::filesystem::path& path);
    // The family that a font name resolves to on this machine ("WenQuanYi Zen Hei" for "PingFangSC-Medium").
    static std::string familyFor(const std::string& name);
};

std::string toString(const Font& f);

} // namespace host::ui
