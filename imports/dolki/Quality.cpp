// The quality rules of a new password: Linux's own, through libpwquality
// with its settings file (/etc/security/pwquality.conf and its .d folder),
// and neither the login name nor the current password.

#include "Accounts.h"

#include "runtime/Cp1252.h"

#include <pwquality.h>

#include <cctype>
#include <memory>
#include <string>

namespace dolki {

namespace {

rt::Error weak(std::string why) { return { DolkiError::Weak, "La contraseña no vale: " + std::move(why) }; }

// Works byte by byte in the C locale in force. The cast to unsigned char is needed because
// std::tolower() is undefined for negative values, which accented bytes can be.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Lets every return of checkQuality() free the settings, the early ones included.
struct FreeSettings {
    void operator()(pwquality_settings_t* settings) const { pwquality_free_settings(settings); }
};

// The rule a libpwquality code names, in the system's words; its own
// (in the locale's language) for the rarer ones.
std::string ruleOf(int code, void* aux, const pwquality_settings_t* settings)
{
    int value = 0;
    // Reads the limit in force, so that the message follows the settings file: with minlen = 12 it
    // says "al menos 12". The const_cast is there because the getter takes a non-const pointer; it
    // only reads.
    auto number = [&](int setting) {
        pwquality_get_int_value(const_cast<pwquality_settings_t*>(settings), setting, &value);
        return std::to_string(value);
    };
    switch (code) {
    case PWQ_ERROR_MIN_LENGTH:
        return "es demasiado corta (al menos " + number(PWQ_SETTING_MIN_LENGTH) + " caracteres).";
    case PWQ_ERROR_MIN_DIGITS: return "le faltan cifras.";
    case PWQ_ERROR_MIN_UPPERS: return "le faltan mayúsculas.";
    case PWQ_ERROR_MIN_LOWERS: return "le faltan minúsculas.";
    case PWQ_ERROR_MIN_OTHERS: return "le faltan signos que no sean letras ni cifras.";
    case PWQ_ERROR_MIN_CLASSES:
        return "mezcla pocas clases de caracteres (al menos " + number(PWQ_SETTING_MIN_CLASS)
            + " de: minúsculas, mayúsculas, cifras, otros).";
    case PWQ_ERROR_PALINDROME: return "es un palíndromo.";
    case PWQ_ERROR_CASE_CHANGES_ONLY: return "solo cambia mayúsculas y minúsculas de la actual.";
    case PWQ_ERROR_TOO_SIMILAR: return "se parece demasiado a la actual.";
    case PWQ_ERROR_ROTATED: return "es la actual girada.";
    case PWQ_ERROR_MAX_CONSECUTIVE: return "repite demasiadas veces seguidas el mismo carácter.";
    case PWQ_ERROR_MAX_CLASS_REPEAT: return "tiene demasiados caracteres seguidos de la misma clase.";
    case PWQ_ERROR_MAX_SEQUENCE: return "tiene una secuencia demasiado larga (como abcd o 1234).";
    case PWQ_ERROR_USER_CHECK: return "contiene el nombre de usuario.";
    case PWQ_ERROR_GECOS_CHECK: return "contiene palabras del nombre completo.";
    case PWQ_ERROR_BAD_WORDS: return "contiene palabras prohibidas.";
    case PWQ_ERROR_EMPTY_PASSWORD: return "está vacía.";
    case PWQ_ERROR_CRACKLIB_CHECK:
        // For this code aux is cracklib's own message, or null when it gave none; for other codes
        // it may not be a string, so it is cast only here.
        return std::string("es una palabra del diccionario o se basa en una")
            + (aux ? std::string(" (") + static_cast<const char*>(aux) + ")" : std::string()) + ".";
    case PWQ_ERROR_SAME_PASSWORD: return "es la contraseña actual.";
    default: break;
    }
    char buffer[PWQ_MAX_ERROR_MESSAGE_LEN] = {};
    // Use the returned pointer, not the buffer: the library may answer with a text of its own and
    // leave the buffer empty.
    const char* text = pwquality_strerror(buffer, sizeof buffer, code, aux);
    return std::string(text ? text : "no cumple las reglas de calidad") + ".";
}

}

// Refuses at the first rule broken, so the user reads one reason at a time. An empty `current`
// means that there is no password to compare with.
rt::Result<void> checkQuality(std::string_view password, std::string_view user, std::string_view current)
{
    if (password.empty())
        return weak("está vacía.");
    // Ours first, in plain words, whatever the settings file says.
    if (lower(password) == lower(user))
        return weak("es el nombre de usuario.");
    if (!current.empty() && password == current)
        return weak("es la contraseña actual.");
    std::unique_ptr<pwquality_settings_t, FreeSettings> settings(pwquality_default_settings());
    if (!settings)
        return weak("no se pudieron leer las reglas de calidad (sin memoria).");
    void* aux = nullptr;
    // A null path reads the system's default settings file. If that fails the password is refused,
    // rather than judged by the library's built-in defaults.
    if (const int read = pwquality_read_config(settings.get(), nullptr, &aux); read != 0) {
        char buffer[PWQ_MAX_ERROR_MESSAGE_LEN] = {};
        const char* text = pwquality_strerror(buffer, sizeof buffer, read, aux);
        return rt::Error { DolkiError::Weak,
            std::string("No se pudieron leer las reglas de calidad de las contraseñas: ") + (text ? text : "?") + "." };
    }
    // The library takes NUL-terminated strings, which a string_view does not promise.
    const std::string pw(password), name(user), old(current);
    aux = nullptr;
    // Null for the old password or the name makes the library skip the checks that compare with
    // it.
    const int score = pwquality_check(
        settings.get(), pw.c_str(), old.empty() ? nullptr : old.c_str(), name.empty() ? nullptr : name.c_str(), &aux);
    // Negative values are error codes; from 0 up it is a strength score, which is not used: any
    // password that breaks no rule is accepted.
    if (score < 0)
        return weak(ruleOf(score, aux, settings.get()));
    return {};
}

}
