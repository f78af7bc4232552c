#pragma once

// What the migration runner (Schema.h) needs of an SQL store: its marking,
// its tables, transactions and statements. Everything that differs from
// one SQL store to another lives behind this interface; the migrations and
// the runner are plain SQL that every store takes.
//
// Statements use ?1, ?2, ... for their values, bound as texts, in order; a
// store whose own placeholders differ translates them. In migration steps
// a few words stand for what each store spells its own way (Schema.cpp):
// {binary} the type of byte strings, {serial} a primary key numbered by the
// store, {schema} the schema the tables live in.

#include "runtime/Result.h"

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace database {

struct StoreMarking {
    enum class Kind {
        Unmarked, // nobody's mark: a new store, or one written before marking
        Ours,     // `format` is the layout of the migrations table
        Foreign,  // another application's mark
    };
    Kind kind = Kind::Unmarked;
    long format = 0;
};

// The rows a query gives, each column as text (UTF-8; a NULL as "").
using Rows = std::vector<std::vector<std::string>>;

struct StoredTable {
    bool view = false;
    std::set<std::string> columns;
};

class SchemaStore {
public:
    virtual ~SchemaStore() = default;

    // Names the store in messages for the user (a file's path), UTF-8.
    virtual const std::string& where() const = 0;

    virtual rt::Result<StoreMarking> marking() = 0;
    // Marks the store as ours with the given format; inside a transaction.
    virtual rt::Result<void> mark(long format) = 0;
    // Every table and view of the store (its own bookkeeping left out).
    virtual rt::Result<std::map<std::string, StoredTable>> tables() = 0;

    // One writer at a time: begin() waits for the others.
    virtual rt::Result<void> begin() = 0;
    virtual rt::Result<void> commit() = 0;
    virtual void rollback() = 0;
    // A reading that sees the store as it was at one moment, whatever other
    // connections commit meanwhile; it writes nothing and waits for no
    // writer. Ended by rollback().
    virtual rt::Result<void> beginReading() = 0;

    virtual rt::Result<void> execute(std::string_view sql, std::span<const std::string> values = {}) = 0;
    virtual rt::Result<Rows> query(std::string_view sql, std::span<const std::string> values = {}) = 0;

    enum class Kind {
        Sqlite,
        Postgres,
    };
    virtual Kind kind() const = 0;
};

}
