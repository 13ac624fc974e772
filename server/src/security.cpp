/*
 * Wraps libsodium for tokens, password hashes, keyed digests, random digits and a 32-byte secret
 * kept on disk. initCrypto has to run before the other functions, because they call into the
 * library directly. The two password functions share one semaphore, and both digest functions end
 * in the same hex helper.
 */
#include "security.h"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <semaphore>
#include <stdexcept>

namespace talvor {
namespace {

// Each Argon2id run takes tens of MiB; a burst of logins must not take the machine's memory.
std::counting_semaphore<2> hashSlots{2};

// Holds a hashing slot for its lifetime; a third caller waits in the constructor. The destructor
// frees the slot even when hashPassword throws.
struct SlotGuard {
    SlotGuard() { hashSlots.acquire(); }
    ~SlotGuard() { hashSlots.release(); }
};

std::string hex(const unsigned char* p, size_t n) {
    // sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters here and pop_back
    // leaves 64.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.pop_back();
    return out;
}

}  // namespace

void initCrypto() {
    // A repeated call is harmless: sodium_init returns 1 when it has already run, and just a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string newToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length counts the closing NUL: 32 bytes give 43 characters plus one, and the
    // resize drops it.
    std::string out(sodium_base64_ENCODED_LEN(sizeof raw, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), raw, sizeof raw, variant);
    out.resize(out.find('\0'));
    sodium_memzero(raw, sizeof raw);
    return out;
}

std::string tokenHash(std::string_view token) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hex(h, sizeof h);
}

std::string hashPassword(std::string_view password, bool fast) {
    char out[crypto_pwhash_STRBYTES];
    const auto ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    SlotGuard slot;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The text carries its own salt and cost settings, so checkPassword verifies fast and normal
    // hashes alike.
    return out;
}

bool checkPassword(const std::string& stored, std::string_view password) {
    // An empty stored hash matches no password and returns before taking a slot.
    if (stored.empty()) return false;
    SlotGuard slot;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string hmacHex(std::string_view key, std::string_view message) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&st, mac);
    return hex(mac, sizeof mac);
}

bool hmacMatches(std::string_view key, std::string_view message, std::string_view given) {
    const std::string want = hmacHex(key, message);
    // sodium_memcmp needs equal lengths. It compares in constant time, and hex is lower case, so
    // upper-case input does not match.
    if (given.size() != want.size()) return false;
    return sodium_memcmp(want.data(), given.data(), want.size()) == 0;
}

std::string loadOrCreateSecret(const std::filesystem::path& file) {
    std::string secret;
    if (std::filesystem::exists(file)) {
        std::ifstream in(file, std::ios::binary);
        secret.assign(std::istreambuf_iterator<char>(in), {});
        // A wrong size throws instead of creating a new secret, which would invalidate whatever
        // was keyed with the old one.
        if (secret.size() != 32) throw std::runtime_error("the install secret in " + file.string() + " is damaged");
        return secret;
    }
    secret.resize(32);
    randombytes_buf(secret.data(), secret.size());
    const auto tmp = file.string() + ".new";
    {
        const mode_t old = ::umask(077);
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        ::umask(old);
        out.write(secret.data(), static_cast<std::streamsize>(secret.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    // The inner block has closed the stream by now, so the file takes its final name after the
    // writing is over.
    std::filesystem::rename(tmp, file);
    return secret;
}

std::string randomDigits(int count) {
    std::string s;
    // randombytes_uniform gives each digit the same chance. Leading zeros count, so the result
    // stays text.
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + randombytes_uniform(10));
    return s;
}

}  // namespace talvor
