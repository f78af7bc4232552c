#pragma once

// Runs the built qurvo-admin as a separate process, as a person or a script
// would: its arguments, what it is given on standard input, and its exit
// status, standard output and standard error. Each run has a home of the
// test's own (so that the default database lands there) and none of the
// machine's QURVO_DB or QURVO_TRACE.

#include <map>
#include <string>
#include <vector>

namespace admintest {

struct AdminRun {
    int status = -1;
    bool finished = false; // false: it crashed, or was killed after the safety timeout
    std::string out;
    std::string err;

    // For a failed expectation: what the run printed.
    std::string dump() const;
};

// `environment` is set over the test's own; an empty value removes the
// variable.
AdminRun runAdmin(const std::vector<std::string>& arguments, const std::string& input, const std::string& home,
    const std::map<std::string, std::string>& environment = {});

// "unix:" and the login name of the user the tests run as: who the tool
// says acts.
std::string toolActorName();

}
