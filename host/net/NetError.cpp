/*
 * Gives each transport error code its fixed sentence for people and builds NetError values from a
 * code. make fills in the description through describe, and keeps the library detail and
 * underlying code beside it untouched. A code with no case of its own in the switch, Unknown
 * included, falls through to the generic sentence after it.
 */
#include "host/net/NetError.h"

namespace host::net {

std::string_view NetError::describe(NetErrorCode code)
{
    switch (code) {
    case NetErrorCode::Cancelled: return "cancelled";
    case NetErrorCode::BadURL: return "unsupported URL";
    case NetErrorCode::TimedOut: return "The request timed out.";
    case NetErrorCode::UnsupportedURL: return "unsupported URL";
    case NetErrorCode::CannotFindHost: return "A server with the specified hostname could not be found.";
    case NetErrorCode::CannotConnectToHost: return "Could not connect to the server.";
    case NetErrorCode::NetworkConnectionLost: return "The network connection was lost.";
    case NetErrorCode::NotConnectedToInternet: return "The Internet connection appears to be offline.";
    case NetErrorCode::HTTPTooManyRedirects: return "too many HTTP redirects";
    case NetErrorCode::BadServerResponse: return "The server returned a bad response.";
    case NetErrorCode::CannotDecodeContentData: return "The data could not be decoded.";
    case NetErrorCode::DataLengthExceedsMaximum: return "The requested resource exceeds the maximum size allowed.";
    case NetErrorCode::SecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NetErrorCode::ServerCertificateUntrusted: return "The certificate for this server is invalid.";
    // The switch has no default, so a value cast from an int that names no enumerator also ends up
    // here.
    case NetErrorCode::Unknown: break;
    }
    return "An unknown error occurred.";
}

NetError NetError::make(NetErrorCode code, std::string detail, int underlyingCode)
{
    // The description depends only on the code; anything specific to the failure goes into detail.
    return NetError{code, underlyingCode, std::string(describe(code)), std::move(detail)};
}

} // namespace host::net
