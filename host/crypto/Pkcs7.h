#pragma once
// A PKCS#7 signed-data envelope around some content, in DER: what a phone's profile service posts back
// (the answer's property list inside, binary bytes of the signature around it). The signing key and its
// self-signed certificate are made once per process.
#include "host/crypto/Bytes.h"
#include "host/foundation/ErrorOr.h"

#include <string_view>

namespace host::crypto {

ErrorOr<Bytes> signPkcs7(std::string_view content);

} // namespace host::crypto
