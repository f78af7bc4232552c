#pragma once

// The layers of this tree, top-down: the host frame; the launcher (its
// entry over the tree window, which stands on the menu and the module
// frame, all on the launcher's protocol with the frame); the modules the
// launcher imports (DOLKI and the siblings over RAXO); the platform (the
// class library and the Qt display over the runtime). Tests, fuzz targets
// and benchmarks stand on everything they link; nothing stands on them.

#include "IncludeGraph.h"

#include <span>

namespace layers {

std::span<const Layer> treeLayers();

// Includes that still run against the layers, each until its code moves.
std::span<const Allowance> treeAllowances();

}
