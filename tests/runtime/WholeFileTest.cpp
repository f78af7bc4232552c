// The reader every file of the system goes through: a regular file is read
// whole up to its limit; anything else is refused, said what it is, and
// never waited on.

#include "support/HostileFile.h"
#include "support/TempFolder.h"

#include "runtime/WholeFile.h"

#include <gtest/gtest.h>

namespace {

using Kind = rt::FileFault::Kind;

TEST(WholeFile, ARegularFileIsReadUpToItsLimitAndNoFurther)
{
    TempFolder folder;
    const std::string path = folder / "text";
    writeBytes(path, std::string(100, 'x'));
    std::string text = "kept";
    unsigned mode = 0;
    EXPECT_FALSE(rt::readWholeFile(path, 100, text, &mode)) << "exactly at the limit";
    EXPECT_EQ(text, std::string(100, 'x'));
    EXPECT_TRUE(S_ISREG(mode));

    text = "kept";
    const auto over = rt::readWholeFile(path, 99, text);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->kind, Kind::TooLarge);
    EXPECT_EQ(over->limit, 99u);
    EXPECT_EQ(text, "kept") << "a refused file leaves the text as it was";

    // A file whose size says nothing (as /proc's do) is still cut at the limit.
    const auto proc = rt::readWholeFile("/proc/self/maps", 10, text);
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->kind, Kind::TooLarge);
}

TEST(WholeFile, WhatIsNoRegularFileIsRefusedSayingWhatItIs)
{
    TempFolder folder;
    struct Case {
        Hostile kind;
        Kind fault;
        unsigned type;
    };
    const Case cases[] = {
        { Hostile::NamedPipe, Kind::NotAFile, S_IFIFO },
        { Hostile::LinkToDevZero, Kind::NotAFile, S_IFCHR },
        { Hostile::Oversized, Kind::TooLarge, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.kind));
        HostileFile planted(c.kind, folder / "planted", 4096);
        ASSERT_TRUE(planted.planted());
        std::string text;
        const auto fault = rt::readWholeFile(planted.path(), 4096, text);
        EXPECT_FALSE(planted.rescued()) << "the reader waited on the pipe";
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->kind, c.fault);
        EXPECT_EQ(fault->type, c.type);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(planted.untouched());
        std::filesystem::remove(planted.path());
    }

    std::string text;
    const auto folderFault = rt::readWholeFile(folder.path().string(), 4096, text);
    ASSERT_TRUE(folderFault);
    EXPECT_EQ(folderFault->kind, Kind::NotAFile);
    EXPECT_EQ(rt::fileTypeText(folderFault->type), "a folder");
    const auto missing = rt::readWholeFile(folder / "nothing", 4096, text);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, Kind::Missing);
    EXPECT_EQ(missing->error, ENOENT);
    // Regular, yet unreadable from its first byte: the system's refusal is kept.
    const auto unreadable = rt::readWholeFile("/proc/self/mem", 4096, text);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->kind, Kind::Failed);
    EXPECT_EQ(unreadable->error, EIO);
}

}
