/*
 * Keeps the process's one logged-in person and server token behind a mutex that the functions of
 * Session.h take; current() and token() return copies, so no caller holds a reference into the
 * shared state.
 */
#include "Session.h"

#include <sodium.h>

#include <mutex>

namespace dolki::session {

namespace {

std::mutex g_mutex;
std::optional<Person> g_person;
std::string g_token;

void wipe(std::string& text)
{
    sodium_memzero(text.data(), text.size());
    text.clear();
}

}

void begin(Person person, std::string token)
{
    std::lock_guard lock(g_mutex);
    g_person = std::move(person);
    // Zeroed first, since move assignment may free the old buffer unwiped.
    wipe(g_token);
    g_token = std::move(token);
}

void unrestrict()
{
    std::lock_guard lock(g_mutex);
    if (g_person)
        g_person->restricted = false;
}

void forget()
{
    std::lock_guard lock(g_mutex);
    g_person.reset();
    wipe(g_token);
}

void dropToken()
{
    std::lock_guard lock(g_mutex);
    wipe(g_token);
}

std::optional<Person> current()
{
    std::lock_guard lock(g_mutex);
    return g_person;
}

std::string token()
{
    std::lock_guard lock(g_mutex);
    return g_token;
}

}
