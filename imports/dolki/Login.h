#pragma once

// LOGIN: who the user is. The password is checked against the salted hash
// in DOLKI's users table (libsodium crypto_pwhash_str_verify); only on
// success are WAM:Usuario, WAM:Grupo and the four action rights set from
// DOLKI's tables. A name with a control character is refused as such. The
// trace shows the user and the outcome, never the password:
//
//     1 CALL DOLKI:LOGIN user="admin" -> 1
//
// LoginAttempt is LOGIN in three steps, for a window that must stay
// responsive while the password is checked (tens of milliseconds and tens
// of megabytes, on purpose) and the database answers: made on the asking
// thread, which asks the database nothing; check() on any other thread,
// once, which reads the user's account and checks the hash; finish() back
// on the asking thread once check() has returned (the caller orders the
// two, by joining the checking thread), which sets the user as LOGIN does,
// writes LOGIN's trace line and gives LOGIN's answer. An attempt never
// finished logs nobody in.

#include "DolkiAdmin.h"

#include <optional>
#include <string>
#include <string_view>

namespace dolki {

// `user` and `password` are UTF-8, as typed in the login window. The error
// is DolkiError::Refused ("Usuario o contraseña incorrectos.", the same for
// an unknown user and a wrong password), DolkiError::Invalid, or a database
// error saying why the user could not be checked.
DOLKI_API rt::Result<void> LOGIN(std::string_view user, std::string_view password);

class DOLKI_API LoginAttempt {
public:
    LoginAttempt(std::string_view user, std::string_view password);
    // The copy of the password is wiped.
    ~LoginAttempt();
    LoginAttempt(const LoginAttempt&) = delete;
    LoginAttempt& operator=(const LoginAttempt&) = delete;

    void check();
    rt::Result<void> finish();

private:
    rt::Result<void> answer() const;

    struct Account {
        std::string group;
        Rights rights;
        std::string hash;
    };

    std::string m_name; // Windows-1252
    std::string m_password;
    std::optional<rt::Error> m_unread; // the account could not be read, or the name is refused
    std::optional<Account> m_account;
    bool m_emptyPassword;
    bool m_checked = false;
    bool m_matches = false;
};

}
