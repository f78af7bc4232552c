#include "Secret.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace admin {

namespace {

constexpr std::size_t kLongest = 1024;

// Echo off at a terminal while the password is typed, and back on after.
class QuietTerminal {
public:
    QuietTerminal()
    {
        if (!::isatty(0) || ::tcgetattr(0, &m_saved) != 0)
            return;
        std::fputs("Contraseña: ", stderr);
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_quiet = ::tcsetattr(0, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal()
    {
        if (!m_quiet)
            return;
        ::tcsetattr(0, TCSAFLUSH, &m_saved);
        std::fputs("\n", stderr);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    termios m_saved {};
    bool m_quiet = false;
};

}

void wipe(std::string& secret)
{
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

rt::Result<std::string> readPassword()
{
    QuietTerminal terminal;
    // Read a byte at a time, so that nothing past the first line is taken
    // from the input, and into room made once, so that no copy is left
    // behind by a growing string.
    std::string line;
    line.reserve(kLongest + 1);
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(0, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            wipe(line);
            return rt::Error { kReadFailed,
                std::string("No se pudo leer la contraseña de la entrada estándar: ") + std::strerror(errno) + "." };
        }
        if (got == 0 || c == '\n') {
            ended = got == 1;
            break;
        }
        if (line.size() == kLongest) {
            wipe(line);
            return rt::Error { kReadFailed,
                "La contraseña de la entrada estándar es demasiado larga: como mucho " + std::to_string(kLongest)
                    + " bytes." };
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() && !ended)
        return rt::Error { kReadFailed, "No llegó ninguna contraseña por la entrada estándar." };
    return line;
}

void writePassword(const std::string& password)
{
    std::fflush(stdout);
    std::string line = password + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t put = ::write(1, line.data() + written, line.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        written += static_cast<std::size_t>(put);
    }
    wipe(line);
}

}
