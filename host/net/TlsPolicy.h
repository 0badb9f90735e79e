#pragma once
// How an HTTP client judges a server's certificate. The default is the standard policy: no pinning,
// invalid certificates refused, the domain name validated, trust from the system's store.
#include <filesystem>
#include <string>

namespace host::net {

struct TlsPolicy {
    // Refuse certificates that do not chain to a trusted authority (expired, self-signed, ...).
    bool validatesCertificateChain = true;
    // Refuse certificates that were not issued for the host being called.
    bool validatesDomainName = true;
    // Public-key pinning in libcurl's form ("sha256//<base64>;sha256//<base64>"); empty: no pinning.
    std::string pinnedPublicKeys;
    // Trust exactly these authorities (PEM text or a PEM file) instead of the system's store.
    std::string trustedCertificatesPem;
    std::filesystem::path trustedCertificatesFile;

    // No pinning, invalid certificates refused, the domain name validated.
    static TlsPolicy standard() { return TlsPolicy{}; }
    // Accepts any certificate: for talking to a development server only, never the default.
    static TlsPolicy acceptingAnyCertificate()
    {
        TlsPolicy policy;
        policy.validatesCertificateChain = false;
        policy.validatesDomainName = false;
        return policy;
    }

    bool operator==(const TlsPolicy&) const = default;
};

} // namespace host::net
