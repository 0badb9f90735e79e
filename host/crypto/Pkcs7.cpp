/*
 * Wraps content in a DER PKCS#7 signed-data envelope using one process-wide P-256 key and its
 * self-signed certificate, which signer builds lazily under call_once. signPkcs7 reads the content
 * through a memory BIO, signs it with the content attached, and copies the encoded envelope out of
 * a second memory BIO.
 */
#include "host/crypto/Pkcs7.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace host::crypto {

namespace {

struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, X509_free};
};

// The key and a self-signed certificate for it, made on first use.
const Signer* signer()
{
    static std::once_flag once;
    static Signer made;
    // If key or certificate creation fails, call_once still counts as done, so every later call
    // also gets nullptr and signing stays unavailable for the process.
    std::call_once(once, [] {
        made.key.reset(EVP_EC_gen("P-256"));
        if (!made.key)
            return;
        made.certificate.reset(X509_new());
        X509* cert = made.certificate.get();
        if (!cert)
            return;
        // Version value 2 marks an X.509 v3 certificate; it is valid from now for 24 hours.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24L * 3600);
        X509_set_pubkey(cert, made.key.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Simulated Device"),
                                   -1, -1, 0);
        // Issuer equal to the subject, signed with its own key, makes the certificate self-signed.
        X509_set_issuer_name(cert, name);
        if (X509_sign(cert, made.key.get(), EVP_sha256()) <= 0)
            made.certificate.reset();
    });
    return made.key && made.certificate ? &made : nullptr;
}

} // namespace

ErrorOr<Bytes> signPkcs7(std::string_view content)
{
    const Signer* s = signer();
    if (!s)
        return Error{-1, "no signing key"};
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())),
                                                 BIO_free);
    if (!in)
        return Error{-1, "out of memory"};
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> signedData(
        PKCS7_sign(s->certificate.get(), s->key.get(), nullptr, in.get(), PKCS7_BINARY), PKCS7_free);
    if (!signedData)
        return Error{-1, "signing failed"};
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out || i2d_PKCS7_bio(out.get(), signedData.get()) <= 0)
        return Error{-1, "encoding failed"};
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // The bytes are copied because they belong to the memory BIO freed on return.
    return Bytes(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + size);
}

} // namespace host::crypto
