#pragma once
// Standard Base64 (RFC 4648 alphabet with '=' padding).
#include "host/crypto/Bytes.h"

namespace host::crypto {

// One line, no line breaks, padded.
std::string base64Encode(ByteView data);
inline std::string base64Encode(std::string_view text) { return base64Encode(asBytes(text)); }

// Characters outside the alphabet (line breaks, spaces, any junk) are skipped, as texts pasted or
// wrapped by other systems carry them. Padding may be omitted. nullopt when what remains is not
// Base64: a lone trailing character, or data after the padding.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace host::crypto
