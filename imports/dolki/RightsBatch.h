#pragma once

// RightsBatch: while one lives on a thread, O_VERIFI on that thread answers
// for its user and application from one reading of all of that user's
// procedure rights of the application, made when the batch starts, instead
// of one query per procedure. A menu built with the rights filter asks about
// thirteen procedures; on a server that is one round trip instead of
// thirteen. The answers are exactly O_VERIFI's own (a right counts only for
// a user who exists; an unknown procedure is refused), and each call is
// traced as before. Questions for another user or application, and every
// question when the reading failed, are asked of the tables one by one, and
// fail closed as always. A batch holds what the tables said when it began:
// keep it to one tree building, so that a right changed at another desk
// applies at the next one.

#include "DolkiAdmin.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace dolki {

class DOLKI_API RightsBatch {
public:
    // `user` and `app` as O_VERIFI receives them (Windows-1252, padded).
    RightsBatch(std::string_view user, std::string_view app);
    ~RightsBatch();
    RightsBatch(const RightsBatch&) = delete;
    RightsBatch& operator=(const RightsBatch&) = delete;

    // Whether the reading succeeded (else O_VERIFI asks one by one).
    bool read() const { return m_read; }

    struct Answer {
        bool known = false; // false: not this batch's user and application
        bool allowed = false;
    };
    // The answer of the thread's innermost batch, keys as the tables hold them.
    static Answer lookup(const std::string& userKey, const std::string& appKey, const std::string& procedureKey);
    // The same for the texts as O_VERIFI receives them, compared as they
    // are: for the user and application the batch was made with, padding
    // alike, and a procedure of ASCII letters, digits and signs (whose key
    // is itself, upper-cased). Anything else is not known here, and goes
    // the way of lookup().
    static Answer lookupAsGiven(std::string_view user, std::string_view app, std::string_view procedure);

private:
    RightsBatch* m_outer;
    bool m_read = false;
    std::string m_user;
    std::string m_app;
    std::string m_userAsGiven;
    std::string m_appAsGiven;
    // As the tables hold them (UTF-8), shared with the batches inside this one.
    std::shared_ptr<const std::set<std::string, std::less<>>> m_allowed;
};

}
