#pragma once

// What the peers of a tree opening ask, over raw SQLite or libpq: the same
// three questions as DOLKI (the user's rights, the tree's flag, the
// controls' answers for the group), with the same texts, and DOLKI's rule
// for the rights (the user's own entry, else the group's). The SQLite
// helpers bind and step a prepared statement.

#include <sqlite3.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace bench {

inline constexpr const char* kRightsQuestion
    = "SELECT r.proc, r.allowed, 1 FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
      " WHERE r.user_name = ?1 AND r.app = ?2 AND u.state = 'activo' AND u.must_change = 0"
      " UNION ALL SELECT g.proc, g.allowed, 0 FROM dolki_group_rights g JOIN dolki_users u ON u.grp = g.grp"
      " WHERE u.name = ?1 AND g.app = ?2 AND u.state = 'activo' AND u.must_change = 0";
inline constexpr const char* kFlagQuestion = "SELECT flag FROM dolki_procedure_flags WHERE app = ?1 AND proc = ?2";
inline constexpr const char* kAnswersQuestion
    = "SELECT control, answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND grp = ?3";

// The procedures allowed: the user's own entries over the group's.
inline std::set<std::string> allowedOf(const std::map<std::string, bool>& own, std::map<std::string, bool> group)
{
    for (const auto& [procedure, yes] : own)
        group[procedure] = yes;
    std::set<std::string> allowed;
    for (const auto& [procedure, yes] : group) {
        if (yes)
            allowed.insert(procedure);
    }
    return allowed;
}

namespace sqlite {

inline std::string text(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? t : "";
}

// Binds `values` in order, hands every row to `read`, and resets.
template <class Read>
void run(sqlite3_stmt* s, std::initializer_list<const char*> values, Read&& read)
{
    int i = 0;
    for (const char* v : values)
        sqlite3_bind_text(s, ++i, v, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW)
        read(s);
    sqlite3_reset(s);
}

}

}
