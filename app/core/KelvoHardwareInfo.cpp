/*
 * Reads the phone's hardware facts through the handset, the IOKit registry dump, the screen and a
 * temporary OpenGL ES context, and turns each raw answer into the text the report carries. Missing
 * sysctl answers become "" or 0 instead of errors. The two graphics readers share one helper that
 * swaps a fresh context in for a single read and then restores the thread's earlier one. Both
 * camera texts come from one search over the camera list.
 */
#include "app/core/KelvoHardwareInfo.h"

#include "app/core/TqmIOKitDumper.h"
#include "app/core/Util.h"
#include "host/device/GlContext.h"
#include "host/device/Handset.h"
#include "host/ui/Screen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

host::device::Handset& phone() { return host::device::Handset::current(); }

std::string resolution(std::int32_t first, std::int32_t second)
{
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", first, second);
    return text;
}

void removeAll(std::string& text, std::string_view piece)
{
    // The search resumes at the erase point, so back-to-back copies of the piece all go: removing
    // "Apple " from "Apple Apple A9" leaves "A9".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

} // namespace

std::string KelvoHardwareInfo::hardwareModel() { return phone().sysctlString("hw.model").value_or(""); }

std::string KelvoHardwareInfo::modelOfA()
{
    auto root = TqmIOKitDumper().dumpIOKitTree();
    if (!root || root->children().empty())
        return "";
    // Only the first child's properties are read, and the first line starting with the key wins;
    // regulatory-model-number = <"A2223"> loses its prefix and its closing quote and bracket and
    // gives A2223.
    for (std::string line : root->children().front()->properties()) {
        if (line.rfind("regulatory-model-number", 0) != 0)
            continue;
        removeAll(line, "regulatory-model-number = <\"");
        removeAll(line, "\">");
        return line;
    }
    return "";
}

std::string KelvoHardwareInfo::cpuType()
{
    auto& handset = phone();
    if (!handset.gestaltLibraryAvailable())
        return "";
    auto answer = handset.gestaltAnswer("HardwarePlatform");
    if (!answer || !answer->is_string())
        return "";
    const std::string platform = answer->get<std::string>();
    std::string lower = platform;
    // The table is matched by prefix on a lowercased copy, in table order, so "T8010" and
    // "t8010xx" both give A10. The A9 names below are compared exactly against the original
    // spelling.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, std::string_view> kChips[] = {
        {"s5l8960", "A7"}, {"s5l8965", "A7"}, {"t8010", "A10"},  {"t7000", "A8"},   {"t7001", "A8X"},
        {"s5l8950", "A6"}, {"s5l8955", "A6X"}, {"s5l8940", "A5"}, {"s5l8942", "A5"}, {"s5l8945", "A5X"},
        {"s5l8930", "A4"},
    };
    for (const auto& [prefix, chip] : kChips)
        if (lower.rfind(prefix, 0) == 0)
            return std::string(chip);
    if (platform == "s8000" || platform == "s8003" || platform == "s8001")
        return "A9";
    return "";
}

std::int32_t KelvoHardwareInfo::cpuCoreCount()
{
    // Zero when the phone gives no answer.
    return static_cast<std::int32_t>(phone().sysctlInteger("hw.physicalcpu").value_or(0));
}

std::string KelvoHardwareInfo::cpuArch()
{
    // Both values are 32-bit on the phone; anything else in a profile reads as unknown.
    auto type = phone().sysctlInteger("hw.cputype");
    // A missing subtype becomes -1, which matches no subtype branch below.
    auto subtype = phone().sysctlInteger("hw.cpusubtype").value_or(-1);
    if (!type)
        return "";
    if (*type == 16777228)
        return std::string("ARM64") + (subtype == 1 ? "V8" : "");
    if (*type == 12) {
        static constexpr std::array<std::string_view, 12> kArm = {"V4T", "V6",  "V5TEJ", "XSCALE", "V7",  "V7F",
                                                                  "V7S", "V7K", "V8",    "V6M",    "V7M", "V7EM"};
        // Subtypes 5 to 16 index the table from 0: subtype 11 gives kArm[6], "V7S", so "ARMV7S".
        // Any other subtype leaves plain "ARM".
        return "ARM" + (subtype >= 5 && subtype <= 16 ? std::string(kArm[static_cast<std::size_t>(subtype - 5)]) : "");
    }
    if (*type == 7)
        return "x86 ";
    return "";
}

