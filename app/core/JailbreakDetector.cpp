/*
 * Decides whether the phone is jailbroken by running four probes in turn: known file paths,
 * permission to fork, symbolic links at system folders, and a write outside the sandbox. The first
 * hit returns 1; only when every probe finds nothing does the result become 0. Each phone path
 * goes through Handset::pathInSimulatedRoot before the file system is asked, and a path that does
 * not map counts as absent. The list of probe paths is built on first use and then reused.
 */
#include "app/core/JailbreakDetector.h"

#include "host/device/Handset.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The paths are kept in pieces and put together at run time, so that the whole paths never stand in
// the program's text for a hiding tool to find and patch.
using Pieces = std::initializer_list<std::string_view>;

// Shared pieces that several paths below reuse; assemble joins them with other pieces.
constexpr std::string_view kApps = "Appli";
constexpr std::string_view kCations = "cations";
constexpr std::string_view kLib = "Library";
constexpr std::string_view kSubstrate = "MobileSubstrate";
constexpr std::string_view kPriv = "private";
constexpr std::string_view kVar = "var";

// Puts one leading slash before the pieces and adds no separators between them, so the pieces
// carry their own slashes. For example, {"etc/", "ap", "t"} becomes "/etc/apt".
std::string assemble(Pieces pieces)
{
    std::string path = "/";
    for (auto piece : pieces)
        path += piece;
    return path;
}

const std::vector<std::string>& probePaths()
{
    // As a function-local static, the list is assembled once, on the first call, and every later
    // call returns the same vector.
    static const std::vector<std::string> paths = {
        assemble({kApps, kCations, "/Cyd", "ia.app"}),
        assemble({kApps, kCations, "/Sil", "eo.app"}),
        assemble({kApps, kCations, "/Zeb", "ra.app"}),
        assemble({kApps, kCations, "/Inst", "aller.app"}),
        assemble({kApps, kCations, "/black", "ra1n.app"}),
        assemble({kApps, kCations, "/Fake", "Carrier.app"}),
        assemble({kApps, kCations, "/Ic", "y.app"}),
        assemble({kApps, kCations, "/Intelli", "Screen.app"}),
        assemble({kApps, kCations, "/SB", "Settings.app"}),
        assemble({kLib, "/", kSubstrate, "/", kSubstrate, ".dylib"}),
        assemble({kLib, "/", kSubstrate, "/Dynamic", "Libraries/", "Live", "Clock.plist"}),
        assemble({kLib, "/", kSubstrate, "/Dynamic", "Libraries/", "Veen", "cy.plist"}),
        assemble({"System/", kLib, "/Launch", "Daemons/", "com.ikey.", "bbot.plist"}),
        assemble({"System/", kLib, "/Launch", "Daemons/", "com.saurik.", "Cydia.Startup.plist"}),
        assemble({"bin/", "ba", "sh"}),
        assemble({"usr/", "sbin/", "ss", "hd"}),
        assemble({"usr/", "libexec/", "ssh-", "keysign"}),
        assemble({"usr/", "libexec/", "sftp-", "server"}),
        assemble({"usr/", "bin/", "ss", "hd"}),
        assemble({"etc/", "ap", "t"}),
        assemble({"etc/", "ssh/", "sshd_", "config"}),
        assemble({kPriv, "/", kVar, "/lib/", "ap", "t"}),
        assemble({kPriv, "/", kVar, "/lib/", "cyd", "ia"}),
        assemble({kPriv, "/", kVar, "/mobile/", kLib, "/SBSettings/", "Themes"}),
        assemble({kPriv, "/", kVar, "/tmp/", "cydia", ".log"}),
        assemble({kPriv, "/", kVar, "/st", "ash"}),
        assemble({kVar, "/cache/", "ap", "t"}),
        assemble({kVar, "/lib/", "cyd", "ia"}),
        assemble({"usr/", "bin/", "cy", "cript"}),
        assemble({"usr/", "lib/", "libcy", "cript.dylib"}),
        assemble({kVar, "/", "j", "b"}),
    };
    return paths;
}

// For these paths only being a symbolic link counts as a hit; an ordinary folder at one of them
// does not.
constexpr std::array<std::string_view, 7> kLinkPaths = {
    "/Applications",          "/var/stash/Library/Ringtones", "/var/stash/Library/Wallpaper",
    "/var/stash/usr/include", "/var/stash/usr/libexec",       "/var/stash/usr/share",
    "/var/stash/usr/arm-apple-darwin9",
};

constexpr std::string_view kWriteProbeText = "Jailbreak test string";
constexpr std::string_view kWriteProbePath = "/private/test_jb.txt";

bool itemExists(host::device::Handset& phone, std::string_view phonePath)
{
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    auto place = phone.pathInSimulatedRoot(phonePath);
    std::error_code error;
    return place && std::filesystem::exists(*place, error);
}

bool isSymbolicLink(host::device::Handset& phone, std::string_view phonePath)
{
    auto place = phone.pathInSimulatedRoot(phonePath);
    if (!place)
        return false;
    std::error_code error;
    // symlink_status looks at the link itself without following it, so a link whose target is
    // missing still counts.
    const auto status = std::filesystem::symlink_status(*place, error);
    return !error && std::filesystem::is_symlink(status);
}

// A sandboxed application cannot write outside its container: only a broken sandbox lets the write
// through, and then the probe file lands (and is removed again) in the simulated root.
bool writeOutsideSandbox(host::device::Handset& phone)
{
    // When the Handset reports no write access outside the sandbox, the file system is not touched
    // at all.
    if (!phone.writableOutsideSandbox())
        return false;
    auto place = phone.pathInSimulatedRoot(kWriteProbePath);
    if (!place)
        return false;
    std::error_code error;
    // Missing parent folders are created first; any error there is ignored, because the write's
    // own result decides the probe.
    std::filesystem::create_directories(place->parent_path(), error);
    if (!host::FileManager::writeAtomically(*place, std::string(kWriteProbeText)))
        return false;
    // The probe file is removed again, and the hit stands whether or not the removal succeeds.
    std::filesystem::remove(*place, error);
    return true;
}

} // namespace

int isDeviceJailbroken()
{
    auto& phone = host::device::Handset::current();
    // Probes return on the first hit, so the later ones, including the write, run only when all
    // earlier ones found nothing.
    for (const auto& path : probePaths())
        if (itemExists(phone, path))
            return 1;
    // Only a jailbroken phone lets an application create a process (the child would leave at once).
    if (phone.forkAllowed())
        return 1;
    for (auto link : kLinkPaths)
        if (isSymbolicLink(phone, link))
            return 1;
    return writeOutsideSandbox(phone) ? 1 : 0;
}
