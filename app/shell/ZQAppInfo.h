#pragma once
// Small facts about the application itself, for whoever asks (no screen does today).
#include <string>

class ZQAppInfo {
public:
    ZQAppInfo() = delete;

    // A release build is never a debugging one.
    static bool isDebugging() { return false; }
    // The main bundle's identifier.
    static std::string bundleID();
    // The main bundle's "CFBundleShortVersionString".
    static std::string appVersion();
};
