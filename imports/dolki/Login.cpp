/*
 * Takes a typed name and password through to a session, with the database file or the server
 * giving the verdict. The helpers at the top hide which of the two is in use. check() asks for the
 * salt, hashes, and keeps the verdict in the attempt; changePassword() may then turn MustChange
 * into Accepted; finish() opens the session and sets the WAM variables. LOGOFF clears what
 * finish() set, and changeOwnPassword works on a session already open.
 */
#include "Login.h"

#include "Accounts.h"
#include "Changes.h"
#include "FileLogin.h"
#include "Password.h"
#include "Session.h"
#include "Store.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"
#include "runtime/Trace.h"

#include <sodium.h>

#include <chrono>
#include <thread>

namespace dolki {

namespace {

using store::Utf8;

constexpr std::string_view kRefusal = "Usuario o contraseña incorrectos.";

// Zeroing comes before clear(), because afterwards size() is 0 and nothing would be overwritten. A
// plain memset on a buffer about to be dropped may be optimised away; sodium_memzero is not.
void wipe(std::string& secret)
{
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

// Keeps the code and only puts words before the message, so callers can still tell the kinds of
// error apart.
rt::Error unreadable(const rt::Error& error)
{
    return { error.code, "No se puede comprobar el usuario: " + error.message };
}

// The store's answer to one login (FileLogin.h on a file, the server's own
// function on a server).
struct Answered {
    filelogin::Answer answer;
    // Empty on a database file, where there is no server session to name.
    std::string token;
};

rt::Result<filelogin::Salt> saltFor(const std::string& name)
{
    if (!store::onServer())
        return filelogin::saltFor(name);
    filelogin::Salt salt;
    auto read = store::firstRow(
        "SELECT salt, delay_ms FROM qurvo_login_salt(?1)", { Utf8 { name } }, [&](const store::Row& row) {
            salt = { row[0], static_cast<long>(store::integer(row, 1)) };
        });
    if (!read)
        return read.error();
    // An empty salt counts as no answer, so check() ends as Failed and not as Refused, and no
    // attempt is made with it.
    if (!*read || salt.salt.empty())
        return rt::Error { DolkiError::Refused, "El servidor no dio la sal de la contraseña." };
    return salt;
}

rt::Result<Answered> loginWith(const std::string& name, const std::string& proof)
{
    if (!store::onServer()) {
        auto answer = filelogin::login(name, proof);
        if (!answer)
            return answer.error();
        return Answered { *answer, {} };
    }
    Answered answered;
    // Columns are read by position: outcome, token, group, then the rights from index 4 on, with
    // index 3 passed over. A change to what qurvo_login returns has to be matched here.
    auto read = store::firstRow("SELECT * FROM qurvo_login(?1, ?2, ?3)",
        { Utf8 { name }, Utf8 { proof }, Utf8 { changes::desk() } }, [&](const store::Row& row) {
            answered.answer.outcome = row[0];
            answered.token = row[1];
            answered.answer.group = row[2];
            answered.answer.rights = { static_cast<uint8_t>(store::integer(row, 4)),
                static_cast<uint8_t>(store::integer(row, 5)), static_cast<uint8_t>(store::integer(row, 6)),
                static_cast<uint8_t>(store::integer(row, 7)) };
        });
    if (!read)
        return read.error();
    // Without this test a missing row would leave the outcome empty, and check() would take that
    // for a refusal.
    if (!*read)
        return rt::Error { DolkiError::Refused, "El servidor no respondió a la entrada." };
    return answered;
}

// A new password for the one whose current password gave `proof`: on a
// server through the session `token` names, which the server checks.
rt::Result<std::string> setPassword(
    const std::string& name, const std::string& token, const std::string& proof, const std::string& fresh, bool upgrade)
{
    if (!store::onServer())
        return filelogin::setPassword(name, proof, fresh, upgrade);
    std::string outcome;
    // The token is passed explicitly because at a login no session has begun yet: session::begin
    // comes only in finish().
    auto done = store::withSessionToken(token, [&]() -> rt::Result<void> {
        auto read = store::firstRow("SELECT qurvo_set_password(?1, ?2, ?3)",
            { Utf8 { proof }, Utf8 { fresh }, Utf8 { upgrade ? "1" : "0" } },
            [&](const store::Row& row) { outcome = row[0]; });
        if (!read)
            return read.error();
        return {};
    });
    if (!done)
        return done.error();
    // The outcome is still empty if the server gave no row, so that case becomes an error here
    // together with any unexpected word. Callers see only cambiada or rechazado.
    if (outcome != "cambiada" && outcome != "rechazado")
        return changes::notAllowed("El servidor no aceptó el cambio de contraseña (" + outcome + ").");
    return outcome;
}

}

LoginAttempt::LoginAttempt(std::string_view user, std::string_view password)
    : m_name(user)
    , m_password(password)
{
}

LoginAttempt::~LoginAttempt()
{
    wipe(m_password);
    wipe(m_salt);
    wipe(m_token);
}

void LoginAttempt::check()
{
    // One attempt is checked once: a second call returns at once and leaves the verdict as it
    // stands.
    if (m_outcome != Outcome::Unchecked)
        return;
    // The name the window gives is the whole name: one that holds a control
    // character is no name anybody has, and is told so.
    if (store::hasControl(m_name)) {
        m_outcome = Outcome::Failed;
        m_error = rt::Error { DolkiError::Invalid, "El nombre de usuario no puede contener caracteres de control." };
        wipe(m_password);
        return;
    }
    // Taken before the salt is asked for, so the store's time and the hash count towards the
    // delay. With a setting of 1000 ms and 300 ms of work, a refusal sleeps for the other 700.
    const auto began = std::chrono::steady_clock::now();
    auto salt = saltFor(m_name);
    if (!salt) {
        m_outcome = Outcome::Failed;
        m_error = unreadable(salt.error());
        wipe(m_password);
        return;
    }
    // Kept beyond this call because changePassword() has to make the same proof again from the
    // same salt.
    m_salt = salt->salt;
    // Every answer costs one hash of the same limits, an unknown name and an
    // empty password included.
    std::string proof = password::proof(m_salt, m_password);
    auto answered = loginWith(m_name, proof);
    if (!answered) {
        m_outcome = Outcome::Failed;
        m_error = unreadable(answered.error());
    } else if (answered->answer.outcome == "aceptado" || answered->answer.outcome == "debe-cambiar") {
        m_outcome = answered->answer.outcome == "aceptado" ? Outcome::Accepted : Outcome::MustChange;
        // Token, group and rights are kept for both outcomes, but they take effect only when
        // finish() finds Accepted.
        m_token = std::move(answered->token);
        m_group = answered->answer.group;
        m_rights = answered->answer.rights;
        // A hash of weaker limits than today's is made again, now that the
        // password is known to be right; the login stands if that fails.
        if (m_outcome == Outcome::Accepted && password::weakerThanToday(proof)) {
            // MustChange is left out of this, since that password is about to be replaced anyway.
            // A failed hash is carried on as the error of `upgraded`, so one test covers both ways
            // to fail.
            auto rehashed = password::hash(m_password);
            auto upgraded = rehashed ? setPassword(m_name, m_token, proof, *rehashed, true)
                                     : rt::Result<std::string>(rehashed.error());
            if (!upgraded || *upgraded != "cambiada")
                rt::trace::write("WARNING", "DOLKI:LOGIN el hash de la contraseña no se pudo renovar");
            if (rehashed)
                wipe(*rehashed);
        }
    } else {
        m_outcome = Outcome::Refused;
        // Whatever the reason, the refusal comes no sooner than the setting
        // says, so that its time tells nothing either.
        std::this_thread::sleep_until(began + std::chrono::milliseconds(salt->delayMs));
    }
    wipe(proof);
    // MustChange keeps the password because changePassword() needs it twice: for the quality rules
    // and to prove the current password.
    if (m_outcome != Outcome::MustChange)
        wipe(m_password);
}

void LoginAttempt::changePassword(std::string_view fresh)
{
    if (m_outcome != Outcome::MustChange)
        return;
    // The error of an earlier try goes first. A try that ends in an error leaves the outcome at
    // MustChange with the old password still held, so another new password can be tried on the
    // same attempt.
    m_error.reset();
    if (auto good = checkQuality(fresh, m_name, m_password); !good) {
        m_error = good.error();
        return;
    }
    auto hashed = password::hash(fresh);
    if (!hashed) {
        m_error = hashed.error();
        return;
    }
    std::string proof = password::proof(m_salt, m_password);
    auto changed = setPassword(m_name, m_token, proof, *hashed, false);
    wipe(proof);
    wipe(*hashed);
    if (!changed) {
        m_error = changed.error();
        return;
    }
    if (*changed != "cambiada") {
        // The current password was right at the login: it is the account
        // that changed since (locked, reset, removed).
        m_outcome = Outcome::Refused;
        wipe(m_password);
        return;
    }
    // Nobody is logged in yet: the caller's next finish() finds Accepted and opens the session.
    m_outcome = Outcome::Accepted;
    wipe(m_password);
}

// May run more than once for one attempt: at MustChange it only reports, and after
// changePassword() it is called again for the final answer.
rt::Result<void> LoginAttempt::finish()
{
    rt::Result<void> result = {};
    switch (m_outcome) {
    case Outcome::Accepted: break;
    case Outcome::MustChange:
        // A new password that was turned down has left its reason in m_error; without one, the
        // person is simply asked to choose.
        result = m_error ? *m_error
                         : rt::Error { DolkiError::MustChange, "Debe elegir una contraseña nueva antes de entrar." };
        break;
    // Each path that sets Failed sets m_error as well, so the optional is read without a test. A
    // new path to Failed must do the same.
    case Outcome::Failed: result = *m_error; break;
    case Outcome::Unchecked:
    case Outcome::Refused: result = rt::Error { DolkiError::Refused, std::string(kRefusal) }; break;
    }
    if (result) {
        const std::string name = rt::fromUtf8(m_name);
        // The session takes name and group in UTF-8, the form the store's queries use, while the
        // WAM variables get them in Windows-1252.
        session::begin({ m_name, m_group, false }, m_token);
        WAM::Usuario.set(name);
        WAM::Grupo.set(rt::fromUtf8(m_group));
        WAM::A_Adi.set(m_rights.a_adi);
        WAM::A_Mod.set(m_rights.a_mod);
        WAM::A_Bor.set(m_rights.a_bor);
        WAM::A_VerOnly.set(m_rights.a_veronly);
    }
    rt::trace::write("CALL",
        "DOLKI:LOGIN user=" + rt::trace::quote(store::printable(rt::fromUtf8(m_name))) + " -> " + (result ? "1" : "0"));
    return result;
}

// Runs every step on the calling thread, which therefore waits for the hash and, when refused, for
// the delay. The attempt is gone on return, so a caller that wants to go on from MustChange to a
// new password needs LoginAttempt itself.
rt::Result<void> LOGIN(std::string_view user, std::string_view password)
{
    LoginAttempt attempt(user, password);
    attempt.check();
    return attempt.finish();
}

void endServerSession()
{
    if (store::onServer() && !session::token().empty()) {
        // Ended on the server, so that the token serves nobody after.
        if (auto ended = store::run("SELECT qurvo_logout()", {}); !ended)
            rt::trace::write("WARNING", "DOLKI:LOGOFF " + ended.error().message);
    }
    // Dropped even when the server could not be told, so a later call finds no token and asks
    // nothing.
    session::dropToken();
}

void LOGOFF()
{
    // Read first, because the trace line at the end still has to name the person after
    // session::forget().
    const auto person = session::current();
    endServerSession();
    session::forget();
    WAM::Usuario.set("");
    WAM::Grupo.set("");
    WAM::A_Adi.set(0);
    WAM::A_Mod.set(0);
    WAM::A_Bor.set(0);
    WAM::A_VerOnly.set(0);
    rt::trace::write(
        "CALL", "DOLKI:LOGOFF user=" + rt::trace::quote(store::printable(rt::fromUtf8(person ? person->name : ""))));
}

rt::Result<void> changeOwnPassword(std::string_view current, std::string_view fresh)
{
    const auto person = session::current();
    if (!person || person->restricted)
        return changes::notAllowed("Nadie ha iniciado sesión: no hay contraseña que cambiar.");
    // A new password that breaks the rules is turned away before any hashing, and before a wrong
    // current one could be counted as a failure.
    RT_TRY(checkQuality(fresh, person->name, current));
    const auto began = std::chrono::steady_clock::now();
    auto salt = saltFor(person->name);
    if (!salt)
        return salt.error();
    std::string proof = password::proof(salt->salt, current);
    auto hashed = password::hash(fresh);
    if (!hashed) {
        wipe(proof);
        return hashed.error();
    }
    auto changed = setPassword(person->name, session::token(), proof, *hashed, false);
    wipe(proof);
    wipe(*hashed);
    if (!changed)
        return changed.error();
    // Only a wrong current password waits out the delay, measured from before the salt was asked
    // for; a successful change returns at once.
    if (*changed != "cambiada") {
        std::this_thread::sleep_until(began + std::chrono::milliseconds(salt->delayMs));
        return rt::Error { DolkiError::Refused, "La contraseña actual no es correcta." };
    }
    return {};
}

}
