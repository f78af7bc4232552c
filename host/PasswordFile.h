#pragma once

// The --password-file: lines of "user password" for log-ins without typing.
// It holds secrets, so, as ssh does with a private key, the host refuses one
// that anybody but its owner may read or write.

#include <QString>

#include <string>

namespace host {

// Why `file` cannot be used as a password file, said for the user (naming
// the file, and the mode when that is the reason); empty when it can. The
// file is read whole to know: only a regular file of at most
// kPasswordFileLimit (FileProblem.h) is one.
QString passwordFileProblem(const QString& file);

// The password of `user` in a file of "user password" lines; empty when
// the file or the user is missing. The password never leaves the caller.
std::string passwordFromFile(const QString& file, const QString& user);

}
