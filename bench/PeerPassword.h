#pragma once

// What the peers of a login compute, with libsodium alone: the Argon2id hash
// that a password gives with a stored salt ("$argon2id$v=19$m=KiB,t=OPS,p=1$
// <salt>$", as DOLKI keeps it), in the form DOLKI checks: the salt and the
// hash in base64. Empty when the salt cannot be read. One crypto_pwhash at
// the limits the salt names (the interactive ones).

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

inline std::string proofOf(const std::string& salt, const std::string& password)
{
    unsigned long long kib = 0, ops = 0;
    char encoded[64] = {};
    if (std::sscanf(salt.c_str(), "$argon2id$v=19$m=%llu,t=%llu,p=1$%63[^$]$", &kib, &ops, encoded) != 3)
        return {};
    unsigned char bytes[crypto_pwhash_SALTBYTES];
    std::size_t size = 0;
    if (sodium_base642bin(bytes, sizeof bytes, encoded, std::strlen(encoded), nullptr, &size, nullptr,
            sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || size != sizeof bytes)
        return {};
    unsigned char out[32];
    if (crypto_pwhash(
            out, sizeof out, password.data(), password.size(), bytes, ops, kib * 1024, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    char text[sodium_base64_ENCODED_LEN(sizeof out, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, out, sizeof out, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(out, sizeof out);
    return salt + text;
}

}
