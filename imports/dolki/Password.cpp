/*
 * Makes and checks password hashes and random passwords with libsodium. Every path to the library
 * goes through ready(), which initialises it once per process; if that failed, hash() and
 * generate() return an error and verify() returns false.
 */
#include "Password.h"

#include "DolkiAdmin.h"

#include <sodium.h>

#include <mutex>

namespace dolki::password {

namespace {

bool ready()
{
    static std::once_flag once;
    static bool ok = false;
    // sodium_init() returns 1 when the library was already initialised, so only a negative value
    // is a failure.
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    return ok;
}

}

rt::Result<std::string> hash(std::string_view password)
{
    char out[crypto_pwhash_STRBYTES];
    if (!ready()
        || crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
               crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
        return rt::Error { DolkiError::NoSecret, "No se pudo calcular el hash de la contraseña." };
    return std::string(out);
}

bool verify(const std::string& storedHash, std::string_view password)
{
    if (!ready() || storedHash.empty())
        return false;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoyHash()
{
    static const std::string decoy = [] {
        auto secret = generate(24);
        return secret ? hash(*secret).value_or("") : std::string();
    }();
    return decoy;
}

rt::Result<std::string> generate(std::size_t length)
{
    // The easily confused l, I, O, 0 and 1 are left out. The draw below uses the size minus 1 to
    // exclude the terminating NUL.
    static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (!ready())
        return rt::Error { DolkiError::NoSecret, "No se pudo generar una contraseña aleatoria." };
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return out;
}

}
