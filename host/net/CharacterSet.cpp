/*
 * Builds 256-bit byte sets. Each factory starts from letters and digits and adds marks, and
 * adding() and removing() return modified copies.
 */
#include "host/net/CharacterSet.h"

namespace host::net {

namespace {
constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kSubDelims = "!$&'()*+,;=";
} // namespace

CharacterSet::CharacterSet(std::string_view chars)
{
    // Iterating as unsigned char keeps bytes above 127 at indices 128–255 rather than negative
    // ones.
    for (unsigned char c : chars)
        m_bits.set(c);
}

CharacterSet CharacterSet::unreserved() { return CharacterSet(kAlnum).adding("-._~"); }

// Differs from urlPathAllowed only by '?'.
CharacterSet CharacterSet::urlQueryAllowed() { return unreserved().adding(kSubDelims).adding(":@/?"); }

CharacterSet CharacterSet::urlPathAllowed() { return unreserved().adding(kSubDelims).adding(":@/"); }

CharacterSet CharacterSet::adding(std::string_view chars) const
{
    CharacterSet out = *this;
    for (unsigned char c : chars)
        out.m_bits.set(c);
    return out;
}

CharacterSet CharacterSet::removing(std::string_view chars) const
{
    CharacterSet out = *this;
    for (unsigned char c : chars)
        out.m_bits.reset(c);
    return out;
}

} // namespace host::net
