// The include checker on small planted trees: each case plants one file in
// a clean tree of three layers and two peers, and looks for what the
// checker says of it.

#include "IncludeGraph.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// top (may use Qt) over mid over base; left and right are peers over base.
const std::array<layers::Layer, 5> kLayers = { {
    { "top", "top", { "mid", "left" }, true },
    { "mid", "stack/mid", { "base" } },
    { "left", "stack/left", { "base" } },
    { "right", "stack/right", { "base" } },
    { "base", "stack/base", {} },
} };

struct Planted {
    // Also becomes part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* file; // relative to the root
    const char* text; // its contents
    int line;         // where the violation is, 0: none expected
    const char* why;  // a part of the reason
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

// top names only mid and left, yet may include base, because layers are followed through: top to
// mid to base. ClimbingPath is refused although mid may use base, so there the way of writing the
// path is at fault and not the layer. The indented row has spaces on both sides of the hash sign,
// as the preprocessor allows.
const Planted kCases[] = {
    { "CleanTree", "stack/mid/Fine.cpp", "#include \"Mid.h\"\n#include \"base/Base.h\"\n#include <vector>\n", 0, "" },
    { "ThroughTwoLayers", "top/Fine.cpp", "#include \"base/Base.h\"\n", 0, "" },
    { "UpwardInclude", "stack/base/Up.cpp", "#include <string>\n\n#include \"mid/Mid.h\"\n", 3,
        "is in the mid layer; base stands on nothing" },
    { "SidewaysInclude", "stack/left/Side.cpp", "#include \"right/Right.h\"\n", 1,
        "is in the right layer; left stands on base" },
    { "QtBelowTheTop", "stack/mid/Widget.cpp", "#include <QWidget>\n", 1, "Qt is not for the mid layer" },
    { "QtAtTheTop", "top/Widget.cpp", "#include <QWidget>\n#include <QtTest>\n", 0, "" },
    { "ClimbingPath", "stack/mid/Climb.cpp", "#include \"../base/Base.h\"\n", 1, "does not climb" },
    { "UnpublishedName", "stack/mid/Where.cpp", "#include \"nowhere/X.h\"\n", 1,
        "no target publishes headers as \"nowhere/\"" },
    { "MissingHeader", "stack/mid/Gone.cpp", "#include \"base/Gone.h\"\n", 1, "no such file in stack/base" },
    { "BareNameOfAnotherFolder", "stack/mid/Bare.cpp", "#include \"Base.h\"\n", 1, "no such file beside the includer" },
    { "FileInNoLayer", "stray/Stray.cpp", "", 0, "in no layer's folder" },
    { "IndentedDirective", "stack/base/Indented.h", "#if 1\n  #  include \"mid/Mid.h\"\n#endif\n", 2,
        "is in the mid layer" },
};

class IncludeChecker : public ::testing::TestWithParam<Planted> {
protected:
    void plant(const std::string& file, const std::string& text)
    {
        // The folder has to exist before the file can be written; "stray", for one, is not part of
        // the clean tree.
        fs::create_directories(fs::path(m_root / file).parent_path());
        writeBytes(m_root / file, text);
    }

    // Runs before each test in a new folder, so a file planted by one case is not there for the
    // next.
    void SetUp() override
    {
        plant("top/Top.cpp", "#include \"mid/Mid.h\"\n#include \"left/Left.h\"\n");
        plant("stack/mid/Mid.h", "#pragma once\n#include \"base/Base.h\"\n");
        plant("stack/left/Left.h", "#include \"base/Base.h\"\n");
        plant("stack/right/Right.h", "#include \"base/Base.h\"\n");
        plant("stack/base/Base.h", "#pragma once\n#include <cstdint>\n");
        // A build folder is not read, whatever it holds.
        plant("build/Generated.cpp", "#include \"top/Top.h\"\n");
    }

    // Maps the first part of an include to the folder it is published from: "base/Base.h" is
    // looked for as stack/base/Base.h. top has no entry, so its headers cannot be included by name
    // from elsewhere.
    layers::Tree tree() const
    {
        return { m_root.path(),
            { { "mid", "stack/mid" }, { "left", "stack/left" }, { "right", "stack/right" },
                { "base", "stack/base" } } };
    }

    TempFolder m_root;
};

TEST_P(IncludeChecker, SaysWhatRunsAgainstTheLayersAndWhere)
{
    const Planted c = GetParam();
    // Checked before planting, so that whatever is found afterwards comes from the planted file.
    ASSERT_TRUE(layers::check(tree(), kLayers).empty()) << "the planted tree starts clean";
    plant(c.file, c.text);
    const auto found = layers::check(tree(), kLayers);
    // Wrapped in a string_view to look at the text; the bare pointer is not null even for an empty
    // reason.
    if (std::string_view(c.why).empty()) {
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(found.empty()) << layers::describe(found.front());
        return;
    }
    // One bad include must give one finding. The assertion also guards the indexing below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, c.file);
    EXPECT_EQ(found[0].line, c.line);
    EXPECT_NE(found[0].why.find(c.why), std::string::npos) << layers::describe(found[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IncludeChecker, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

// Uses the same fixture without a parameter, so this test and the next must not call GetParam.
TEST_F(IncludeChecker, AnAllowanceLetsThatOneIncludeStayAndNoOther)
{
    plant("stack/base/Up.cpp", "#include \"mid/Mid.h\"\n#include \"left/Left.h\"\n");
    const std::array<layers::Allowance, 1> allowed = { { { "stack/base/Up.cpp", "mid/Mid.h" } } };
    const auto found = layers::check(tree(), kLayers, allowed);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].include, "left/Left.h");
    EXPECT_EQ(layers::describe(found[0]),
        "stack/base/Up.cpp:2: left/Left.h: stack/left/Left.h is in the left layer; base stands on nothing");
}

TEST_F(IncludeChecker, ReadsThePublishedNamesFromABuildsIncludeRoots)
{
    // Imitates a build's include root: a folder for each target, and in it a link whose name is
    // the published one and whose destination is the source folder.
    TempFolder build;
    fs::create_directories(build.path() / "include/base_target");
    fs::create_directories(build.path() / "include/mid_target");
    fs::create_symlink(m_root.path() / "stack/base", build.path() / "include/base_target/base");
    fs::create_symlink(m_root.path() / "stack/mid", build.path() / "include/mid_target/mid");
    // The name comes from the link and the folder from where it leads, written relative to the
    // root. The target folders' own names do not appear, and left and right are absent because
    // they have no link.
    const auto names = layers::publishedHeaderNames(build.path() / "include", m_root.path());
    const std::map<std::string, std::string> expected = { { "base", "stack/base" }, { "mid", "stack/mid" } };
    EXPECT_EQ(names, expected);
}

}
