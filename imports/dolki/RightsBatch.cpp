#include "RightsBatch.h"

#include "Store.h"

#include <cstdint>
#include <cstring>

#include <map>

namespace dolki {

namespace {

thread_local RightsBatch* t_batch = nullptr;

// A fixed-length text without its trailing blanks and NULs, eight bytes at
// a time: a procedure's field is hundreds of bytes long, its name a dozen.
std::string_view unpadded(std::string_view text)
{
    // A byte is a blank or a NUL when it has no bit but 0x20.
    constexpr uint64_t kOtherBits = 0xDFDFDFDFDFDFDFDFull;
    while (text.size() >= 8) {
        uint64_t last8 = 0;
        std::memcpy(&last8, text.data() + text.size() - 8, 8);
        if ((last8 & kOtherBits) != 0)
            break;
        text.remove_suffix(8);
    }
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xDF) == 0)
        text.remove_suffix(1);
    return text;
}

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
        m_allowed = std::make_shared<const std::set<std::string, std::less<>>>(
            std::make_move_iterator(allowed->begin()), std::make_move_iterator(allowed->end()));
    }
    m_user = std::move(*userKey);
    m_app = std::move(*appKey);
    m_userAsGiven = user;
    m_appAsGiven = app;
    m_read = true;
}

RightsBatch::~RightsBatch() { t_batch = m_outer; }

RightsBatch::Answer RightsBatch::lookup(
    const std::string& userKey, const std::string& appKey, const std::string& procedureKey)
{
    const RightsBatch* batch = t_batch;
    if (!batch || !batch->m_read || batch->m_user != userKey || batch->m_app != appKey)
        return {};
    return { true, batch->m_allowed->contains(procedureKey) };
}

RightsBatch::Answer RightsBatch::lookupAsGiven(std::string_view user, std::string_view app, std::string_view procedure)
{
    const RightsBatch* batch = t_batch;
    if (!batch || !batch->m_read || user != batch->m_userAsGiven || app != batch->m_appAsGiven)
        return {};
    // The procedure as the tables key it: its padding dropped, upper-cased;
    // of ASCII, its UTF-8 is itself.
    procedure = unpadded(procedure);
    char key[256];
    if (procedure.size() > sizeof key)
        return {};
    for (std::size_t i = 0; i < procedure.size(); ++i) {
        const auto c = static_cast<unsigned char>(procedure[i]);
        if (c < 0x20 || c >= 0x7F)
            return {};
        key[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return { true, batch->m_allowed->find(std::string_view(key, procedure.size())) != batch->m_allowed->end() };
}

}
