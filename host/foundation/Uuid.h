#pragma once
// Random (version 4) UUIDs in the platform's text form: upper-case hex in 8-4-4-4-12 groups,
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". The bits come from the kernel's CSPRNG, so the texts can
// serve as unguessable names.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random UUID's text.
    static std::string generateString();
    // Sixteen random bytes with the version 4 and RFC 4122 variant bits set.
    static Bytes generateBytes();
    static std::string toString(const Bytes& bytes);

    // True for a text of the 8-4-4-4-12 hex form (either case); the version is not checked.
    static bool isValidString(std::string_view text);
};

} // namespace host
