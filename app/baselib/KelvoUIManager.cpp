/*
 * Keeps one colour table per environment, seeded from a fixed default list and served through
 * static calls that each go to the shared manager. Colours set one at a time or from an
 * application's configuration both pass through setColor, so keys above 28 are dropped on either
 * path. The one-pixel width is worked out on first use from the main screen and cached. Bundle
 * images are looked up by file name, with the @2x file tried first.
 */
#include "app/baselib/KelvoUIManager.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Screen.h"

#include <filesystem>
#include <string>
#include <type_traits>

using host::ui::Color;

namespace {

struct DefaultColor {
    KelvoColorKey key;
    Color color;
};

const std::vector<DefaultColor>& defaultTable()
{
    // Built once, on the first call. Key 26 has no row, so it stays unset until setColor gives it
    // a colour.
    static const std::vector<DefaultColor> table = {
        {0, Color::fromRgb(0x2FBE58)},  {1, Color::fromRgb(0xFE9B00)},  {2, Color::fromRgb(0xFFFFFF)},
        {3, Color::fromRgb(0x363636)},  {4, Color::fromRgb(0x363636)},  {5, Color::fromRgb(0xF0F0F0)},
        {6, Color::fromRgb(0xDDDDDD)},  {7, Color::fromRgb(0x2FBE58)},  {8, Color::fromRgb(0x008CCC)},
        {9, Color::fromRgb(0x333333)},  {10, Color::fromRgb(0x00AFFF)}, {11, Color::fromRgb(0xFFFFFF)},
        {12, Color::fromRgb(0x999999)}, {13, Color::fromRgb(0x9E9E9E)}, {14, Color::fromRgb(0xBABED1)},
        {15, Color::fromRgb(0x62D7AB)}, {16, Color::fromRgb(0x99DFFF)}, {17, Color::fromRgb(0xFFFFFF)},
        {18, Color::fromRgb(0x008CCC)}, {19, Color::fromRgb(0x2FBE58)}, {20, Color::fromRgb(0xFFFFFF)},
        {21, Color::clear()},           {22, Color::fromRgb(0x333333)}, {23, Color::fromRgb(0x999999)},
        {24, Color::fromRgb(0x666666)}, {25, Color::fromRgb(0xF56B5C)}, {27, Color::fromRgb(0xEEFAFF)},
        {28, Color::fromRgb(0xFCD4D0)},
    };
    return table;
}

// A number as the platform's number objects box it (integers and floating point, not booleans or texts).
std::optional<KelvoColorKey> numberKey(const std::any& key)
{
    // Tests one boxed type at a time, chosen by the null pointer's type. A negative value is
    // refused rather than wrapped to a huge unsigned key, and a double is truncated, so 3.7 gives
    // key 3.
    auto as = [&]<class T>(T*) -> std::optional<KelvoColorKey> {
        if (const T* v = std::any_cast<T>(&key)) {
            if constexpr (std::is_floating_point_v<T>) {
                if (*v < 0)
                    return std::nullopt;
            } else if constexpr (std::is_signed_v<T>) {
                if (*v < 0)
                    return std::nullopt;
            }
            return static_cast<KelvoColorKey>(*v);
        }
        return std::nullopt;
    };
    // Only these seven types count; a boxed bool, float or text matches none and gives nothing.
    if (auto k = as(static_cast<int*>(nullptr)))
        return k;
    if (auto k = as(static_cast<unsigned*>(nullptr)))
        return k;
    if (auto k = as(static_cast<long*>(nullptr)))
        return k;
    if (auto k = as(static_cast<unsigned long*>(nullptr)))
        return k;
    if (auto k = as(static_cast<long long*>(nullptr)))
        return k;
    if (auto k = as(static_cast<unsigned long long*>(nullptr)))
        return k;
    if (auto k = as(static_cast<double*>(nullptr)))
        return k;
    return std::nullopt;
}

} // namespace

KelvoUIManager::KelvoUIManager() { configDefaultColor(); }

// Every static call below goes through this accessor, so they all read and change the
// environment's single manager.
KelvoUIManager& KelvoUIManager::shareManager() { return host::AppEnvironment::current().singleton<KelvoUIManager>(); }

void KelvoUIManager::configDefaultColor()
{
    // The new table is built in a local map and swapped in whole, so colours set earlier are
    // dropped rather than merged.
    std::map<KelvoColorKey, Color> table;
    for (const auto& entry : defaultTable())
        table[entry.key] = entry.color;
    m_colorDic = std::move(table);
}

std::optional<Color> KelvoUIManager::colorFor(KelvoColorKey key)
{
    const auto& dic = shareManager().m_colorDic;
    auto it = dic.find(key);
    if (it == dic.end())
        return std::nullopt;
    return it->second;
}

void KelvoUIManager::setColor(std::optional<Color> color, KelvoColorKey key)
{
    // Key 28 itself is still accepted.
    if (!color || key > kMaxColorKey)
        return;
    shareManager().m_colorDic[key] = *color;
}

void KelvoUIManager::applyColors(const KelvoColorConfig& colors)
{
    // Entries apply in order, so a key repeated in the configuration ends with its last colour.
    for (const auto& [key, value] : colors) {
        auto number = numberKey(key);
        const Color* color = std::any_cast<Color>(&value);
        if (number && color)
            setColor(*color, *number);
    }
}

double KelvoUIManager::onePixel()
{
    auto& manager = shareManager();
    // Zero means not yet computed, and the result is always positive, so it is computed once. A
    // scale of 3 gives about 0.333; a scale of zero or below falls back to 1.
    if (manager.m_onePixel == 0) {
        double scale = host::ui::Screen::main().scale();
        manager.m_onePixel = 1.0 / (scale > 0 ? scale : 1.0);
    }
    return manager.m_onePixel;
}

host::ui::ImagePtr KelvoUIManager::imageInBasicBundle(std::string_view fileName)
{
    if (fileName.empty())
        return nullptr;
    const std::filesystem::path dir = host::AppEnvironment::current().resourcesDir() / "KelvoBasic.bundle";
    const std::filesystem::path name(fileName);
    const std::string stem = name.stem().string();
    const std::string ext = name.has_extension() ? name.extension().string() : std::string(".png");
    const struct {
        std::filesystem::path path;
        double scale;
    } candidates[] = {{dir / (stem + "@2x" + ext), 2.0}, {dir / (stem + ext), 1.0}};
    // A file that exists but fails to decode falls through to the next candidate.
    for (const auto& c : candidates)
        if (host::FileManager::fileExists(c.path))
            if (auto image = host::ui::imageFromFile(c.path, c.scale))
                return image;
    return nullptr;
}
