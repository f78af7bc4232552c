/*
 * Hashes passwords with libsodium's Argon2id, and takes the resulting text apart and puts it
 * together again. store() makes a hash, cuts it after its last '$', and keeps the front part as it
 * is with a digest of the whole. proof() parses that front part, hashes with the same salt and
 * limits, and rebuilds the full text. The digests agree only when both texts are equal byte for
 * byte, so the base64 variant, the kept salt text and the parser depend on one another. Whatever
 * runs Argon2id or draws random bytes calls ready() first.
 */
#include "Password.h"

#include "DolkiAdmin.h"

#include <sodium.h>

#include <charconv>
#include <mutex>
#include <optional>
#include <vector>

namespace dolki::password {

namespace {

bool ready()
{
    // sodium_init() gives 1 when the library was already initialised, hence the test for >= 0. A
    // failure is remembered: it is not tried again in this process.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    return ok;
}

constexpr std::size_t kHashBytes = 32; // what crypto_pwhash_str makes
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;

rt::Error noSecret(std::string why) { return { DolkiError::NoSecret, std::move(why) }; }

std::string base64(const unsigned char* bytes, std::size_t size)
{
    // The encoded length counts the closing NUL, which the resize below cuts off: 32 bytes take 44
    // characters here and leave 43.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

// "$argon2id$v=19$m=65536,t=2,p=1$<salt>$": its parts.
struct Limits {
    int algorithm = 0;
    unsigned long long ops = 0;
    std::size_t memory = 0; // bytes
    std::vector<unsigned char> salt;
};

// The whole text must be digits: "64k", "+2", an empty text and a number too large for 64 bits all
// give nothing.
std::optional<unsigned long long> number(std::string_view text)
{
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Limits> limitsOf(std::string_view salt)
{
    // Split at '$': "", algorithm, "v=19", "m=..,t=..,p=..", salt, "".
    std::vector<std::string_view> parts;
    // "$argon2id$v=19$m=65536,t=2,p=1$<salt>$" gives six parts, the first and last empty. A whole
    // hash has its hash in the last part and is refused below.
    for (std::size_t from = 0;;) {
        const auto at = salt.find('$', from);
        parts.push_back(salt.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            break;
        from = at + 1;
    }
    if (parts.size() != 6 || !parts[0].empty() || !parts[5].empty() || parts[2] != "v=19")
        return std::nullopt;
    Limits limits;
    if (parts[1] == "argon2id")
        limits.algorithm = crypto_pwhash_ALG_ARGON2ID13;
    else if (parts[1] == "argon2i")
        limits.algorithm = crypto_pwhash_ALG_ARGON2I13;
    else
        return std::nullopt;
    const std::string_view params = parts[3];
    const auto comma1 = params.find(',');
    // Without a first comma, npos + 1 wraps to 0 and this search is still valid; the test below
    // covers both commas.
    const auto comma2 = params.find(',', comma1 + 1);
    if (comma1 == std::string_view::npos || comma2 == std::string_view::npos)
        return std::nullopt;
    const auto m = params.substr(0, comma1);
    const auto t = params.substr(comma1 + 1, comma2 - comma1 - 1);
    const auto p = params.substr(comma2 + 1);
    // Only p=1 can be recomputed, because crypto_pwhash() has no parameter for parallelism and
    // works with one lane.
    if (!m.starts_with("m=") || !t.starts_with("t=") || p != "p=1")
        return std::nullopt;
    const auto kib = number(m.substr(2));
    const auto ops = number(t.substr(2));
    // The ceiling of 2^32 KiB keeps the multiplication by 1024 below from overflowing a 64-bit
    // size: it gives 2^42 at most.
    if (!kib || !ops || *kib == 0 || *ops == 0 || *kib > (1ULL << 32))
        return std::nullopt;
    limits.ops = *ops;
    limits.memory = static_cast<std::size_t>(*kib) * 1024;
    limits.salt.resize(kSaltBytes);
    std::size_t size = 0;
    const std::string encoded(parts[4]);
    // A salt longer than the buffer, or with characters outside the alphabet, makes the decoding
    // fail; a shorter one decodes and is caught by the size test.
    if (sodium_base642bin(limits.salt.data(), limits.salt.size(), encoded.data(), encoded.size(), nullptr, &size,
            nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || size != kSaltBytes)
        return std::nullopt;
    return limits;
}

// The part of a hash before its hash: "$alg$v=..$m=..,t=..,p=..$salt$".
std::string_view saltOf(std::string_view hash)
{
    const auto last = hash.rfind('$');
    return last == std::string_view::npos ? std::string_view() : hash.substr(0, last + 1);
}

}

// Each call draws a new salt, so the same password gives a different text every time. Two hashes
// can't be compared; use proof() with the stored salt.
rt::Result<std::string> hash(std::string_view password)
{
    char out[crypto_pwhash_STRBYTES];
    if (!ready()
        || crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
               crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
        return noSecret("No se pudo calcular el hash de la contraseña.");
    return std::string(out);
}

std::optional<StoredForm> storedFormOf(std::string_view hash)
{
    const std::string_view salt = saltOf(hash);
    // A text that ends in '$' has a salt but no hash after it, so both sizes are equal and it is
    // refused.
    if (!limitsOf(salt) || hash.size() == salt.size())
        return std::nullopt;
    return StoredForm { std::string(salt), digest(hash) };
}

rt::Result<StoredForm> store(std::string_view password)
{
    auto made = hash(password);
    if (!made)
        return made.error();
    auto stored = storedFormOf(*made);
    // Wiped before the test below, so that the hash is cleared from this string on the failing
    // path too.
    sodium_memzero(made->data(), made->size());
    if (!stored)
        return noSecret("El hash de la contraseña no tiene la forma esperada.");
    return *stored;
}

std::string proof(std::string_view salt, std::string_view password)
{
    const auto limits = limitsOf(salt);
    if (!ready() || !limits)
        return {};
    unsigned char out[kHashBytes];
    if (crypto_pwhash(out, sizeof out, password.data(), password.size(), limits->salt.data(), limits->ops,
            limits->memory, limits->algorithm)
        != 0)
        return {};
    // The salt text goes in as received, not rewritten from the parsed limits, because the digest
    // covers it too.
    std::string made = std::string(salt) + base64(out, sizeof out);
    sodium_memzero(out, sizeof out);
    return made;
}

std::string digest(std::string_view text)
{
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

bool sameCheck(std::string_view a, std::string_view b)
{
    // sodium_memcmp() takes one length for both, so the sizes must match first. An empty check
    // matches nothing, not even another empty one.
    return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool weakerThanToday(const std::string& proof)
{
    // The call gives 0 only when the limits equal today's, so a proof it cannot parse also answers
    // true.
    return ready()
        && crypto_pwhash_str_needs_rehash(
               proof.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}

rt::Result<DecoyKey> newDecoyKey()
{
    if (!ready())
        return noSecret("No se pudo generar la clave de los nombres desconocidos.");
    unsigned char key[32];
    randombytes_buf(key, sizeof key);
    char hex[sizeof key * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, key, sizeof key);
    // Today's limits as libsodium writes them, from a hash of its own.
    auto sample = generate(16);
    if (!sample)
        return sample.error();
    auto made = hash(*sample);
    if (!made)
        return made.error();
    const std::string_view salt = saltOf(*made);
    // Leaves out the final '$', finds the one before the salt and cuts after it:
    // "$argon2id$v=19$m=65536,t=2,p=1$<salt>$" becomes "$argon2id$v=19$m=65536,t=2,p=1$".
    const auto cut = salt.substr(0, salt.size() - 1).rfind('$');
    return DecoyKey { hex, std::string(salt.substr(0, cut + 1)) };
}

std::string decoySalt(const DecoyKey& key, std::string_view name)
{
    const std::string text = key.key + ":" + std::string(name);
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Only the first 16 of the digest's 32 bytes are used, as many as a real salt has, which gives
    // 22 characters. A change of the key or its limits changes the salt of every name.
    return key.limits + base64(out, kSaltBytes) + "$";
}

rt::Result<std::string> generate(std::size_t length)
{
    // Leaves out l, I, O, 0 and 1, which are easily misread. The 57 characters are drawn evenly;
    // the - 1 below keeps the closing NUL out of the draw.
    static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (!ready())
        return noSecret("No se pudo generar una contraseña aleatoria.");
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return out;
}

}
