#pragma once

// Password hashing for DOLKI's users: libsodium's crypto_pwhash_str at its
// interactive limits (a salted Argon2id hash), checked with
// crypto_pwhash_str_verify. Failures have the code DolkiError::NoSecret.
// Internal to the module.

#include "runtime/Result.h"

#include <string>
#include <string_view>

namespace dolki::password {

// Fails when libsodium cannot be initialised or runs out of memory.
rt::Result<std::string> hash(std::string_view password);
// False too when the hash cannot be checked at all.
bool verify(const std::string& storedHash, std::string_view password);
// The hash of a random password nobody knows, made once: checked against
// when a login names no user (empty if it could not be made, which no
// password matches).
const std::string& decoyHash();
// A random password of `length` letters and digits.
rt::Result<std::string> generate(std::size_t length);

}
