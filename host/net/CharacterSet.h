#pragma once
// A set of bytes that percent-encoding leaves as they are.
#include <bitset>
#include <string_view>

namespace host::net {

class CharacterSet {
public:
    CharacterSet() = default;
    explicit CharacterSet(std::string_view chars);

    // RFC 3986 unreserved: ALPHA, DIGIT, "-", ".", "_", "~". The set for query keys and values.
    static CharacterSet unreserved();
    // What may stand in a URL's query unescaped: unreserved, sub-delims, ":", "@", "/", "?".
    static CharacterSet urlQueryAllowed();
    // What may stand in a URL's path unescaped: unreserved, sub-delims, ":", "@", "/".
    static CharacterSet urlPathAllowed();

    CharacterSet adding(std::string_view chars) const;
    CharacterSet removing(std::string_view chars) const;
    bool contains(unsigned char c) const { return m_bits.test(c); }

private:
    std::bitset<256> m_bits;
};

} // namespace host::net
