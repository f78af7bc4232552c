#pragma once

// LOGIN: who the user is. The password is checked against the salted hash
// in DOLKI's users table (libsodium crypto_pwhash_str_verify); only on
// success are WAM:Usuario, WAM:Grupo and the four action rights set from
// DOLKI's tables. A name with a control character is refused as such. The
// trace shows the user and the outcome, never the password:
//
//     1 CALL DOLKI:LOGIN user="admin" -> 1

#include "DolkiAdmin.h"

#include <string_view>

namespace dolki {

// `user` and `password` are UTF-8, as typed in the login window. The error
// is DolkiError::Refused ("Usuario o contraseña incorrectos.", the same for
// an unknown user and a wrong password), DolkiError::Invalid, or a database
// error saying why the user could not be checked.
DOLKI_API rt::Result<void> LOGIN(std::string_view user, std::string_view password);

}
