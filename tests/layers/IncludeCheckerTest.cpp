// The include checker on small planted trees: each case plants one file in
// a clean tree whose layers are the link lines below, and looks for what
// the checker says of it.

#include "IncludeGraph.h"
#include "Links.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// top (with Qt) links mid and left; mid and left pass base on, left keeps
// secret to itself; right is a peer of left that nothing links; top/script
// is a layer inside top's folder that top does not link.
constexpr const char* kLinks = R"(target top_app EXECUTABLE
  folder top
  private qurvo::mid qurvo::left Qt6::Widgets
target top_script STATIC_LIBRARY
  folder top/script
  publishes script top/script
  public qurvo::mid
target mid STATIC_LIBRARY
  folder stack/mid
  publishes mid stack/mid
  public qurvo::base
target left SHARED_LIBRARY
  folder stack/left
  publishes left stack/left
  public qurvo::base
  private qurvo::secret
target right SHARED_LIBRARY
  folder stack/right
  publishes right stack/right
  public qurvo::base
target secret INTERFACE_LIBRARY
  publishes secret stack/secret
  interface qurvo::base
target base SHARED_LIBRARY
  folder stack/base
  publishes base stack/base
alias qurvo::mid mid
alias qurvo::left left
alias qurvo::base base
alias qurvo::secret secret
)";

struct Planted {
    const char* name;
    const char* file; // relative to the root
    const char* text; // its contents
    int line;         // where the violation is, 0: none expected
    const char* why;  // a part of the reason
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its output
// instead of the struct's raw bytes.
void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

const Planted kCases[] = {
    { "CleanTree", "stack/mid/Fine.cpp", "#include \"Mid.h\"\n#include \"base/Base.h\"\n#include <vector>\n", 0, "" },
    { "ThroughAPublicLink", "top/Fine.cpp", "#include \"base/Base.h\"\n#include <base/Base.h>\n", 0, "" },
    { "UpwardInclude", "stack/base/Up.cpp", "#include <string>\n\n#include \"mid/Mid.h\"\n", 3,
        "stack/mid/Mid.h is in stack/mid, which no target of stack/base links (base)" },
    { "UpwardIncludeInAngles", "stack/base/Up.cpp", "#include <mid/Mid.h>\n", 1, "is in stack/mid, which no target" },
    { "SidewaysInclude", "stack/left/Side.cpp", "#include \"right/Right.h\"\n", 1,
        "is in stack/right, which no target of stack/left links" },
    { "PrivateLinkIsTheLinkersOwn", "stack/left/Own.cpp", "#include \"secret/Secret.h\"\n", 0, "" },
    { "PrivateLinkIsNotPassedOn", "top/Deep.cpp", "#include \"secret/Secret.h\"\n", 1,
        "is in stack/secret, which no target of top links" },
    { "FolderInsideTheIncludersFolder", "top/Run.cpp", "#include \"script/Run.h\"\n", 1,
        "top/script/Run.h is in top/script, which no target of top links" },
    { "FolderInsideTheIncludersFolderInAngles", "top/Run.cpp", "#include <script/Run.h>\n", 1,
        "top/script/Run.h is in top/script" },
    { "QtBelowTheTop", "stack/mid/Widget.cpp", "#include <QWidget>\n", 1,
        "Qt is not linked by any target of stack/mid" },
    { "QtAtTheTop", "top/Widget.cpp", "#include <QWidget>\n#include <QtTest>\n", 0, "" },
    { "ClimbingPath", "stack/mid/Climb.cpp", "#include \"../base/Base.h\"\n", 1, "does not climb" },
    { "ClimbingPathInAngles", "stack/mid/Climb.cpp", "#include <../base/Base.h>\n", 1, "does not climb" },
    { "UnpublishedName", "stack/mid/Where.cpp", "#include \"nowhere/X.h\"\n", 1,
        "no target publishes headers as \"nowhere/\"" },
    { "HeaderFromOutsideTheTree", "stack/mid/Lib.cpp", "#include <nowhere/X.h>\n", 0, "" },
    { "MissingHeader", "stack/mid/Gone.cpp", "#include \"base/Gone.h\"\n", 1, "no such file in stack/base" },
    { "MissingHeaderInAngles", "stack/mid/Gone.cpp", "#include <base/Gone.h>\n", 1, "no such file in stack/base" },
    { "BareNameOfAnotherFolder", "stack/mid/Bare.cpp", "#include \"Base.h\"\n", 1, "no such file beside the includer" },
    { "FileInNoLayer", "stray/Stray.cpp", "", 0, "in no target's folder" },
    { "FileOfAFolderThisBuildLeavesOut", "extra/Extra.cpp", "#include \"mid/Mid.h\"\n", 0, "" },
    { "IndentedDirective", "stack/base/Indented.h", "#if 1\n  #  include \"mid/Mid.h\"\n#endif\n", 2,
        "is in stack/mid" },
};

// The TEST_F cases below share this fixture for its planted tree. They must not call GetParam(),
// which has a value only in a TEST_P.
class IncludeChecker : public ::testing::TestWithParam<Planted> {
protected:
    // Parent folders are made first, since a case may plant into one that the clean tree lacks,
    // such as "stray" or "extra".
    void plant(const std::string& file, const std::string& text)
    {
        fs::create_directories(fs::path(m_root / file).parent_path());
        writeBytes(m_root / file, text);
    }

