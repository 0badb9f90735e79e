#pragma once
// What the registry walk collects, passed down by value: a change made for one entry (its flag set by
// a class or name match) never reaches its siblings or children.
#include <cstdint>

struct TqmIOKitScanOptions {
    // Bit value 2: collect the entry's properties.
    static constexpr std::uint32_t kCollectProperties = 2;

    const char* className = nullptr;
    std::uint32_t flags = kCollectProperties;
    const char* entryName = nullptr;
    const char* plane = "IOService";
};
