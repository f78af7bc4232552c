#pragma once

// OpeningBatch: while one lives on a thread, the security questions of one
// window's opening on that thread (a tree window's: its own right, its
// menu's thirteen, its procedure's flag twice, its five controls) cost one
// round trip of each kind:
//   - O_VERIFI answers from one reading of the user's rights of the
//     application, made when the batch starts (RightsBatch, which a menu's
//     own batch inside it shares);
//   - LEERSPR asks the tables once for a procedure and answers the same
//     question again from what they said;
//   - LEERSCC reads, at its first question for a procedure and a group, the
//     answers of every control, and answers the others from that reading.
// The answers and the trace are exactly the questions' own, each asked in
// turn. A reading that fails is kept for nothing: the question is asked of
// the tables as without the batch, fails closed and is reported as always,
// so a failure costs what it did. A batch holds what the tables said when
// it read them: keep it to one opening, so that a change made at another
// desk applies at the next one.

#include "DolkiAdmin.h"
#include "RightsBatch.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace dolki {

class DOLKI_API OpeningBatch {
public:
    // `user` and `app` as O_VERIFI receives them (Windows-1252, padded).
    OpeningBatch(std::string_view user, std::string_view app);
    ~OpeningBatch();
    OpeningBatch(const OpeningBatch&) = delete;
    OpeningBatch& operator=(const OpeningBatch&) = delete;

    // The thread's innermost batch, or null.
    static OpeningBatch* current();

    // A procedure's flag as the tables gave it before, if they did.
    const std::string* flag(const std::string& appKey, const std::string& procedureKey) const;
    void keepFlag(const std::string& appKey, const std::string& procedureKey, std::string flag);

    // The stored answers of a procedure's controls for a group, by control
    // key, read at the first question; null when that reading failed.
    using Answers = std::map<std::string, std::string>;
    const Answers* answers(const std::string& appKey, const std::string& procedureKey, const std::string& groupKey);

private:
    using Key = std::tuple<std::string, std::string, std::string>;

    OpeningBatch* m_outer;
    RightsBatch m_rights;
    std::map<std::pair<std::string, std::string>, std::string> m_flags;
    std::map<Key, std::optional<Answers>> m_answers;
};

}
