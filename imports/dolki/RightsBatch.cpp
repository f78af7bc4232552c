#include "RightsBatch.h"

#include "Store.h"

#include <map>

namespace dolki {

namespace {

thread_local RightsBatch* t_batch = nullptr;

// The allowed procedures of one user of an application, by the same rule
// as one right's question: the user's own entry, else the group's, for an
// active user who need not change the password.
rt::Result<std::set<std::string>> allowedProcedures(const std::string& userKey, const std::string& appKey)
{
    std::map<std::string, bool> own, group;
    auto rows = store::eachRow(
        "SELECT r.proc, r.allowed, 1 FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
        " WHERE r.user_name = ?1 AND r.app = ?2 AND u.state = 'activo' AND u.must_change = 0"
        " UNION ALL SELECT g.proc, g.allowed, 0 FROM dolki_group_rights g JOIN dolki_users u ON u.grp = g.grp"
        " WHERE u.name = ?1 AND g.app = ?2 AND u.state = 'activo' AND u.must_change = 0",
        { store::Utf8 { userKey }, store::Utf8 { appKey } }, [&](const store::Row& row) {
            (store::integer(row, 2) != 0 ? own : group)[row[0]] = store::integer(row, 1) != 0;
        });
    if (!rows)
        return rows.error();
    std::set<std::string> allowed;
    for (const auto* entries : { &group, &own }) {
        for (const auto& [procedure, yes] : *entries) {
            if (yes)
                allowed.insert(procedure);
            else
                allowed.erase(procedure);
        }
    }
    return allowed;
}

}

RightsBatch::RightsBatch(std::string_view user, std::string_view app)
    : m_outer(t_batch)
{
    t_batch = this;
    if (store::blank(user))
        return;
    auto userKey = store::keyOf(store::Text { user });
    auto appKey = store::keyOf(store::Text { app });
    if (!userKey || !appKey)
        return;
    // Inside a batch of the same user and application (a tree opening's,
    // around its menu's), its reading serves: the tables are not asked again.
    if (m_outer && m_outer->m_read && m_outer->m_user == *userKey && m_outer->m_app == *appKey) {
        m_allowed = m_outer->m_allowed;
    } else {
        auto allowed = allowedProcedures(*userKey, *appKey);
        if (!allowed)
            return;
        m_allowed = std::move(*allowed);
    }
    m_user = std::move(*userKey);
    m_app = std::move(*appKey);
    m_read = true;
}

RightsBatch::~RightsBatch() { t_batch = m_outer; }

RightsBatch::Answer RightsBatch::lookup(
    const std::string& userKey, const std::string& appKey, const std::string& procedureKey)
{
    const RightsBatch* batch = t_batch;
    if (!batch || !batch->m_read || batch->m_user != userKey || batch->m_app != appKey)
        return {};
    return { true, batch->m_allowed.contains(procedureKey) };
}

}
