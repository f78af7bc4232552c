#pragma once

// Images kept as data (ARGB rows) turned into what Qt draws with.
//
// Icons carry one pixmap per whole device-pixel ratio, each enlarged pixel
// by pixel, so that a scaled screen shows the same colours with sharp edges.
// The same image gives the same icon and cursor again (GUI thread only).

#include "runtime/WindowDecl.h"

#include <QCursor>
#include <QIcon>
#include <QImage>

namespace qtdisplay {

QImage toImage(const rt::ImageDecl& image);
QIcon crispIcon(const rt::ImageDecl& image);
QCursor imageCursor(const rt::ImageDecl& image);

}
