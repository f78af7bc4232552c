/*
 * Carries a signal's number from the handler to the event loop as one byte in a pipe, kept at file
 * scope because the handler receives no object. The constructor makes the pipe and its notifier
 * before it installs the handlers, and the destructor restores the default actions.
 */
#include "EndSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

int g_pipe[2] = { -1, -1 };

void onSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

}

EndSignals::EndSignals(QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readSignal);
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(s, &action, nullptr);
}

EndSignals::~EndSignals()
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(s, &action, nullptr);
}

void EndSignals::readSignal()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop drains every waiting byte and ends once the pipe
    // is empty.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit requested(byte);
}

}
