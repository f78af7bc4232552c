#include "Login.h"

#include "Password.h"
#include "Store.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Trace.h"

#include <sodium.h>

namespace dolki {

LoginAttempt::LoginAttempt(std::string_view user, std::string_view password)
    : m_name(rt::fromUtf8(user))
    , m_password(password)
    , m_emptyPassword(password.empty())
{
    // The name the window gives is the whole name: one that only starts
    // like a user's is not that user.
    if (store::hasControl(user))
        m_unread = rt::Error { DolkiError::Invalid, "El nombre de usuario no puede contener caracteres de control." };
}

LoginAttempt::~LoginAttempt() { sodium_memzero(m_password.data(), m_password.size()); }

void LoginAttempt::check()
{
    if (m_checked || m_unread)
        return;
    // Read here, with the hash: the database may keep the asker waiting.
    auto read = store::firstRow(
        "SELECT grp, a_adi, a_mod, a_bor, a_veronly, password_hash FROM dolki_users WHERE name = ?1",
        { store::Text { m_name } }, [&](const store::Row& row) {
            m_account = Account { rt::fromUtf8(row[0]),
                { static_cast<uint8_t>(store::integer(row, 1)), static_cast<uint8_t>(store::integer(row, 2)),
                    static_cast<uint8_t>(store::integer(row, 3)), static_cast<uint8_t>(store::integer(row, 4)) },
                row[5] };
        });
    if (!read) {
        m_unread = rt::Error { read.error().code, "No se puede comprobar el usuario: " + read.error().message };
        return;
    }
    // Every answer costs one hash check, an unknown name and an empty
    // password included, so that the time of the answer does not tell which
    // user names exist.
    m_matches = password::verify(m_account ? m_account->hash : password::decoyHash(), m_password);
    m_checked = true;
    sodium_memzero(m_password.data(), m_password.size());
}

rt::Result<void> LoginAttempt::answer() const
{
    if (m_unread)
        return *m_unread;
    if (!m_checked || !m_account || m_emptyPassword || !m_matches)
        return rt::Error { DolkiError::Refused, "Usuario o contraseña incorrectos." };
    return {};
}

rt::Result<void> LoginAttempt::finish()
{
    rt::Result<void> result = answer();
    if (result) {
        WAM::Usuario.set(rt::CLIP(m_name));
        WAM::Grupo.set(m_account->group);
        WAM::A_Adi.set(m_account->rights.a_adi);
        WAM::A_Mod.set(m_account->rights.a_mod);
        WAM::A_Bor.set(m_account->rights.a_bor);
        WAM::A_VerOnly.set(m_account->rights.a_veronly);
    }
    rt::trace::write(
        "CALL", "DOLKI:LOGIN user=" + rt::trace::quote(store::printable(m_name)) + " -> " + (result ? "1" : "0"));
    return result;
}

rt::Result<void> LOGIN(std::string_view user, std::string_view password)
{
    LoginAttempt attempt(user, password);
    attempt.check();
    return attempt.finish();
}

}
