/*
 * Wraps libsodium for password hashes and session tokens. Each public function first calls
 * initSodium. Passwords become Argon2id strings, from a random salt or from a given one, and are
 * checked under a semaphore that lets two checks run at once. A token is 32 random bytes in hex
 * and is stored as the hex of its 32-byte BLAKE2b hash; looksLikeToken accepts the 64-digit form
 * that both produce.
 */
#include "passwords.h"

#include "store.h"

#include <sodium.h>

#include <semaphore>

namespace varnel::store {

namespace {

// The static is set once, and thread-safely, on the first call; if sodium_init failed, that result
// is kept and every later call throws.
void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw StoreError("libsodium cannot be initialised");
}

std::string hex(const unsigned char *bytes, std::size_t n) {
    // Room for 2n digits plus the NUL that sodium_bin2hex writes; pop_back drops the NUL, so 32
    // bytes give 64 characters.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

std::string base64(const unsigned char *bytes, std::size_t n) {
    const int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    std::string out(sodium_base64_ENCODED_LEN(n, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, n, variant);
    // The length macro leaves room for a NUL, and the cut is made at the first NUL. With no
    // padding, 16 bytes give 22 characters and 32 bytes give 43.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// A third verification blocks in acquire until one of the two running ones releases its slot.
std::counting_semaphore<2> g_verifications(2);

} // namespace

std::string hashPassword(std::string_view password) {
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw StoreError("out of memory while hashing a password");
    return out;
}

std::string hashPasswordWithSalt(std::string_view password, std::string_view salt16) {
    initSodium();
    static_assert(crypto_pwhash_SALTBYTES == 16);
    if (salt16.size() != crypto_pwhash_SALTBYTES)
        throw StoreError("a password salt has 16 bytes");
    unsigned char key[32];
    const auto ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash(key, sizeof key, password.data(), password.size(),
                      reinterpret_cast<const unsigned char *>(salt16.data()), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw StoreError("out of memory while hashing a password");
    // The PHC string form crypto_pwhash_str writes, which crypto_pwhash_str_verify reads.
    return "$argon2id$v=19$m=" + std::to_string(mem / 1024) + ",t=" + std::to_string(ops) +
           ",p=1$" + base64(reinterpret_cast<const unsigned char *>(salt16.data()), 16) + "$" +
           base64(key, sizeof key);
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    initSodium();
    const std::string text(hash); // NUL-terminated for libsodium
    // crypto_pwhash_str fits its whole string, NUL included, in STRBYTES, so anything as long or
    // longer is rejected without taking a semaphore slot.
    if (text.empty() || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    g_verifications.acquire();
    const int rc = crypto_pwhash_str_verify(text.c_str(), password.data(), password.size());
    g_verifications.release();
    return rc == 0;
}

std::string newSessionToken() {
    initSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string tokenHash(std::string_view token) {
    initSodium();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    return hex(digest, sizeof digest);
}

bool looksLikeToken(std::string_view text) {
    // Only lower case passes, as sodium_bin2hex writes it; an upper-case token is refused, not
    // changed to lower case.
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace varnel::store