    // A fatal failure here keeps GoogleTest from running the test's body, so no case is judged
    // against links that were only half read.
    void SetUp() override
    {
        std::istringstream in(kLinks);
        std::string error;
        m_links = layers::readLinks(in, "links", error);
        ASSERT_EQ(error, "");
        plant("top/Top.cpp", "#include \"mid/Mid.h\"\n#include \"left/Left.h\"\n#include <QWidget>\n");
        plant("top/script/Run.h", "#include \"mid/Mid.h\"\n");
        plant("stack/mid/Mid.h", "#pragma once\n#include \"base/Base.h\"\n");
        // left's private link is in use from the start: Left.h may include secret, while Top.cpp
        // includes Left.h and gains no right to secret by it.
        plant("stack/left/Left.h", "#include \"base/Base.h\"\n#include \"secret/Secret.h\"\n");
        plant("stack/right/Right.h", "#include \"base/Base.h\"\n");
        plant("stack/secret/Secret.h", "#include \"base/Base.h\"\n");
        plant("stack/base/Base.h", "#pragma once\n#include <cstdint>\n");
        // A build folder is not read, whatever it holds.
        plant("build/Generated.cpp", "#include \"top/Top.h\"\n");
    }

    // "extra" is given as a folder this build makes no targets of, so a file in it is passed over;
    // "stray" is not given, so a file there is a violation.
    layers::Tree tree() const { return { m_root.path(), layers::publishedNames(m_links), { "extra" } }; }

    // The tree and the layers are temporaries that last until the call returns. That is long
    // enough, because a Violation owns its strings. Each call builds them again, so a test can
    // check, plant and check once more.
    std::vector<layers::Violation> check(std::span<const layers::Allowance> allowed = {}) const
    {
        return layers::check(tree(), layers::layersOf(m_links), allowed);
    }

    layers::Links m_links;
    TempFolder m_root;
};

TEST_P(IncludeChecker, SaysWhatRunsAgainstTheLinksAndWhere)
{
    const Planted c = GetParam();
    // Checking before planting ties whatever is found later to the planted file. The streamed
    // message is evaluated only on failure, so front() is not called on an empty result.
    ASSERT_TRUE(check().empty()) << "the planted tree starts clean: " << layers::describe(check().front());
    plant(c.file, c.text);
    const auto found = check();
    if (std::string_view(c.why).empty()) {
        EXPECT_TRUE(found.empty()) << layers::describe(found.front());
        return;
    }
    // This has to be an ASSERT, as the lines after it index found[0]. It also catches a planted
    // include that is reported twice.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, c.file);
    EXPECT_EQ(found[0].line, c.line);
    EXPECT_NE(found[0].why.find(c.why), std::string::npos) << layers::describe(found[0]);
}

// The row's name becomes the last part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, IncludeChecker, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(IncludeChecker, AnAllowanceLetsThatOneIncludeStayAndNoOther)
{
    plant("stack/base/Up.cpp", "#include \"mid/Mid.h\"\n#include \"left/Left.h\"\n");
    // The braces are, from the outside in, the std::array, the plain array within it and the one
    // Allowance. Its views point at literals, which outlive the check.
    const std::array<layers::Allowance, 1> allowed = { { { "stack/base/Up.cpp", "mid/Mid.h" } } };
    const auto found = check(allowed);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].include, "left/Left.h");
    // The whole text is compared here, where the table looks only for a part of the reason.
    EXPECT_EQ(layers::describe(found[0]),
        "stack/base/Up.cpp:2: left/Left.h: stack/left/Left.h is in stack/left, which no target of stack/base links "
        "(base)");
}

// top_app links mid and left, and both pass base on, which with top itself makes four folders.
// stack/secret is absent because left keeps it private, and top/script because no target of top
// links it, though it lies inside top's folder.
TEST_F(IncludeChecker, ALayerIsEveryTargetOfItsFolderTogether)
{
    const auto all = layers::layersOf(m_links);
    const auto top = std::find_if(all.begin(), all.end(), [](const auto& l) { return l.folder == "top"; });
    ASSERT_NE(top, all.end());
    EXPECT_EQ(top->targets, std::vector<std::string> { "top_app" });
    EXPECT_EQ(top->reaches, (std::set<std::string> { "top", "stack/mid", "stack/left", "stack/base" }));
    EXPECT_TRUE(top->qt);
}

// `error` is the complete message, compared for equality, with the source's name and the line
// number in front.
struct BadLinks {
    const char* name;
    const char* text;
    const char* error;
};

void PrintTo(const BadLinks& c, std::ostream* out) { *out << c.name; }

class LinksReader : public ::testing::TestWithParam<BadLinks> { };

TEST_P(LinksReader, SaysWhichLineItCannotRead)
{
    std::istringstream in(GetParam().text);
    std::string error;
    (void)layers::readLinks(in, "links.txt", error);
    EXPECT_EQ(error, GetParam().error);
}

// The count in a message leaves out the fact's own name: "headers a top" is three words and is
// reported with 2. "folder" is a known fact, but it takes one word, so "folder top down" is
// refused with the same message.
const BadLinks kBadLinks[] = {
    { "FactBeforeATarget", "  folder top\n", "links.txt:1: a fact before the first target" },
    { "UnknownLine", "target a EXECUTABLE\nlink a b\n", "links.txt:2: \"link a b\" is neither a target nor an alias" },
    { "UnknownFact", "target a EXECUTABLE\n  folder top\n  headers a top\n",
        "links.txt:3: \"headers\" with 2 words is no fact of a target" },
    { "FolderOfTwoWords", "target a EXECUTABLE\n  folder top down\n",
        "links.txt:2: \"folder\" with 2 words is no fact of a target" },
};

INSTANTIATE_TEST_SUITE_P(
    Table, LinksReader, ::testing::ValuesIn(kBadLinks), [](const auto& info) { return std::string(info.param.name); });

}
