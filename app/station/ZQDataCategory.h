#pragma once
// Tolerant reading of text data that other programs send (request bodies of the device-identity
// profile server): the bytes as UTF-8, repaired byte by byte when they are not.
#include <string>
#include <string_view>

// The data as UTF-8 text: well-formed text as it is, anything else repaired (UTF8Data); a control
// character other than tab, line feed and carriage return counts as not text.
std::string zq_utf8String(std::string_view data);
// A copy in which every byte that does not start a well-formed sequence (controls other than tab,
// line feed and carriage return, 0x7F, stray continuation bytes, invalid or truncated sequences) is
// replaced by U+FFFD, and the scan moves on by one byte.
std::string UTF8Data(std::string_view data);
