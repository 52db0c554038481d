/*
 * Tests UnzipJob, which extracts a zip archive into a folder and can delete the archive
 * afterwards. The fixture builds archives with ZipWriter in a temporary folder. Most tests call
 * UnzipJob::Execute directly on the test thread with the fixture's own cancel flag, so no job
 * system is involved. The first test instead runs the job through a started JobSystem and collects
 * its result on the main thread.
 */
#include "foundation/jobs/UnzipJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fs/Zip.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

namespace stdfs = std::filesystem;

class UnzipJobTest : public ::testing::Test {
protected:
    // Names are resolved inside the temporary folder, with no root.
    Path At(const std::string& name) const { return Path(Root::None, dir.File(name)); }
    // Each entry's text is "content of" followed by its own path, so extracted files can be
    // checked against their names.
    void MakeArchive(const std::string& name, const std::vector<std::string>& entries) {
        ZipWriter writer;
        for (const std::string& entry : entries) writer.AddText("content of " + entry, Path(Root::Default, entry));
        ASSERT_TRUE(writer.Write(At(name), ZipCompression::Default));
    }
    bool Unzip(const std::string& zip, bool deleteAfter, bool viaMemory = false) {
        // The arguments, in order, are the archive, the destination folder out, whether to delete
        // afterwards, and whether to extract via memory.
        return UnzipJob::Execute({At(zip), At("out"), deleteAfter, viaMemory}, cancelled);
    }

    test::TempFolder dir;
    std::atomic<bool> cancelled{false};
};

TEST_F(UnzipJobTest, ExtractsOnAWorkerAndReportsOnTheMainThread) {
    MakeArchive("level.zip", {"a.txt", "tiles/b.txt"});
    EngineScheduler main;
    JobSystem jobs;
    IJobSystem* previous = JobSystem::SetInstance(&jobs);
    jobs.Start(&main, {});
    std::vector<bool> results;
    // Uses the level-1 default queue. Deleting afterwards is requested, so the archive must be
    // gone at the end.
    JobHandle handle = jobs.Add<UnzipJob>(jobs.GetDefaultJobQueue(1), {At("level.zip"), At("out"), true, false},
                                          [&](int32_t, bool ok) { results.push_back(ok); });
    EXPECT_TRUE(testing::WaitFor([&] {
        main.Flush();
        return !results.empty();
    }));
    jobs.Stop();
    JobSystem::SetInstance(previous == &jobs ? nullptr : previous);

    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(dir.ReadFile("out/a.txt"), "content of a.txt");
    EXPECT_EQ(dir.ReadFile("out/tiles/b.txt"), "content of tiles/b.txt");
    EXPECT_FALSE(stdfs::exists(dir.File("level.zip")));
}

TEST_F(UnzipJobTest, MissingArchiveWarnsAndDeletesNothing) {
    log::LogCapture capture;
    // Although asked to delete, a missing archive only gives false and one warning with its full
    // path.
    EXPECT_FALSE(Unzip("missing.zip", true));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{"UnzipJob::Execute: zip file: '" + dir.File("missing.zip") +
                                       "' not existing, cannot unzip"});
}

TEST_F(UnzipJobTest, ResultIsTheExtractionsAndTheArchiveGoesWhenAsked) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;  // empty: not a zip archive at all
        bool deleteAfter;
        bool viaMemory;
        bool expected;
    };
    const Case cases[] = {
        {"kept after success", {"a.txt"}, false, false, true},
        {"via memory, deleted", {"a.txt"}, true, true, true},
        {"entry leaving the folder", {"a.txt", "../evil.txt"}, false, false, false},
        {"not an archive, still deleted", {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's output is removed so it cannot satisfy this case's checks.
        stdfs::remove_all(dir.File("out"));
        if (c.entries.empty()) {
            dir.WriteFile("in.zip", "not a zip archive");
        } else {
            MakeArchive("in.zip", c.entries);
        }
        log::LogCapture capture;
        EXPECT_EQ(Unzip("in.zip", c.deleteAfter, c.viaMemory), c.expected);
        // Whether the archive remains depends only on deleteAfter: even a file that is not an
        // archive is deleted when asked.
        EXPECT_EQ(stdfs::exists(dir.File("in.zip")), !c.deleteAfter);
        // For the entry that leaves the folder, a.txt must be absent too, so the archive is
        // refused as a whole.
        EXPECT_EQ(stdfs::exists(dir.File("out/a.txt")), c.expected);
        EXPECT_FALSE(stdfs::exists(dir.File("evil.txt")));
        // No case logs a warning, not even the failing ones.
        EXPECT_TRUE(capture.Messages(log::LogLevel::Warn).empty());
        stdfs::remove(dir.File("in.zip"));
    }
}

}  // namespace
}  // namespace talvo
