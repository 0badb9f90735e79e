#pragma once
// Transport errors of the network layer. The codes are the platform's URL-loading error codes, which
// the application compares against (a self-check restarts its file server on "cannot connect", -1004);
// the description is the text the application shows or logs as the error's localised description.
#include "host/foundation/ErrorOr.h"

#include <string>
#include <string_view>

namespace host::net {

enum class NetErrorCode : int {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    NotConnectedToInternet = -1009,
    HTTPTooManyRedirects = -1007,
    BadServerResponse = -1011,
    CannotDecodeContentData = -1016,
    // A reply larger than the request allows (the client's size cap).
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
};

struct NetError {
    NetErrorCode code = NetErrorCode::Unknown;
    // The underlying library's own code (libcurl's CURLcode, an errno value), 0 when there is none.
    int underlyingCode = 0;
    // A short sentence for people ("The request timed out.").
    std::string description;
    // What the underlying library said, for the log.
    std::string detail;

    int codeValue() const { return static_cast<int>(code); }
    // The application's {code, reason} form.
    host::Error toError() const { return host::Error{codeValue(), description}; }

    static NetError make(NetErrorCode code, std::string detail = {}, int underlyingCode = 0);
    static std::string_view describe(NetErrorCode code);
};

} // namespace host::net
