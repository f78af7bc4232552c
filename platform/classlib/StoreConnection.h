#pragma once

// One connection to the application's database, on whichever store holds it
// (Database.h opens it): the statements and transactions of SchemaStore, and
// whether it can still serve. A connection belongs to one thread at a time.

#include "SchemaStore.h"

namespace database {

class StoreConnection : public SchemaStore {
public:
    // False once it cannot serve any more: the server went away or the link
    // to it broke, or the file at the path is no longer the one it has open
    // (removed, or replaced). Such a connection is dropped, and the next
    // request opens a new one, checked as any other.
    virtual bool current() const = 0;
};

}
