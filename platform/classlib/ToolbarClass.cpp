#include "ToolbarClass.h"

ToolbarClass::ToolbarClass() = default;
ToolbarClass::~ToolbarClass() = default;
