#pragma once
// The base library's appearance table: numbered colours (KelvoColorKey) that its screens take their
// looks from, the width of one device pixel, and the images that ship with the library. One manager
// per environment, made with the default table on first use; the table can be changed at any time
// and configDefaultColor() puts the defaults back.
//
// Keys in use: 19 bar background, 20 bar tint, 2 bar title, 21 bar shadow line (base screens); 5, 12,
// 14, 15 and 16 the quality-check guide; 0 a segmented control's selection.
#include "host/graphics/Color.h"
#include "host/graphics/Image.h"

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

using KelvoColorKey = std::uint64_t;

// A colour configuration as applications hand it over: entries of any kind, of which only those
// pairing a number with a colour count (a dictionary of objects).
using KelvoColorConfig = std::vector<std::pair<std::any, std::any>>;

class KelvoUIManager {
public:
    static constexpr KelvoColorKey kMaxColorKey = 28;

    KelvoUIManager();

    static KelvoUIManager& shareManager();

    const std::map<KelvoColorKey, host::ui::Color>& colorDic() const { return m_colorDic; }
    // Replaces the table with the defaults.
    void configDefaultColor();

    // The colour of the key; nothing for a key without one (26 until set, and every key above 28).
    static std::optional<host::ui::Color> colorFor(KelvoColorKey key);
    // Ignored for a key above 28 or no colour.
    static void setColor(std::optional<host::ui::Color> color, KelvoColorKey key);
    // setColor for every entry whose key is a number and whose value is a colour; others are skipped.
    static void applyColors(const KelvoColorConfig& colors);

    // 1 / the main screen's scale, computed on the first call and kept.
    static double onePixel();

    // The library's own image of that file name ("back.png"): resources/KelvoBasic.bundle/, with the
    // @2x file preferred as the platform's lookup prefers it; nothing when it is missing.
    static host::ui::ImagePtr imageInBasicBundle(std::string_view fileName);

private:
    std::map<KelvoColorKey, host::ui::Color> m_colorDic;
    double m_onePixel = 0;
};
