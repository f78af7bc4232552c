/*
 * Checks a password file before use and looks up one user's password in it. Both functions read
 * the whole file through readSecret(), up to kPasswordFileLimit, and each holds its own copy of
 * the text.
 */
#include "PasswordFile.h"

#include "FileProblem.h"

#include <QFile>

#include <algorithm>
#include <string_view>

#include <sys/stat.h>

namespace host {

namespace {

// The file's text, wiped when it goes: it holds passwords.
struct Secret {
    std::string text;
    ~Secret() { std::fill(text.begin(), text.end(), '\0'); }
};

std::optional<rt::FileFault> readSecret(const QString& file, Secret& secret, unsigned* mode = nullptr)
{
    return rt::readWholeFile(QFile::encodeName(file).toStdString(), kPasswordFileLimit, secret.text, mode);
}

}

QString passwordFileProblem(const QString& file)
{
    // Read whole, as the log-in will read it: a file that cannot be is said
    // so now, not taken later for one without the user's line.
    Secret secret;
    unsigned mode = 0;
    if (const auto fault = readSecret(file, secret, &mode)) {
        if (fault->kind == rt::FileFault::Kind::NotAFile)
            return "the password file " + file + " is not a plain file (" + fileProblem(*fault) + ")";
        return "cannot read the password file " + file + ": " + fileProblem(*fault);
    }
    // Keeps the permission bits and drops the file type: 0100644 becomes 0644, and 0644 & 077 is
    // 044, so the file is refused. 0600 gives 0 and passes.
    const unsigned permissions = mode & 07777;
    if (permissions & 077) {
        return QString("the password file %1 has mode %2, open to others: a file of passwords must be "
                       "readable by its owner only (chmod 600 %1)")
            .arg(file)
            .arg(permissions, 4, 8, QChar('0'));
    }
    return {};
}

// Each line is a name, one space and the password; the first line for `user` wins. An empty result
// stands for an unreadable file, a missing user or an empty password alike.
std::string passwordFromFile(const QString& file, const QString& user)
{
    Secret secret;
    if (readSecret(file, secret))
        return {};
    const std::string wanted = user.toStdString();
    std::string_view rest = secret.text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is still read, and leaves `rest` empty to end the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::size_t space = line.find(' ');
        // Only the first space separates: "ana uno dos" gives ana the password "uno dos".
        if (space != std::string_view::npos && space > 0 && line.substr(0, space) == wanted)
            return std::string(line.substr(space + 1));
    }
    return {};
}

}
