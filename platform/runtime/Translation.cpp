/*
 * Anchors the translation interface's virtual destructor, and with it the class's vtable, in one
 * object file.
 */
#include "Translation.h"

namespace rt {

Translation::~Translation() = default;

}