std::string KelvoHardwareInfo::displayResolution()
{
    auto& handset = phone();
    double width = 0, height = 0;
    // atof reads the leading number of the version text, so "7.1.2" is 7.1 and takes the
    // point-times-scale branch: 375 x 667 points at 2x make "1334x750".
    if (std::atof(handset.systemVersion().c_str()) >= 8.0) {
        auto native = handset.screenNativePixels();
        width = native.width;
        height = native.height;
    } else {
        auto points = handset.screenPoints();
        width = points.width * handset.screenScale();
        height = points.height * handset.screenScale();
    }
    return resolution(static_cast<std::int32_t>(height), static_cast<std::int32_t>(width));
}

namespace {

// Makes a context of the model's API version current for one read, then puts the thread's previous
// context back; nothing when no context can be made.
template <class Read>
std::string readGl(Read read)
{
    using host::device::GlContext;
    const std::string name = Util::platformString();
    // API version 2 for the two named models, 3 for every other.
    auto made = phone().createGlContext(name == "iPhone 5c" || name == "iPhone 5" ? 2 : 3);
    if (!made)
        return "";
    auto previous = GlContext::current();
    auto context = std::make_shared<const host::device::GlContextInfo>(*made);
    GlContext::setCurrent(context);
    std::string text = read(*GlContext::current());
    // Restores the previous context, which may be empty, after the read so the caller's GL state
    // is unchanged.
    GlContext::setCurrent(previous);
    return text;
}

} // namespace

std::string KelvoHardwareInfo::gpuType()
{
    return readGl([](const host::device::GlContextInfo& context) {
        std::string renderer = context.renderer;
        removeAll(renderer, "Apple ");
        return renderer;
    });
}

std::string KelvoHardwareInfo::gpuVendor()
{
    return readGl([](const host::device::GlContextInfo& context) { return context.vendor; });
}

std::string KelvoHardwareInfo::ramOfbytes() { return std::to_string(phone().physicalMemory()); }

std::optional<std::string> KelvoHardwareInfo::ramCapacity() { return Util::formatRamSizeInG(phone().physicalMemory()); }

std::string KelvoHardwareInfo::storageCapacity()
{
    // An unanswered query has no size: calling it the smallest band would put an invented capacity
    // into the report and the capacity check.
    auto stats = phone().statfs("/var");
    return stats ? Util::formatRomSizeInG(stats->totalBytes()) : std::string();
}

std::optional<std::string> KelvoHardwareInfo::storageCapacityOfSorvin()
{
    if (!Util::isCapacityMisMatchBySorvin())
        return std::nullopt;
    // The lookup's capacity text is returned only after the mismatch check says it differs.
    return Util::realCapacityMisMatchBySorvin();
}

std::string KelvoHardwareInfo::backCameraResolution()
{
    auto [width, height] = getCameraMaxStillImageResolution(1);
    return resolution(width, height);
}

std::string KelvoHardwareInfo::faceTimeResolution()
{
    auto [width, height] = getCameraMaxStillImageResolution(2);
    return resolution(width, height);
}

std::string KelvoHardwareInfo::touch3DAvailable()
{
    return host::ui::Screen::main().metrics().forceTouchAvailable ? "YES" : "NO";
}

// Only local authentication type 1 counts as YES.
std::string KelvoHardwareInfo::touchIDAvailable() { return Util::supportLocalAuthType() == 1 ? "YES" : "NO"; }

std::pair<std::int32_t, std::int32_t> KelvoHardwareInfo::getCameraMaxStillImageResolution(int position)
{
    std::pair<std::int32_t, std::int32_t> best{0, 0};
    // Only the first camera at the position is searched: the break after its formats stops the
    // loop whether or not any format was larger than 0 by 0.
    for (const auto& camera : phone().cameras()) {
        if (static_cast<int>(camera.position) != position)
            continue;
        for (const auto& format : camera.formats) {
            // The areas are compared in 32 bits, as the phone does.
            const auto area = static_cast<std::int32_t>(static_cast<std::uint32_t>(format.stillWidth) *
                                                        static_cast<std::uint32_t>(format.stillHeight));
            const auto kept = static_cast<std::int32_t>(static_cast<std::uint32_t>(best.first) *
                                                        static_cast<std::uint32_t>(best.second));
            // A strictly larger area replaces the kept size: 4032 x 3024 (12,192,768) beats 1920 x
            // 1080 (2,073,600).
            if (area > kept)
                best = {format.stillWidth, format.stillHeight};
        }
        break;
    }
    return best;
}
