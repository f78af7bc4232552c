/*
 * Defines the queue base's virtual destructor out of line, anchoring its vtable here.
 */
#include "Queue.h"

namespace rt {

QueueBase::~QueueBase() = default;

}
