#pragma once

// The data module's per-thread state: the request codes, one access object
// per data file and the relation manager of VCO. Every thread gets its copy
// on first use: on a started thread with the handler that was the default
// when RAXO's thread-start hook ran there, destroyed by its thread-end hook;
// on a thread the runtime did not start with the default of that moment,
// destroyed when the thread exits.

#include "classlib/FileManager.h"
#include "classlib/RelationManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class ErrorClass;

namespace raxo {

struct ThreadData {
    ThreadData();
    explicit ThreadData(ErrorClass* errors);

    uint8_t globalRequest = 0;
    uint8_t globalResponse = 0;
    uint8_t vcrRequest = 0;
    // In the order of accessLabels(); declared before the relation manager,
    // which refers to one of them and so must go first.
    std::vector<std::unique_ptr<FileManager>> access;
    RelationManager vco;
};

// The thread hooks: attach the calling thread (its copy comes on first use)
// and destroy its copy.
void constructThreadData();
void destroyThreadData();

// The handler that new threads' access objects start with: the one given to
// RAXO:INIT, until RAXO:KILL.
void setDefaultErrors(ErrorClass* errors);

}
