// The built library itself: loaded with dlopen as a host loads it, its
// exports found by their system names, and nothing else of ours exported.

#include "protocol/FrameProtocol.h"
#include "support/TempFolder.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Resources.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The defined global symbols of the library's dynamic symbol table, read
// from the file as `nm -D --defined-only` reads it.
std::set<std::string> definedDynamicSymbols(const std::string& path)
{
    // A file that cannot be opened leaves this empty; the size check then returns an empty set,
    // and the comparison in the test fails with the missing names.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> out;
    if (file.size() < sizeof(Elf64_Ehdr))
        return out;
    // The bytes are read in place as a 64-bit ELF file of this machine's byte order, so the path
    // must name such a file.
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        // The dynamic table is the one that dlsym searches. The full symbol table, where present,
        // also lists hidden functions and would say nothing about exports.
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the section holding its names; st_name is an
        // offset into that.
        const char* names = file.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        // Entry 0 of an ELF symbol table is reserved and empty.
        for (std::size_t k = 1; k < count; ++k) {
            const auto bind = ELF64_ST_BIND(symbols[k].st_info);
            // Undefined entries are imports from other libraries. Weak ones count as exports,
            // since C++ inline functions and template instances are commonly emitted that way and
            // would otherwise slip through.
            if (symbols[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                out.insert(names + symbols[k].st_name);
        }
    }
    return out;
}

std::vector<std::string> callsOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& line : lines) {
        auto at = line.find(" CALL ");
        // The marker is 6 characters long, so "7 CALL RAXO:KILL" gives "RAXO:KILL". An empty
        // prefix takes each call.
        if (at != std::string::npos && line.compare(at + 6, prefix.size(), prefix) == 0)
            out.push_back(line.substr(at + 6));
    }
    return out;
}

TEST(LibraryEntry, ExportsExactlyTheThreeProcedures)
{
    const std::set<std::string> expected = { "QURVO:INIT", "QURVO:KILL", "QURVO:TREEAPP" };
    // Equality works both ways: a lost export fails, and so does an additional one.
    EXPECT_EQ(definedDynamicSymbols(QURVO_LIBRARY_PATH), expected);
}

TEST(LibraryEntry, LoadInitKillUnloadAsAHostDoes)
{
    // The folder and the variables pointing into it come before dlopen, because the library's
    // start-up code runs during the load.
    TempFolder folder;
    ::setenv("QURVO_DB", (folder / "qurvo.db").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    rt::HeadlessDisplay display;
    rt::setDisplay(&display);
    rt::trace::clearCaptured();
    // Capture has to span both dlopen and dlclose; started later or stopped earlier it would miss
    // the start-up or shutdown calls counted below.
    rt::trace::startCapture();

    // Not known yet, so finding it after the load proves that the library brought it.
    ASSERT_EQ(rt::findWindow(qurvo::kTreeResource, qurvo::kTreeStructure), nullptr);
    // RTLD_NOW resolves all references here, so a missing one fails the load and not a later call.
    // RTLD_LOCAL keeps the exports out of the global scope, which leaves the handle as the way to
    // them.
    void* library = ::dlopen(QURVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // The library carries the tree window's declaration while it is loaded.
    EXPECT_NE(rt::findWindow(qurvo::kTreeResource, qurvo::kTreeStructure), nullptr);
    using InitFn = void (*)(void*, void*);
    using KillFn = void (*)();
    // A colon cannot stand in a C++ identifier, so the exports are looked up by text and cast to
    // the right signature by hand.
    auto init = reinterpret_cast<InitFn>(::dlsym(library, "QURVO:INIT"));
    auto kill = reinterpret_cast<KillFn>(::dlsym(library, "QURVO:KILL"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(kill, nullptr);
    auto treeApp = reinterpret_cast<rt::Procedure0>(::dlsym(library, "QURVO:TREEAPP"));
    ASSERT_NE(treeApp, nullptr);
    // The module's own functions stay hidden.
    EXPECT_EQ(::dlsym(library, "_ZN5qurvo4InitEP10ErrorClassP8INIClass"), nullptr);
    EXPECT_EQ(::dlsym(library, "_ZN5qurvo11StartupHookEv"), nullptr);

    // Both null, which the journal must show as "errors=null ini=null" for each module.
    init(nullptr, nullptr);
    // With nobody logged in the tree window refuses at once, and its thread ends.
    const long tree = rt::START("QURVO:TREEAPP", treeApp, 25000);
    // The thread runs code of the library, so it must have ended before dlclose takes that code
    // away.
    ASSERT_TRUE(rt::waitForThread(tree, std::chrono::seconds(30)));
    kill();
    ::dlclose(library);
    rt::trace::stopCapture();
    // The unload has to withdraw the declaration, or the registry would keep pointing into memory
    // that is gone.
    EXPECT_EQ(rt::findWindow(qurvo::kTreeResource, qurvo::kTreeStructure), nullptr);

    const auto lines = rt::trace::captured();
    // Start-up ran on load, shutdown on unload.
    EXPECT_EQ(callsOf(lines, "INIClass.Init file=\"qurvO.INI\"").size(), 1u);
    EXPECT_EQ(callsOf(lines, "INIClass.Kill").size(), 1u);
    EXPECT_EQ(callsOf(lines, "QURVO:INIT").size(), 1u);
    EXPECT_EQ(callsOf(lines, "QURVO:KILL").size(), 1u);
    // Compared as a whole line with the thread's number in front, so the same call on another
    // thread would not count.
    const std::string treeCall = std::to_string(tree) + " CALL QURVO:TREEAPP";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), treeCall), 1) << treeCall;
    EXPECT_EQ(callsOf(lines, "DOLKI:O_VERIFI user=\"\" app=").size(), 1u);
    EXPECT_EQ(callsOf(lines, "FileManager.SetErrors").size(), 351u);
    // Modules are shut down in the order they were started, not in reverse: one list serves for
    // both.
    const std::vector<std::string> order = { "RAXO", "LONAW", "GAVIX", "NOPSY", "WIFTA", "YOD", "KESUF", "BENI",
        "HEVUT" };
    std::vector<std::string> inits;
    std::vector<std::string> kills;
    for (const auto& module : order) {
        inits.push_back(module + ":INIT errors=null ini=null");
        kills.push_back(module + ":KILL");
    }
    // In the order the journal holds them.
    std::vector<std::string> seenInits;
    std::vector<std::string> seenKills;
    // Walks the journal and not the list, so the order seen is the real one. A swapped, repeated
    // or missing call makes the comparison fail; calls of other modules are passed over.
    for (const auto& call : callsOf(lines, "")) {
        for (const auto& module : order) {
            if (call.starts_with(module + ":INIT"))
                seenInits.push_back(call);
            if (call.starts_with(module + ":KILL"))
                seenKills.push_back(call);
        }
    }
    EXPECT_EQ(seenInits, inits);
    EXPECT_EQ(seenKills, kills);
    // The display is a local object, so the runtime must let go of it before it is destroyed.
    rt::setDisplay(nullptr);
}

}
