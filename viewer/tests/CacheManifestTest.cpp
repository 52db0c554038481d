/*
 * Tests the cache manifest check. Each test points the file system's cache folder at a temporary
 * folder and runs IsCacheUpToDate on the viewer cache folder. It then reads cache_manifest.json
 * back and checks whether a document file placed inside the cache survived. Further tests run the
 * check from several threads at once on an empty cache, and check the build information string and
 * its log line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "foundation/testing/TempFolder.h"
#include "viewer/app/CacheManifest.h"

namespace talvo::viewer {
namespace {

class CacheManifestTest : public ::testing::Test {
protected:
    // Every test gets its own empty cache root. TearDown restores the default parameters so that
    // later code no longer points at the removed temporary folder.
    void SetUp() override {
        FoundationInitParams folders;
        folders.cache_folder = temp.Path();
        FileSystem::Get().Init(folders);
    }
    void TearDown() override { FileSystem::Get().Init(FoundationInitParams{}); }

    // The manifest's recorded version, or -1 when it is not an integer JSON "version".
    int ManifestVersion() const {
        Json::Value root;
        std::string error;
        // Comments are allowed so that a hand-written manifest with a leading // line parses here,
        // just as it must for the check itself.
        if (!serial::ParseJsonStrict(temp.ReadFile("talvo-viewer/cache_manifest.json"), root, error,
                                     serial::JsonComments::Allowed)) {
            return -1;
        }
        return root["version"].isInt() ? root["version"].asInt() : -1;
    }
    // A file placed inside a document's folder; its survival shows whether the check deleted the
    // cache folder.
    bool DocumentFileKept() const { return std::filesystem::exists(temp.File("talvo-viewer/doc1/images/a.png")); }

    test::TempFolder temp;
};

TEST_F(CacheManifestTest, FirstStartWritesTheManifestAndDeletesNothing) {
    log::LogCapture capture;
    IsCacheUpToDate(ViewerCacheFolder(), kCacheVersion);
    // The manifest records 12, the value every test expects kCacheVersion to write.
    EXPECT_EQ(ManifestVersion(), 12);
    EXPECT_FALSE(capture.Contains(log::LogLevel::Info, "outdated"));
    // The logged path shows $CACHE in place of the temporary folder.
    EXPECT_TRUE(capture.Contains(log::LogLevel::Info, "Creating cache manifest file $CACHE/talvo-viewer/cache_manifest.json"));
}

// Whatever the manifest holds, afterwards it records 12; the documents' folders survive only a match.
TEST_F(CacheManifestTest, OnlyAManifestOfThisVersionKeepsTheCache) {
    struct Case {
        const char* manifest;
        bool kept;
        const char* error;  // the ERROR line expected, or null
    };
    // Extra members and a comment are accepted. A string "12" or 12.5 counts as outdated with no
    // error line. A missing version logs a read error. "[12]" is valid JSON but not an object, and
    // is logged as a failed parse.
    const Case cases[] = {
        {R"({"version": 12})", true, nullptr},
        {R"({"built": "yesterday", "version": 12, "extra": [1]})", true, nullptr},
        {"// written by hand\n{\"version\": 12}", true, nullptr},
        {R"({"version": 11})", false, nullptr},
        {R"({"version": "12"})", false, nullptr},
        {R"({"version": 12.5})", false, nullptr},
        {R"({"other": 12})", false, "IsCacheUpToDate: could not read version from manifest file"},
        {"not json", false, "IsCacheUpToDate: failed to parse manifest file"},
        {"[12]", false, "IsCacheUpToDate: failed to parse manifest file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // Both files are written again on each pass, because a mismatch in the previous case
        // deleted them.
        temp.WriteFile("talvo-viewer/cache_manifest.json", c.manifest);
        temp.WriteFile("talvo-viewer/doc1/images/a.png", "pixels");
        log::LogCapture capture;
        IsCacheUpToDate(ViewerCacheFolder(), kCacheVersion);
        EXPECT_EQ(DocumentFileKept(), c.kept);
        EXPECT_EQ(ManifestVersion(), 12);
        const auto errors = capture.Messages(log::LogLevel::Error);
        if (c.error != nullptr) {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        } else {
            // gtest evaluates the streamed message only when the assertion fails, so front() is
            // only called when errors is not empty.
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        EXPECT_EQ(capture.Contains(log::LogLevel::Info, "Cache directory is outdated, deleting it"), !c.kept);
    }
}

// Programs started at once on a fresh cache each check it (threads here, as each process does):
// none may take the cache for outdated because another is still writing its manifest, so nothing
// is logged as failed and what each wrote into the cache after its check is still there.
TEST_F(CacheManifestTest, StartsAtOnceOnAFreshCacheKeepEachOthersFiles) {
    constexpr int kStarts = 8;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round removes the whole viewer folder, so every check starts with no manifest at
        // all.
        std::filesystem::remove_all(temp.File("talvo-viewer"));
        log::LogCapture capture;
        // The latch holds all eight threads until each has arrived, so their checks overlap as
        // much as possible.
        std::latch ready(kStarts);
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.emplace_back([&ready, i] {
                ready.arrive_and_wait();
                IsCacheUpToDate(ViewerCacheFolder(), kCacheVersion);
                Path file = ViewerCacheFolder();
                file.Append("doc" + std::to_string(i) + "/images/a.png");
                (void)FileSystem::Get().WriteFile(file, "pixels", 6);
            });
        }
        // Every thread's file should now exist. A check that wrongly judged the cache outdated
        // would have deleted the files of threads that had already written.
        for (std::thread& start : starts) start.join();
        const auto errors = capture.Messages(log::LogLevel::Error);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(ManifestVersion(), 12);
        for (int i = 0; i < kStarts; ++i) {
            EXPECT_TRUE(std::filesystem::exists(temp.File("talvo-viewer/doc" + std::to_string(i) + "/images/a.png"))) << i;
        }
        // Stops after the first failing round rather than reporting the same failure twenty times.
        if (HasFailure()) break;
    }
}

TEST_F(CacheManifestTest, BuildInfoNamesTheVersionAndTheComponents) {
    const BuildInfo& info = GetBuildInfo();
    EXPECT_EQ(info.version, "1.0.0-build_1");
    // The same address on two calls shows that a single stored instance is returned.
    EXPECT_EQ(&info, &GetBuildInfo()) << "made once";
    // core-<10 digits>;zdom-<8 digits>;viewer-<10 digits>
    EXPECT_EQ(info.components.size(), std::string("core-;zdom-;viewer-").size() + 28) << info.components;
    EXPECT_EQ(info.components.rfind("core-", 0), 0u);
    log::LogCapture capture;
    LogBuildInfo();
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Native Viewer version 1.0.0-build_1 (" + info.components + ")"});
}

}  // namespace
}  // namespace talvo::viewer
