/*
 * Keeps rights, flags and control answers for as long as one object lives, so that repeated
 * questions on a thread need not go back to the store. current() gives the thread's innermost
 * batch. Flags are put in by the caller through keepFlag, while answers() reads the store itself
 * when a key is first asked for.
 */
#include "OpeningBatch.h"

#include "Store.h"

#include "runtime/Cp1252.h"

namespace dolki {

namespace {

thread_local OpeningBatch* t_opening = nullptr;

// Every stored answer of a procedure's controls for one group, each cut or
// padded to the two characters LEERSCC gives.
rt::Result<OpeningBatch::Answers> answersOfControls(
    const std::string& appKey, const std::string& procedureKey, const std::string& groupKey)
{
    OpeningBatch::Answers answers;
    auto rows = store::eachRow("SELECT control, answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2"
                               " AND grp = ?3",
        { store::Utf8 { appKey }, store::Utf8 { procedureKey }, store::Utf8 { groupKey } }, [&](const store::Row& row) {
            // Converted before cutting, so that two characters are two bytes: "S" becomes "S " and
            // "ABC" becomes "AB".
            std::string answer = rt::fromUtf8(row[1]).substr(0, 2);
            answer.resize(2, ' ');
            answers[row[0]] = std::move(answer);
        });
    if (!rows)
        return rows.error();
    return answers;
}

}

OpeningBatch::OpeningBatch(std::string_view user, std::string_view app)
    : m_outer(t_opening)
    , m_rights(user, app)
{
    // m_outer already holds the previous batch, so batches nest. They must end in reverse order,
    // on the thread that made them, or t_opening would point at a dead one.
    t_opening = this;
}

OpeningBatch::~OpeningBatch() { t_opening = m_outer; }

OpeningBatch* OpeningBatch::current() { return t_opening; }

const std::string* OpeningBatch::flag(const std::string& appKey, const std::string& procedureKey) const
{
    auto found = m_flags.find({ appKey, procedureKey });
    return found == m_flags.end() ? nullptr : &found->second;
}

void OpeningBatch::keepFlag(const std::string& appKey, const std::string& procedureKey, std::string flag)
{
    m_flags[{ appKey, procedureKey }] = std::move(flag);
}

const OpeningBatch::Answers* OpeningBatch::answers(
    const std::string& appKey, const std::string& procedureKey, const std::string& groupKey)
{
    Key key { appKey, procedureKey, groupKey };
    auto found = m_answers.find(key);
    if (found == m_answers.end()) {
        auto read = answersOfControls(appKey, procedureKey, groupKey);
        // A failed read is kept as an empty optional and not tried again in this batch. The caller
        // gets nullptr for it, but an empty set when the group simply has no answers.
        std::optional<Answers> kept;
        if (read)
            kept = std::move(*read);
        found = m_answers.emplace(std::move(key), std::move(kept)).first;
    }
    return found->second ? &*found->second : nullptr;
}

}
