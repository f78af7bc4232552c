#pragma once

// The roles of a shared server (ServerRoles.cpp). Internal to the module.

#include "classlib/Schema.h"

namespace dolki {

// The migration that gives the desks what they may do on a server.
database::Migration serverRoles();

}
