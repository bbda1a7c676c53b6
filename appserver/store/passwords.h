#pragma once

// Passwords are kept only as slow salted hashes (Argon2id in the PHC string form of libsodium's
// crypto_pwhash_str); session tokens are random and kept only as a fast hash.

#include <string>
#include <string_view>

namespace varnel::store {

std::string hashPassword(std::string_view password);

// The same hash form with a given 16-byte salt, so that generated demo data stays the same
// for the same seed. Real accounts use hashPassword.
std::string hashPasswordWithSalt(std::string_view password, std::string_view salt16);

// Whether `password` matches `hash`. At most a few run at once (each takes 64 MiB for a short
// time); further callers wait their turn.
bool verifyPassword(std::string_view hash, std::string_view password);

// A new session token: 256 random bits as 64 lower-case hex digits.
std::string newSessionToken();

// What is stored of a token: its BLAKE2b hash (unkeyed: the token itself is the secret), hex.
std::string tokenHash(std::string_view token);

// Whether `text` has the form of a token (64 lower-case hex digits).
bool looksLikeToken(std::string_view text);

} // namespace varnel::store
