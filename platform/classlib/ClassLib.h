#pragma once

// The class library. Its code is linked into the data module, libraxo.so,
// which exports the public classes; every other module uses them from there.

#define CL_API __attribute__((visibility("default")))
