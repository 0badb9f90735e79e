/*
 * Implements the network test helpers with OpenSSL and POSIX sockets. makeSelfSignedCertificate
 * generates a P-256 key and builds a certificate whose issuer is its own subject. The certificate
 * is valid from an hour in the past to a day ahead and carries the given subject alternative name
 * and a critical CA:TRUE constraint. It is signed with SHA-256, and the certificate and key are
 * returned as PEM text and also written into dir. closedLoopbackPort binds a socket to an
 * ephemeral loopback port, reads back the port the kernel chose, and closes the socket.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace nettest {

namespace {

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    // BIO_get_mem_data points data at the memory BIO's own buffer and returns its length; the
    // string copies the bytes before the BIO is freed.
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

TestCertificate makeSelfSignedCertificate(const std::string& subjectAltName, const std::filesystem::path& dir)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("cannot make a key");
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from one hour before now to 24 hours after.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("loopback test"), -1, -1, 0);
    // The issuer is set to the subject name, which makes the certificate self-issued.
    X509_set_issuer_name(cert.get(), name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // This certificate is both issuer and subject, so extension values that refer to the issuer
    // resolve against itself.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltName}, std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        if (!ext)
            throw std::runtime_error("cannot make an extension");
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores its own copy, so the local extension is freed on each pass.
        X509_EXTENSION_free(ext);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign");

    TestCertificate out;
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(bio.get(), cert.get());
        out.certificatePem = bioText(bio.get());
    }
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        // The private key is written unencrypted, with no cipher and no passphrase.
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        out.privateKeyPem = bioText(bio.get());
    }
    // Creates dir if needed; existing server.crt and server.key are truncated and rewritten.
    std::filesystem::create_directories(dir);
    out.certificateFile = dir / "server.crt";
    out.privateKeyFile = dir / "server.key";
    writeFile(out.certificateFile, out.certificatePem);
    writeFile(out.privateKeyFile, out.privateKeyPem);
    return out;
}

unsigned short closedLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // Converted from network byte order.
    return ntohs(addr.sin_port);
}

} // namespace nettest
