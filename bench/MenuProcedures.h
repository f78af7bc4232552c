#pragma once

// The thirteen procedures of the menu table, upper-cased as the menu hands
// them to DOLKI, and the menu built with the rights filter on, for the
// suites that ask their rights.

#include "MenuVariables.h"

#include "menu/BuildTree.h"
#include "menu/MenuTable.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "runtime/Queue.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> procedureNames()
{
    std::vector<std::string> names;
    for (const auto& name : qurvo::kExportNames)
        names.emplace_back(name.view());
    return names;
}

// Adds `user` (group "BEN", a random password) with the right to every
// procedure of the menu in `app`, on the current database: the error's
// text, empty when it is done.
inline std::string addUserWithEveryProcedure(const char* user, const char* app)
{
    std::random_device random;
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    if (auto added = dolki::addUser(user, "BEN", {}, password); !added)
        return added.error().message;
    for (const auto& name : procedureNames()) {
        if (auto granted = dolki::grant(user, app, name, true); !granted)
            return granted.error().message;
    }
    return {};
}

// BuildTree with loc:secProc "1" for `user` of `app`, as often as the
// benchmark asks; every row must come through.
inline void buildTreeWithRights(benchmark::State& state, const char* user, const char* app)
{
    MenuVariables v;
    v.secProc = "1";
    WAM::Usuario.set(user);
    WAM::Aplicacion.set(app);
    for (auto _ : state) {
        rt::FREE(v.QPRC);
        qurvo::BuildTree(v.menu);
    }
    if (rt::RECORDS(v.QPRC) != static_cast<long>(qurvo::MenuTable.size()))
        state.SkipWithError("the rights filter dropped rows it should have kept");
}

}
