// A program that saves control answers into a database, as the security
// definition window (Alt+F12) does, for the database stress tests:
//
//     stress_answer_writer DB APP WRITER FIRST COUNT
//
// saves the answers of controls ?C<WRITER>_<i> for i from FIRST on, COUNT of
// them, for group G<WRITER>, and prints each i once its save has returned.
// Exits 0 when every save succeeded, 1 at the first that did not.

#include "StressAnswers.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DB APP WRITER FIRST COUNT\n", argv[0]);
        return 2;
    }
    raxo::setDatabasePath(argv[1]);
    const std::string app = argv[2];
    const int writer = std::atoi(argv[3]);
    const long first = std::atol(argv[4]);
    const long count = std::atol(argv[5]);
    for (long i = first; i < first + count; ++i) {
        const auto saved = dolki::setControlAnswer(app, stresstest::kProcedure, stresstest::controlName(writer, i),
            stresstest::groupName(writer), stresstest::answerFor(i));
        if (!saved) {
            std::fprintf(stderr, "answer %ld not saved: %s\n", i, saved.error().message.c_str());
            return 1;
        }
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}
