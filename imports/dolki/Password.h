#pragma once

// Passwords of DOLKI's users: libsodium's Argon2id (crypto_pwhash_str at its
// interactive limits). Internal to the module.
//
// What is stored of a password is not its hash but two parts of it: the
// salt, with the algorithm and its limits ("$argon2id$v=19$m=65536,t=2,p=1$"
// and the salt), and the SHA-256 digest of the whole hash (the check). A
// login computes the hash that the typed password gives with the stored
// salt (proof()), and it matches when its digest is the check. On a shared
// server the desk computes the proof and the server compares the digests,
// so that no desk ever reads what is stored, and what is stored is not what
// a desk sends: the digest of a proof is no proof. A name nobody has gets a
// decoy salt made from a key of the store's and the name, the same at
// every attempt, so that its check costs what a real one costs and its salt
// looks like any other.
//
// Failures have the code DolkiError::NoSecret.

#include "runtime/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace dolki::password {

// A new hash of `password` at today's limits, in crypto_pwhash_str's form.
rt::Result<std::string> hash(std::string_view password);

struct StoredForm {
    std::string salt;  // "$argon2id$v=19$m=...,t=...,p=...$<salt>$"
    std::string check; // SHA-256 of the whole hash, 64 hexadecimal digits
};
// The two parts of a hash in crypto_pwhash_str's form; nothing when it has
// another form.
std::optional<StoredForm> storedFormOf(std::string_view hash);
// A new password, stored: hash() then storedFormOf().
rt::Result<StoredForm> store(std::string_view password);

// The hash `password` gives with `salt` (StoredForm::salt), empty when the
// salt cannot be read. Costs what a login costs.
std::string proof(std::string_view salt, std::string_view password);
// SHA-256 of `text`, in hexadecimal.
std::string digest(std::string_view text);
// Whether two checks are the same, in a time that does not depend on where
// they differ.
bool sameCheck(std::string_view a, std::string_view b);
// Whether a proof that matched was made with weaker limits than today's.
bool weakerThanToday(const std::string& proof);

struct DecoyKey {
    std::string key;    // 64 hexadecimal digits of randomness
    std::string limits; // the algorithm and today's limits, "$argon2id$v=19$m=...,t=...,p=...$"
};
rt::Result<DecoyKey> newDecoyKey();
// The salt of a name nobody has, as the store's key makes it.
std::string decoySalt(const DecoyKey& key, std::string_view name);

// A random password of `length` letters and digits.
rt::Result<std::string> generate(std::size_t length);

}
