#pragma once

// Qt's application object for a run of the host. Qt is given only the
// program's name, never our command line: on X11 it would take options of
// ours for its own (--title as -title), and Qt is set up through its
// environment instead (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).
//
// A run that opens windows needs a window system. When Qt finds none (no
// DISPLAY, a display that does not answer, a platform that cannot start) it
// would abort the process; instead the program says that no display was
// found and how to run without one, and exits with Exit::NoDisplay.

#include <QCoreApplication>

#include <memory>

namespace host {

enum class Windows { No, Yes };

// `program` is argv[0]; it must outlive the application.
std::unique_ptr<QCoreApplication> startApplication(char* program, Windows windows);

}
