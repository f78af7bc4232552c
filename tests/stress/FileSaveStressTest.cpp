// Files that several frames of one user write: two (and three) processes
// saving into one catalogue of translations, or into one settings file, at
// once and many times each, lose none of each other's saves.

#include "ChildProcess.h"

#include "support/TempFolder.h"
#include "support/Waiting.h"

#include "classlib/INIClass.h"
#include "classlib/PoFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Given to each saver as its COUNT and used again as the number of saves to look for, so the two
// sides agree.
constexpr long kSavesEach = 150;

// Starts `writers` savers of `kind` at once and waits for each to report
// every save.
void saveAtOnce(const std::string& kind, const TempFolder& folder, int writers)
{
    // Every saver is started before the output of the first is read, so that their saves overlap.
    std::vector<std::unique_ptr<stresstest::ChildProcess>> children;
    for (int w = 1; w <= writers; ++w) {
        children.push_back(std::make_unique<stresstest::ChildProcess>(std::vector<std::string> {
            STRESS_FILE_SAVER, kind, folder.path().string(), std::to_string(w), std::to_string(kSavesEach) }));
        ASSERT_TRUE(children.back()->started());
    }
    for (int w = 1; w <= writers; ++w) {
        auto& child = *children[w - 1];
        long reported = 0;
        // A saver numbers its saves from 0, so the count of lines read so far is also the number
        // the next line must carry.
        while (auto line = child.readLine(rttest::kPatience)) {
            EXPECT_EQ(*line, std::to_string(reported)) << kind << " writer " << w;
            ++reported;
        }
        const int status = child.wait();
        // An exit code means something only after a normal exit, so WIFEXITED is asked before
        // WEXITSTATUS.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kind << " writer " << w << ", status " << status;
        EXPECT_EQ(reported, kSavesEach) << kind << " writer " << w;
    }
}

TEST(FileSaveStress, ProcessesSavingTranslationsAtOnceLoseNone)
{
    for (const int writers : { 2, 3 }) {
        SCOPED_TRACE(std::to_string(writers) + " writers");
        // A new folder for each round: the keys of writers 1 and 2 are the same in both, so a
        // leftover from the first could hide a loss in the second.
        TempFolder folder;
        saveAtOnce("catalogue", folder, writers);
        const rt::Result<Catalogue> saved = readPoFile(folder / "user/en.po");
        ASSERT_TRUE(saved) << saved.error().message;
        // Two writers make 300 entries, three make 450.
        EXPECT_EQ(saved->size(), static_cast<std::size_t>(writers * kSavesEach));
        for (int w = 1; w <= writers; ++w) {
            for (long i = 0; i < kSavesEach; ++i) {
                // Text and translation are put together as the saver does it: writer 2's save 7 is
                // "W2-7", translated "T7".
                const std::string text = "W" + std::to_string(w) + "-" + std::to_string(i);
                ASSERT_EQ(saved->translate("", text), "T" + std::to_string(i)) << "lost: " << text;
            }
        }
    }
}

TEST(FileSaveStress, ProcessesSavingSettingsAtOnceLoseNone)
{
    for (const int writers : { 2, 3 }) {
        SCOPED_TRACE(std::to_string(writers) + " writers");
        TempFolder folder;
        saveAtOnce("settings", folder, writers);
        INIClass saved;
        // Read from the file by an object of the test's own, after the savers have ended.
        saved.Init(folder / "settings.ini", 0, 0);
        for (int w = 1; w <= writers; ++w) {
            for (long i = 0; i < kSavesEach; ++i) {
                ASSERT_EQ(saved.TryFetch("w" + std::to_string(w), "e" + std::to_string(i)), "v" + std::to_string(i))
                    << "lost: writer " << w << " entry " << i;
            }
        }
    }
}

}
