/*
 * Creates throwaway P-256 keys and X.509 v3 certificates for tests, and turns them into PEM text.
 * The usual order is to make an authority key, self-sign a certificate with it by passing a null
 * issuer, then pass that certificate and key as issuer for the leaf certificates. Key and
 * Certificate free their OpenSSL objects when they go out of scope.
 */
#pragma once

// Keys and certificates made at test time with the OpenSSL API: a private authority and the
// certificates it signs, in PEM.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace varnel::test {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

inline Key newKey() { return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// The extension is built from an OpenSSL config string in the context of both issuer and subject.
// It throws when OpenSSL rejects the value, and frees the extension once added.
inline void addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `name`, valid from `from` to `to` seconds from now, signed by `issuer`
// (itself when null).
inline Certificate makeCertificate(EVP_PKEY *key, const std::string &name, long from, long to,
                            X509 *issuer, EVP_PKEY *issuerKey) {
    // Starts at 1 and rises with every call in the process, so no two certificates share a serial.
    static long serial = 1; // tests make their certificates on one thread
    Certificate cert(X509_new(), &X509_free);
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Offsets count in seconds from now; for example, -60 and 3600 give a certificate valid from a
    // minute ago until an hour ahead. A negative `to` makes it already expired.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), to);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(name.c_str()), -1, -1, 0);
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // Leaves get a subject alternative name such as "DNS:localhost" and CA:FALSE. The authority
    // gets CA:TRUE and may sign certificates and revocation lists.
    if (issuer) {
        addExtension(cert.get(), signer, NID_subject_alt_name, ("DNS:" + name).c_str());
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256());
    return cert;
}

// The copy is taken before the BIO is freed, because `data` points into the BIO's own buffer.
inline std::string pem(X509 *cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(size));
}

// Writes the key unencrypted, since no cipher or password is given.
inline std::string pem(EVP_PKEY *key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(size));
}

} // namespace varnel::test
