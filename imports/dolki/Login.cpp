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

}

LoginResult LOGIN(std::string_view user, std::string_view password)
{
    const std::string name = rt::fromUtf8(user);
    LoginResult result;
    std::optional<Account> account;
    bool reachable = store::withDatabase([&](sqlite3* db) {
        store::Statement q(db,
            "SELECT grp, a_adi, a_mod, a_bor, a_veronly, password_hash FROM dolki_users WHERE name = ?1");
        q.bind(store::text(name));
        if (q.step() == SQLITE_ROW) {
            account = Account { rt::fromUtf8(q.columnText(0)),
                { static_cast<uint8_t>(q.columnInt(1)), static_cast<uint8_t>(q.columnInt(2)),
                    static_cast<uint8_t>(q.columnInt(3)), static_cast<uint8_t>(q.columnInt(4)) },
                q.columnText(5) };
        }
        return true;
    });

    // Every answer costs one hash check, an unknown name and an empty
    // password included, so that the time of the answer does not tell which
    // user names exist.
    const bool matches = reachable && password::verify(account ? account->hash : password::decoyHash(), password);

    if (!reachable) {
        result.message = "No se puede comprobar el usuario: " + store::error();
    } else if (!account || password.empty() || !matches) {
        // The same answer for an unknown user and a wrong password.
        result.message = "Usuario o contraseña incorrectos.";
    } else {
        WAM::Usuario.set(rt::CLIP(name));
        WAM::Grupo.set(account->group);
        WAM::A_Adi.set(account->rights.a_adi);
        WAM::A_Mod.set(account->rights.a_mod);
        WAM::A_Bor.set(account->rights.a_bor);
        WAM::A_VerOnly.set(account->rights.a_veronly);
        result.ok = true;
    }
    rt::trace::write("CALL", "DOLKI:LOGIN user=" + rt::trace::quote(name) + " -> " + (result.ok ? "1" : "0"));
    return result;
}

}
