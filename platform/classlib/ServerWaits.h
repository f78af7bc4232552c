#pragma once

// How long a desk waits for the PostgreSQL server, and how a wait is given
// up. Every statement's wait has an end:
//
//   - the server cancels a statement that runs longer than `statement`
//     (statement_timeout) or waits longer than `lock` for a lock that
//     another session holds (lock_timeout);
//   - the desk itself stops waiting for an answer answerWait() after it
//     asked, so that a server or a network that says nothing at all (a
//     frozen backend, a machine gone) cannot hold it, and closes that
//     connection; TCP keepalives and tcp_user_timeout tell a dead link from
//     an idle one meanwhile.
//
// A statement that ran out of time fails with DatabaseError::Timeout,
// saying which wait it was. The values are the program's settings; a value
// in the connection string (options='-c statement_timeout=...', or
// tcp_user_timeout=...) wins over them for that connection.
//
// giveUpWaits() ends at once every wait for an answer in progress, on any
// thread: the program calls it as it ends, so that its end never waits on
// the server. A statement begun after it waits as usual.

#include "ClassLib.h"

#include <chrono>

namespace database {

struct ServerWaits {
    std::chrono::milliseconds statement { 15000 };
    std::chrono::milliseconds lock { 5000 };
};

CL_API void setServerWaits(ServerWaits waits);
CL_API ServerWaits serverWaits();

// How long the desk waits for an answer to a statement that the server
// limits to `statement` (0: no limit of the server's, the settings' then
// count): two seconds longer, so that a server that is there answers first.
CL_API std::chrono::milliseconds answerWait(std::chrono::milliseconds statement);

CL_API void giveUpWaits();

// A wait for an answer in progress, which giveUpWaits() ends: while one
// lives, a give-up makes `fd` (an eventfd of the waiter's) readable.
class WaitInProgress {
public:
    explicit WaitInProgress(int fd);
    ~WaitInProgress();
    WaitInProgress(const WaitInProgress&) = delete;
    WaitInProgress& operator=(const WaitInProgress&) = delete;

private:
    int m_fd;
    bool m_givenUp = false;
    friend void giveUpWaits();
};

}
