#pragma once

// LOGIN: who the user is. The password is checked against the salted hash
// in DOLKI's users table (libsodium crypto_pwhash_str_verify); only on
// success are WAM:Usuario, WAM:Grupo and the four action rights set from
// DOLKI's tables. The trace shows the user and the outcome, never the
// password:
//
//     1 CALL DOLKI:LOGIN user="admin" -> 1

#include "DolkiAdmin.h"

#include <string>
#include <string_view>

namespace dolki {

struct LoginResult {
    bool ok = false;
    std::string message; // for the user, UTF-8; empty on success
};

// `user` and `password` are UTF-8, as typed in the login window.
DOLKI_API LoginResult LOGIN(std::string_view user, std::string_view password);

}
