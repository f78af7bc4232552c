/*
 * Judges whether a password file may be used and looks up one user's password in it. The two
 * functions share no state: passwordFromFile() does not repeat the check, so a caller has to ask
 * passwordFileProblem() first.
 */
#include "PasswordFile.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace host {

QString passwordFileProblem(const QString& file)
{
    struct stat st { };
    const QByteArray path = QFile::encodeName(file);
    // stat() follows symbolic links, so the type and mode judged below are those of the target.
    if (::stat(path.constData(), &st) != 0)
        return "cannot read the password file " + file + ": " + QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return "the password file " + file + " is not a plain file";
    const unsigned mode = st.st_mode & 07777;
    // Any permission bit for group or others refuses the file: 0640 & 077 is 040, and the message
    // shows "0640".
    if (mode & 077) {
        return QString("the password file %1 has mode %2, open to others: a file of passwords must be "
                       "readable by its owner only (chmod 600 %1)")
            .arg(file)
            .arg(mode, 4, 8, QChar('0'));
    }
    return {};
}

std::string passwordFromFile(const QString& file, const QString& user)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray wanted = user.toUtf8();
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const qsizetype space = line.indexOf(' ');
        // The first matching line wins, and the password is everything after the first space,
        // later spaces included.
        if (space > 0 && line.left(space) == wanted) {
            std::string password = line.mid(space + 1).toStdString();
            line.fill('\0');
            return password;
        }
        line.fill('\0');
    }
    return {};
}

}
