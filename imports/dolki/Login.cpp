#include "Login.h"

#include "Password.h"
#include "Store.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Trace.h"

namespace dolki {

namespace {

struct Account {
    std::string group;
    Rights rights;
    std::string hash;
};

rt::Result<void> check(const std::string& name, std::string_view user, std::string_view password)
{
    // The name the window gives is the whole name: one that only starts
    // like a user's is not that user.
    if (store::hasControl(user))
        return rt::Error { DolkiError::Invalid, "El nombre de usuario no puede contener caracteres de control." };

    std::optional<Account> account;
    auto read = store::firstRow(
        "SELECT grp, a_adi, a_mod, a_bor, a_veronly, password_hash FROM dolki_users WHERE name = ?1",
        { store::Text { name } }, [&](const store::Row& row) {
            account = Account { rt::fromUtf8(row[0]),
                { static_cast<uint8_t>(store::integer(row, 1)), static_cast<uint8_t>(store::integer(row, 2)),
                    static_cast<uint8_t>(store::integer(row, 3)), static_cast<uint8_t>(store::integer(row, 4)) },
                row[5] };
        });
    if (!read)
        return rt::Error { read.error().code, "No se puede comprobar el usuario: " + read.error().message };

    // Every answer costs one hash check, an unknown name and an empty
    // password included, so that the time of the answer does not tell which
    // user names exist.
    const bool matches = password::verify(account ? account->hash : password::decoyHash(), password);
    if (!account || password.empty() || !matches)
        return rt::Error { DolkiError::Refused, "Usuario o contraseña incorrectos." };

    WAM::Usuario.set(rt::CLIP(name));
    WAM::Grupo.set(account->group);
    WAM::A_Adi.set(account->rights.a_adi);
    WAM::A_Mod.set(account->rights.a_mod);
    WAM::A_Bor.set(account->rights.a_bor);
    WAM::A_VerOnly.set(account->rights.a_veronly);
    return {};
}

}

rt::Result<void> LOGIN(std::string_view user, std::string_view password)
{
    const std::string name = rt::fromUtf8(user);
    auto result = check(name, user, password);
    rt::trace::write("CALL", "DOLKI:LOGIN user=" + rt::trace::quote(store::printable(name)) + " -> " + (result ? "1" : "0"));
    return result;
}

}
