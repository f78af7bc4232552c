#include "TreeLayers.h"

#include <array>

namespace layers {

namespace {

// The launcher's folders import the modules and the platform below them,
// but no display: the host chooses that.
const std::array<Layer, 19> kLayers = { {
    // The scripted-session driver stands on the frame; the frame, which
    // qurvo-host is, never reaches it.
    { "host-script", "host/script", { "host" }, true },
    { "host", "host", { "protocol", "dolki", "siblings", "qtdisplay" }, true },
    // The administrator's tool applies the security module's rules, with
    // no Qt and no window.
    { "admin", "admin", { "dolki" } },
    { "entry", "launcher", { "treewindow" } },
    { "treewindow", "launcher/treewindow", { "menu", "module" } },
    { "menu", "launcher/menu", { "protocol", "dolki", "siblings" } },
    { "module", "launcher/module", { "protocol", "dolki", "siblings" } },
    { "protocol", "launcher/protocol", {} },
    { "dolki", "imports/dolki", { "raxo" } },
    { "siblings", "imports/siblings", { "raxo" } },
    { "raxo", "imports/raxo", { "classlib" } },
    { "classlib", "platform/classlib", { "runtime" } },
    { "qtdisplay", "platform/qtdisplay", { "runtime" }, true },
    { "runtime", "platform/runtime", {} },
    { "tests", "tests", { "host-script", "host", "entry", "test-support" }, true },
    // What the protocol is to the host frame, the test support is to the
    // suites: the one part of tests/ that others stand on.
    { "test-support", "tests/support", { "runtime" } },
    // The benchmarks start the tests' private database server.
    { "bench", "bench", { "host", "entry", "test-support" }, true },
    // Fuzz targets, like the suites, stand on what they link.
    { "fuzz", "fuzz", { "host-script", "host", "entry" }, true },
    // The sanitizers' default settings, linked into every sanitized program.
    { "sanitizers", "sanitizers", {} },
} };

// No include runs against the layers today; an exception would be listed
// here with the reason it is one.
constexpr std::array<Allowance, 0> kAllowances = {};

}

std::span<const Layer> treeLayers() { return kLayers; }

std::span<const Allowance> treeAllowances() { return kAllowances; }

}
