#pragma once

// One connection to the application's database, on whichever store holds it
// (Database.h opens it): the statements and transactions of SchemaStore, and
// whether it can still serve. A connection belongs to one thread at a time.

#include "SchemaStore.h"

#include <map>
#include <set>
#include <string>

namespace database {

class StoreConnection : public SchemaStore {
public:
    // False once it cannot serve any more: the server went away or the link
    // to it broke, or the file at the path is no longer the one it has open
    // (removed, or replaced). Such a connection is dropped, and the next
    // request opens a new one, checked as any other.
    virtual bool current() const = 0;

    // A short text that changes whenever the store's mark, its format, its
    // applied migrations or its tables change: what tells whether the
    // examination of the store made once per process (Database.h) still
    // holds. An error when it cannot be read (the store is not marked).
    virtual rt::Result<std::string> stamp() = 0;
    // Whether stamp() is read without a round trip to a server, so that it
    // is cheap enough to check at every open of a kept connection.
    virtual bool stampIsLocal() const = 0;

    // What its user checked once on this connection (a data file's table is
    // there), which holds for as long as the connection does.
    bool checked(const std::string& what) const { return m_checked.contains(what); }
    void noteChecked(std::string what) { m_checked.insert(std::move(what)); }

    // A value of this connection's session that the store's own code reads
    // (on a server, a setting that current_setting(name) gives; a file has
    // none, and the call does nothing). Sent again only when it changes.
    rt::Result<void> keep(const std::string& name, const std::string& value)
    {
        auto kept = m_kept.find(name);
        if (kept != m_kept.end() && kept->second == value)
            return {};
        m_kept.erase(name);
        if (auto sent = send(name, value); !sent)
            return sent;
        m_kept.emplace(name, value);
        return {};
    }

protected:
    virtual rt::Result<void> send(const std::string& name, const std::string& value) = 0;

private:
    std::set<std::string> m_checked;
    std::map<std::string, std::string> m_kept;
};

}
