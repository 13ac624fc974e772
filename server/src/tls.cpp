/*
 * Keeps a small certificate authority and a server certificate on disk, reusing them between
 * starts and remaking them when they are missing, mismatched or near their end. The CA is settled
 * first, since the server certificate is checked against it and signed with its key. Keys and
 * certificates pass through OpenSSL memory buffers as PEM text, and a file that cannot be read or
 * parsed counts as missing. Failures to make or write one end in an exception.
 */
#include "tls.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace talvor {
namespace {

namespace fs = std::filesystem;

// One deleter for the OpenSSL types used here; overload resolution picks the matching free
// function.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

constexpr int kCaDays = 3650;
constexpr int kServerDays = 397;  // what browsers accept for a server certificate
// A server certificate is thus replaced once 397 - 30 = 367 days have passed, but only when
// ensureTlsFiles runs.
constexpr int kRenewDays = 30;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("TLS: " + what); }

// A file that cannot be opened gives an empty string, which the PEM readers below turn into a null
// result.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Written under a temporary name and renamed, readable by the owner alone when `secret`.
void writeFile(const fs::path& file, const std::string& text, bool secret) {
    // In the same directory as the target, so the rename stays within one file system and replaces
    // the old file in one step.
    const fs::path tmp = file.string() + ".new";
    // A leftover from an interrupted run would make O_EXCL fail.
    fs::remove(tmp);
    // The mode is given at creation, so a key is not readable by others even for a moment.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, secret ? 0600 : 0644);
    if (fd < 0) fail("cannot create " + tmp.string());
    size_t done = 0;
    // write may take only part of the data, so it goes on from where it stopped.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            fail("cannot write " + tmp.string());
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so that a crash does not leave the final name on a half-written
    // file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) fail("cannot write " + tmp.string());
    fs::rename(tmp, file);
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // The buffer still belongs to the BIO, so the text is copied out before the BIO is freed.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string keyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // With no cipher given the key is stored unencrypted; the file's mode is what limits who can
    // read it.
    if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) fail("cannot encode a key");
    return bioText(bio.get());
}

std::string certPem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(bio.get(), cert)) fail("cannot encode a certificate");
    return bioText(bio.get());
}

Key readKey(const fs::path& file) {
    const std::string text = readFile(file);
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Reads only the first certificate in the file, so the server's own must come first in the chain.
// Null when there is none.
Cert readCert(const fs::path& file) {
    const std::string text = readFile(file);
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) fail("cannot make a key");
    return key;
}

// "hash" is computed from the certificate's public key and "keyid" is copied from the issuer's key
// identifier, so both must be set before this is called.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(cert, ext.get(), -1)) fail("cannot add a certificate extension");
}

// Signed by `issuerKey` under `issuer`'s name; without an issuer it signs itself.
Cert makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca, int days) {
    Cert cert(X509_new());
    X509* x = cert.get();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    std::unique_ptr<BIGNUM, Free> serial(BN_new());
    // At most 127 bits, so the serial stays positive and fits in 16 bytes.
    BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x));
    // Starts an hour back, so a client whose clock runs slightly behind does not see a certificate
    // from the future.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(days) * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("TALVOR platform (development)"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    if (ca) {
        // A path length of 0 lets this CA sign server certificates but no further CA.
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, signer, NID_authority_key_identifier, "keyid");
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
        addExtension(x, signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    }
    // Comes last because the signature covers everything set above.
    if (!X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256())) fail("cannot sign a certificate");
    return cert;
}

bool expiresSoon(X509* cert) {
    time_t soon = std::time(nullptr) + static_cast<time_t>(kRenewDays) * 86400;
    // X509_cmp_time returns 0 on an error, so an unreadable date also counts as expiring.
    return X509_cmp_time(X509_get0_notAfter(cert), &soon) <= 0;
}

}  // namespace

TlsFiles ensureTlsFiles(const fs::path& dataDir) {
    const fs::path dir = dataDir / "tls";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    TlsFiles files{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    const fs::path caKeyFile = dir / "ca.key";

    Key caKey = fs::exists(caKeyFile) ? readKey(caKeyFile) : nullptr;
    Cert ca = caKey && fs::exists(files.caCert) ? readCert(files.caCert) : nullptr;
    // Any doubt about the pair replaces both key and certificate; clients that trusted the old CA
    // must then be given the new one.
    if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1 || expiresSoon(ca.get())) {
        caKey = newKey();
        ca = makeCert(caKey.get(), "TALVOR platform development CA", nullptr, nullptr, true, kCaDays);
        // If the run stops between these two writes, the new key no longer matches the old
        // certificate, and the next start makes both again.
        writeFile(caKeyFile, keyPem(caKey.get()), true);
        writeFile(files.caCert, certPem(ca.get()), false);
        // Without its chain the server certificate loads as null below, which forces a new one
        // under the new CA.
        fs::remove(files.serverChain);
    }

    Key key = fs::exists(files.serverKey) ? readKey(files.serverKey) : nullptr;
    Cert cert = key && fs::exists(files.serverChain) ? readCert(files.serverChain) : nullptr;
    // X509_verify checks only the signature, not the dates, so expiry is tested separately.
    const bool current = key && cert && X509_check_private_key(cert.get(), key.get()) == 1 &&
                         X509_verify(cert.get(), X509_get0_pubkey(ca.get())) == 1 && !expiresSoon(cert.get());
    if (!current) {
        // Renewal takes a fresh key too; a stop between the two writes is caught by the key check
        // above on the next start.
        key = newKey();
        cert = makeCert(key.get(), "127.0.0.1", ca.get(), caKey.get(), false, kServerDays);
        writeFile(files.serverKey, keyPem(key.get()), true);
        writeFile(files.serverChain, certPem(cert.get()) + certPem(ca.get()), false);
    }
    return files;
}

}  // namespace talvor
