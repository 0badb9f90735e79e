/*
 * Turns test-item names into icon-font glyphs and registers the font for text drawing. A fixed
 * table pairs source texts with code points. iconMap localizes each source with ZQLocalized,
 * encodes its code point as UTF-8 with glyphText, and caches the result in a slot of the current
 * AppEnvironment until resetIconMap clears it. Instances look up their glyph by displayed name in
 * setIcon, and size and color return closures for chained setting.
 */
#include "app/sharedui/ZQIconFont.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct IconMapSlot {
    // Empty until the first iconMap call, and empty again after resetIconMap.
    std::optional<ZQIconFont::GlyphMap> map;
};

// One slot per application environment, so each environment builds and resets its own map.
IconMapSlot& iconMapSlot() { return host::AppEnvironment::current().singleton<IconMapSlot>(); }

} // namespace

const std::vector<std::pair<std::string_view, char32_t>>& ZQIconFont::iconTable()
{
    // Several items share a code point, but every source text is distinct.
    static const std::vector<std::pair<std::string_view, char32_t>> table{
        {localizableText("重力感应器"), 0xE64C}, {localizableText("指南针"), 0xE644},
        {localizableText("GPS"), 0xE64C}, {localizableText("WIFI"), 0xE667},
        {localizableText("移动网络"), 0xE665}, {localizableText("蓝牙"), 0xE662},
        {localizableText("麦克风和喇叭"), 0xE64C}, {localizableText("SIM卡检测"), 0xE663},
        {localizableText("震动功能"), 0xE64C}, {localizableText("距离传感器"), 0xE657},
        {localizableText("闪光灯功能"), 0xE661}, {localizableText("触摸功能"), 0xE666},
        {localizableText("3D Touch"), 0xE65D}, {localizableText("屏幕显示"), 0xE659},
        {localizableText("按键功能"), 0xE646}, {localizableText("闪光灯"), 0xE661},
        {localizableText("录音检测"), 0xE660}, {localizableText("音量加键检测"), 0xE646},
        {localizableText("音量减键检测"), 0xE646}, {localizableText("静音键检测"), 0xE646},
        {localizableText("电源键检测"), 0xE646}, {localizableText("Home键检测"), 0xE64C},
        {localizableText("光线感应器"), 0xE648}, {localizableText("前置摄像头"), 0xE65A},
        {localizableText("主摄像头"), 0xE658}, {localizableText("指纹功能"), 0xE656},
        {localizableText("充电功能"), 0xE65F}, {localizableText("苹果NFC检测"), 0xE65F},
    };
    return table;
}

std::string ZQIconFont::glyphText(char32_t cp)
{
    std::string out;
    // Standard UTF-8 takes one byte below 0x80, two below 0x800, three below 0x10000 and four
    // above; 0xE9 gives 0xC3 0xA9, and every table entry (0xE6xx) takes the three-byte branch.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

const ZQIconFont::GlyphMap& ZQIconFont::iconMap()
{
    auto& s = iconMapSlot();
    if (!s.map) {
        GlyphMap map;
        for (const auto& [source, glyph] : iconTable())
            map.insert_or_assign(ZQLocalized(source), glyphText(glyph));
        s.map = std::move(map);
    }
    // The returned reference stays valid only until resetIconMap drops the map.
    return *s.map;
}

void ZQIconFont::resetIconMap() { iconMapSlot().map.reset(); }

bool ZQIconFont::registerIconFont()
{
    // Fonts are registered with the process's text drawing, once.
    static std::atomic<bool> registered{false};
    static std::mutex mutex;
    // The first check is a fast path without the lock once registration has succeeded. The second
    // check, under the lock, covers a thread that registered while this one waited.
    if (registered)
        return true;
    std::lock_guard lock(mutex);
    if (registered)
        return true;
    auto path = host::Bundle::main().pathForResource("iconfont", "ttf", "fonts");
    if (!path) {
        LOG_WARN("the icon font is missing from the bundle");
        return false;
    }
    registered = host::ui::Font::registerFontFile(*path);
    // Neither a missing file nor a failed registration is remembered, so a later call tries again.
    if (!registered)
        LOG_WARN("the icon font could not be registered");
    return registered;
}

void ZQIconFont::setIcon(std::string_view itemName)
{
    const auto& map = iconMap();
    // GlyphMap's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto it = map.find(itemName);
    m_icon = it != map.end() ? it->second : glyphText(kDefaultGlyph);
}

std::function<std::shared_ptr<ZQIconFont>(std::int64_t)> ZQIconFont::size()
{
    // shared_from_this requires the object to be owned by a shared_ptr already. The closure keeps
    // the object alive and returns it, so calls chain as icon->size()(20)->color()(c).
    auto self = shared_from_this();
    return [self](std::int64_t value) {
        self->m_iconSize = value;
        return self;
    };
}

std::function<std::shared_ptr<ZQIconFont>(std::string)> ZQIconFont::color()
{
    auto self = shared_from_this();
    return [self](std::string value) {
        self->m_iconColor = std::move(value);
        return self;
    };
}
