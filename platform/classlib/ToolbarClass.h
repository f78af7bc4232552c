#pragma once

// A toolbar a window manager can register. This system's windows have no
// toolbar controls, so it only records the window it serves.

#include "ClassLib.h"

class WindowManager;

class CL_API ToolbarClass {
public:
    ToolbarClass();
    virtual ~ToolbarClass();
    void attach(WindowManager* manager) { m_manager = manager; }
    WindowManager* manager() const { return m_manager; }

private:
    WindowManager* m_manager = nullptr;
};
