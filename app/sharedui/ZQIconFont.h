#pragma once
// The test items' pictograms: one character each of the application's icon font ("iconfont", code
// points in the Private Use Area). A description carries the glyph, a size and a colour; the glyph map
// turns an item's displayed name (in the language of the moment it was built) into its glyph, and is
// dropped after a language change so that it is built again with the new names.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZQIconFont : public std::enable_shared_from_this<ZQIconFont> {
public:
    // The glyph of any name the map does not hold (the motion sensor's).
    static constexpr char32_t kDefaultGlyph = 0xE64C;

    using GlyphMap = std::map<std::string, std::string, std::less<>>;

    static std::string fontFamily() { return "iconfont"; }
    // The glyph map, built on first use from the item names in the current language.
    static const GlyphMap& iconMap();
    static void resetIconMap();
    // The source texts (keys of the string tables) and their glyphs, in the map's order.
    static const std::vector<std::pair<std::string_view, char32_t>>& iconTable();
    // Makes the bundle's icon font ("fonts/iconfont.ttf") known to text drawing; true once it is.
    static bool registerIconFont();

    // Stores the glyph of the item name (the default glyph when the map has none).
    void setIcon(std::string_view itemName);
    std::function<std::shared_ptr<ZQIconFont>(std::int64_t)> size();
    std::function<std::shared_ptr<ZQIconFont>(std::string)> color();

    std::int64_t iconSize() const { return m_iconSize; }
    void setIconSize(std::int64_t size) { m_iconSize = size; }
    const std::string& icon() const { return m_icon; }
    void setIconText(std::string glyph) { m_icon = std::move(glyph); }
    const std::string& iconColor() const { return m_iconColor; }
    void setIconColor(std::string color) { m_iconColor = std::move(color); }

    // UTF-8 of one code point.
    static std::string glyphText(char32_t codePoint);

private:
    std::int64_t m_iconSize = 0;
    std::string m_icon;
    std::string m_iconColor;
};
