#include "app/sharedui/ZQIconFont.h"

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
    std::optional<ZQIconFont::GlyphMap> map;
};

IconMapSlot& slot() { return host::AppEnvironment::current().singleton<IconMapSlot>(); }

} // namespace

const std::vector<std::pair<std::string_view, char32_t>>& ZQIconFont::iconTable()
{
    static const std::vector<std::pair<std::string_view, char32_t>> table{
        {"重力感应器", 0xE64C}, {"指南针", 0xE644},     {"GPS", 0xE64C},        {"WIFI", 0xE667},
        {"移动网络", 0xE665},   {"蓝牙", 0xE662},       {"麦克风和喇叭", 0xE64C}, {"SIM卡检测", 0xE663},
        {"震动功能", 0xE64C},   {"距离传感器", 0xE657}, {"闪光灯功能", 0xE661}, {"触摸功能", 0xE666},
        {"3D Touch", 0xE65D},   {"屏幕显示", 0xE659},   {"按键功能", 0xE646},   {"闪光灯", 0xE661},
        {"录音检测", 0xE660},   {"音量加键检测", 0xE646}, {"音量减键检测", 0xE646}, {"静音键检测", 0xE646},
        {"电源键检测", 0xE646}, {"Home键检测", 0xE64C}, {"光线感应器", 0xE648}, {"前置摄像头", 0xE65A},
        {"主摄像头", 0xE658},   {"指纹功能", 0xE656},   {"充电功能", 0xE65F},   {"苹果NFC检测", 0xE65F},
    };
    return table;
}

std::string ZQIconFont::glyphText(char32_t cp)
{
    std::string out;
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
    auto& s = slot();
    if (!s.map) {
        GlyphMap map;
        for (const auto& [source, glyph] : iconTable())
            map.insert_or_assign(ZQLocalized(source), glyphText(glyph));
        s.map = std::move(map);
    }
    return *s.map;
}

void ZQIconFont::resetIconMap() { slot().map.reset(); }

bool ZQIconFont::registerIconFont()
{
    // Fonts are registered with the process's text drawing, once.
    static std::atomic<bool> registered{false};
    static std::mutex mutex;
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
    if (!registered)
        LOG_WARN("the icon font could not be registered");
    return registered;
}

void ZQIconFont::setIcon(std::string_view itemName)
{
    const auto& map = iconMap();
    auto it = map.find(itemName);
    m_icon = it != map.end() ? it->second : glyphText(kDefaultGlyph);
}

std::function<std::shared_ptr<ZQIconFont>(std::int64_t)> ZQIconFont::size()
{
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
