#pragma once

// Password hashing for DOLKI's users: libsodium's crypto_pwhash_str at its
// interactive limits (a salted Argon2id hash), checked with
// crypto_pwhash_str_verify. Internal to the module.

#include <string>
#include <string_view>

namespace dolki::password {

// Empty when libsodium cannot be initialised or runs out of memory.
std::string hash(std::string_view password);
bool verify(const std::string& storedHash, std::string_view password);
// The hash of a random password nobody knows, made once: checked against
// when a login names no user.
const std::string& decoyHash();
// A random password of `length` letters and digits.
std::string generate(std::size_t length);

}
