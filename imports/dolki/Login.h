#pragma once

// LOGIN: who the user is. The typed password's hash, made with the user's
// stored salt, must match what is stored (Password.h); the account must be
// active and not locked after failed logins. Every attempt is written to
// the login history, and a refused one is counted: after the setting
// bloqueo_intentos failures within bloqueo_ventana_minutos the name is
// locked for bloqueo_minutos (0: the account stays locked until unlocked
// by hand). A name nobody has is counted and locked the same way.
//
// Every refusal is the same to the person at the desk: the text "Usuario o
// contraseña incorrectos.", one hash of the same cost (a decoy salt for an
// unknown name), and an answer no sooner than rechazo_espera_ms after the
// attempt began, whether the name is unknown, the password wrong or the
// account locked or removed. Only a right password of an active account
// that must be changed first is told so (DolkiError::MustChange); the
// new one (changePassword) then completes the login.
//
// Only on success are WAM:Usuario, WAM:Grupo and the four action rights set
// from DOLKI's tables, and the session begins (Session.h): on a shared
// server, the server's own login made it and holds the failure counts, so
// that failures at every desk add up. A hash made with weaker limits than
// today's is made again at a good login. The trace shows the user and the
// outcome, never the password:
//
//     1 CALL DOLKI:LOGIN user="admin" -> 1
//
// LoginAttempt is LOGIN in steps, for a window that must stay responsive
// while the password is checked (tens of milliseconds and tens of
// megabytes, on purpose): made on the asking thread, which copies the name
// and the password; check() on another thread, once, with every call to the
// store; finish() back on the asking thread once check() has returned (the
// caller orders the two, by joining the checking thread), which sets the
// user as LOGIN does, writes LOGIN's trace line and gives LOGIN's answer.
// An attempt never finished logs nobody in.

#include "DolkiAdmin.h"

#include <optional>
#include <string>
#include <string_view>

namespace dolki {

// `user` and `password` are UTF-8, as typed in the login window. The error
// is DolkiError::Refused ("Usuario o contraseña incorrectos."),
// DolkiError::MustChange, or a database error saying why the user could not
// be checked.
DOLKI_API rt::Result<void> LOGIN(std::string_view user, std::string_view password);

// The session's end: the person logged in is nobody any more (WAM:Usuario,
// WAM:Grupo and the action rights cleared), and on a server its session
// there is ended. The trace says so: "1 CALL DOLKI:LOGOFF user="admin"".
DOLKI_API void LOGOFF();
// The part of LOGOFF that asks the store (on a server, the session there
// ended), for a caller whose own thread must not wait on the store; a
// LOGOFF after it asks the store nothing more.
DOLKI_API void endServerSession();

class DOLKI_API LoginAttempt {
public:
    LoginAttempt(std::string_view user, std::string_view password);
    // The copies of the passwords are wiped.
    ~LoginAttempt();
    LoginAttempt(const LoginAttempt&) = delete;
    LoginAttempt& operator=(const LoginAttempt&) = delete;

    void check();
    rt::Result<void> finish();

    // After finish() said DolkiError::MustChange: the new password (UTF-8),
    // checked by the quality rules and stored, on another thread as check()
    // was; finish() then gives the login's answer.
    void changePassword(std::string_view fresh);

    enum class Outcome {
        Unchecked,
        Accepted,
        MustChange,
        Refused, // the name, the password or the account's state: the person is told no more
        Failed,  // the store could not answer, or the new password was refused
    };
    Outcome outcome() const { return m_outcome; }

    struct Grant;

private:
    std::string m_name; // UTF-8
    std::string m_password;
    std::string m_salt;
    std::string m_token;
    Outcome m_outcome = Outcome::Unchecked;
    std::optional<rt::Error> m_error;
    std::string m_group;
    Rights m_rights;
};

}
