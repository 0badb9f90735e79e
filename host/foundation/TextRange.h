#pragma once
// A range of text in UTF-16 code units, as the platform counts them for strings (location and length).
// An absent range (a capture group that did not take part) has location kNotFound and length 0.
#include <cstddef>
#include <limits>

namespace host {

struct TextRange {
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

    std::size_t location = kNotFound;
    std::size_t length = 0;

    bool found() const { return location != kNotFound; }
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

} // namespace host
