/*
 * Checks how the argument list of talvo-viewer becomes a command: the mode picked by --info,
 * --screenshot or --thumbnail (a window when none is given), the values those modes take, and the
 * error text for each refused form. It also checks where the host's folders come from, given an
 * environment lookup. The private temporary folder is made under a base folder with owner-only
 * permissions and removed with its contents when the object goes. On construction it clears
 * earlier runs' folders whose lock is free and whose recorded process has ended, and leaves every
 * other folder.
 */
#include "host/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/cli/HostFolders.h"

namespace talvo::host {
namespace {

// An empty list is a window with no bundle; in the thumbnail case below, the bundle comes before
// the options and is still taken.
TEST(CommandLineTest, FormsAndTheirValues) {
    std::string error;
    // One error string serves every call, so a failed ASSERT can stream the message of the last
    // parse.
    auto parse = [&error](std::vector<std::string> arguments) { return ParseCommandLine(arguments, error); };

    auto window = parse({});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->mode, HostMode::Window);
    EXPECT_EQ(window->bundle, "");

    auto info = parse({"--info", "b"});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode, HostMode::Info);
    EXPECT_EQ(info->bundle, "b");

    auto shot = parse({"--screenshot", "o.png", "--size", "640x360", "--timeout", "2.5", "b"});
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->mode, HostMode::Screenshot);
    EXPECT_EQ(shot->output, "o.png");
    EXPECT_EQ(shot->width, 640);
    EXPECT_EQ(shot->height, 360);
    EXPECT_EQ(shot->timeoutSeconds, 2.5);
    EXPECT_EQ(shot->bundle, "b");
    // Without --timeout a picture waits 60 seconds, and the parse succeeds with no bundle given.
    EXPECT_EQ(parse({"--screenshot", "o.png", "--size", "1x1"})->timeoutSeconds, 60.0);

    // --position is split at its comma into the step (3) and the action (1).
    auto thumb = parse({"b", "--thumbnail", "t.png", "--position", "3,1", "--size", "64x36"});
    ASSERT_TRUE(thumb) << error;
    EXPECT_EQ(thumb->mode, HostMode::Thumbnail);
    EXPECT_EQ(thumb->step, 3);
    EXPECT_EQ(thumb->action, 1);
}

TEST(CommandLineTest, TheSessionAndProcessOptionsOfOtherProcessesAreTaken) {
    std::string error;
    auto command = ParseCommandLine({"--portable-talvo-sessionid=abc", "b"}, error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->sessionId, "abc");
    EXPECT_EQ(command->bundle, "b");
    EXPECT_FALSE(command->browserProcess);
    // Whatever the separator, one character is dropped; nothing after it leaves the session new.
    EXPECT_EQ(ParseCommandLine({"--portable-talvo-sessionid xyz"}, error)->sessionId, "xyz");
    EXPECT_EQ(ParseCommandLine({"--portable-talvo-sessionid="}, error)->sessionId, "");
    EXPECT_EQ(ParseCommandLine({}, error)->sessionId, "");
    // The process-type option, here with the value renderer, marks the command as a browser
    // process.
    EXPECT_TRUE(ParseCommandLine({"--portable-talvo-process-type-cef=renderer"}, error)->browserProcess);
    EXPECT_EQ(ReadCommandLineOption({"a", "x--portable-talvo-sessionid=1", "--portable-talvo-sessionid=2"},
                                    kSessionIdOption),
              "x--portable-talvo-sessionid=1");
}

TEST(CommandLineTest, MistakesAreRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Each case gives arguments that must be refused and a fragment the error must contain.
    // Matching is by substring, so the full message may say more. An empty value counts as
    // missing; zero, negative, half-given and oversized sizes, negative or NaN timeouts, a
    // position without --thumbnail or without its comma, two modes, two bundles and unknown
    // options are all refused.
    for (const Case& c : std::vector<Case>{
             {{"--screenshot", "o.png", "b"}, "--size is required"},
             {{"--screenshot"}, "--screenshot needs a value"},
             {{"--screenshot", "", "--size", "2x2"}, "--screenshot needs a value"},
             {{"--screenshot", "o.png", "--size", "0x10"}, "--size takes"},
             {{"--screenshot", "o.png", "--size", "10x"}, "--size takes"},
             {{"--screenshot", "o.png", "--size", "-5x10"}, "--size takes"},
             {{"--screenshot", "o.png", "--size", "99999x10"}, "--size takes"},
             {{"--screenshot", "o.png", "--size", "10x10", "--timeout", "-1"}, "--timeout takes"},
             {{"--screenshot", "o.png", "--size", "10x10", "--timeout", "nan"}, "--timeout takes"},
             {{"--screenshot", "o.png", "--size", "10x10", "--position", "1,0"}, "--position goes with --thumbnail"},
             {{"--thumbnail", "t.png", "--size", "10x10"}, "--position is required"},
             {{"--thumbnail", "t.png", "--size", "10x10", "--position", "1"}, "--position takes"},
             {{"--thumbnail", "t.png", "--size", "10x10", "--position", "-1,0"}, "--position takes"},
             {{"--info", "--screenshot", "o.png"}, "only one of"},
             {{"--size", "10x10"}, "--size goes with --screenshot or --thumbnail"},
             {{"a", "b"}, "only one bundle"},
             {{"--fullscreen"}, "unknown option --fullscreen"},
         }) {
        std::string error;
        // The fragment goes out as the failure message, so a case that parses names itself.
        EXPECT_FALSE(ParseCommandLine(c.arguments, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A side of 16384 pixels is taken and one more is refused, for the width and the height alike.
TEST(CommandLineTest, TheSizeBoundHoldsOnEachSide) {
    struct Case {
        const char* size;
        bool taken;
    };
    // The bound is inclusive: 16384 on one side or on both is taken, and 16385 on either side is
    // refused.
    for (const Case& c : {Case{"16384x1", true}, Case{"1x16384", true}, Case{"16384x16384", true},
                          Case{"16385x1", false}, Case{"1x16385", false}}) {
        std::string error;
        const auto command = ParseCommandLine({"--screenshot", "o.png", "--size", c.size}, error);
        EXPECT_EQ(command.has_value(), c.taken) << c.size << ": " << error;
        if (!c.taken) {
            // A refusal names the range it wanted.
            EXPECT_NE(error.find("each from 1 to 16384"), std::string::npos) << error;
        }
    }
}

// Data and documents share one folder, the XDG data home plus talvo-viewer. Application and
// resources are both the given program folder, and the temporary folder is passed through as
// given.
TEST(HostFoldersTest, XdgBaseFoldersWithTheProgramsOwnFolderAndAbsoluteValuesOnly) {
    std::map<std::string, std::string> environment{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/xdg/data/"},
                                                   {"XDG_CACHE_HOME", "relative/cache"}};
    // Names the map lacks read as empty strings, which stand for unset variables.
    const EnvironmentLookup lookup = [&environment](const char* name) { return environment[name]; };
    const FoundationInitParams folders = GetHostFolders(lookup, "/opt/talvo", "/tmp/talvo-viewer-abc");
    EXPECT_EQ(folders.application_folder, "/opt/talvo");
    EXPECT_EQ(folders.resources_folder, "/opt/talvo");
    // The trailing slash of /xdg/data/ is not doubled in the result.
    EXPECT_EQ(folders.data_folder, "/xdg/data/talvo-viewer");
    EXPECT_EQ(folders.documents_folder, "/xdg/data/talvo-viewer");
    // A relative XDG value is ignored; the viewer keeps its folder "talvo-viewer" in the cache root.
    EXPECT_EQ(folders.cache_folder, "/home/u/.cache");
    EXPECT_EQ(folders.temp_folder, "/tmp/talvo-viewer-abc");

    environment.erase("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, the data folder falls back to HOME/.local/share.
    EXPECT_EQ(GetHostFolders(lookup, "/p", "/t").data_folder, "/home/u/.local/share/talvo-viewer");
}

TEST(HostFoldersTest, PrivateTemporaryFolderIsTheUsersAloneAndGoesWithEverythingInIt) {
    test::TempFolder base;
    std::string made;
    {
        // Only TMPDIR is answered, so the folder must be made inside base.
        const PrivateTempFolder temporary([&base](const char* name) {
            return std::string(name) == "TMPDIR" ? base.Path() : std::string();
        });
        made = temporary.GetPath();
        // rfind at position 0 is a prefix check: the path must begin with base/talvo-viewer-.
        ASSERT_EQ(made.rfind(base.Path() + "/talvo-viewer-", 0), 0u) << made;
        // Exactly owner_all, that is 0700, with no group or other bits.
        EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
        // Nested content shows that the removal at scope end is recursive.
        std::filesystem::create_directories(made + "/inner");
        std::ofstream(made + "/inner/file") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(HostFoldersTest, FoldersOfEndedRunsGoAndNoOtherFolder) {
    test::TempFolder base;
    const std::string gone = "2147483646";  // no process has this id
    // Name, lock file content (none: no lock file), and whether this test holds its lock.
    struct Folder {
        const char* name;
        const char* lockText;
        bool locked;
        // stale is what the test expects: true means the clean-up removes the folder.
        bool stale;
    };
    // This test's own pid, so a lock recording it belongs to a live process.
    const std::string self = std::to_string(::getpid());
    // Only the first folder has a free lock, an ended pid, the talvo-viewer- prefix and a
    // six-character suffix; each of the others breaks one of these and is kept.
    const Folder folders[] = {
        {"talvo-viewer-a1B2c3", gone.c_str(), false, true},   // a killed run
        {"talvo-viewer-Locked", gone.c_str(), true, false},   // a live run holds its lock
        {"talvo-viewer-Starts", "", false, false},            // a run that has not written its id yet
        {"talvo-viewer-Living", self.c_str(), false, false},  // its process is running
        {"talvo-viewer-NoLock", nullptr, false, false},       // not made by a run that locks
        {"talvo-viewer-toolong", gone.c_str(), false, false},
        {"other-a1B2c3", gone.c_str(), false, false},
    };
    std::vector<int> held;
    for (const Folder& f : folders) {
        std::filesystem::create_directories(base.File(f.name) + "/inner");
        // A null lockText leaves the folder with no lock file at all.
        if (f.lockText == nullptr) continue;
        const std::string lock = base.File(f.name) + "/" + kTempFolderLockName;
        std::ofstream(lock) << f.lockText;
        if (f.locked) {
            // The descriptor stays open in held until the end, so the exclusive flock is still
            // taken when the clean-up looks.
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
    }
    // A link named like a stale folder, to a stale-looking folder elsewhere: neither is touched.
    test::TempFolder elsewhere;
    std::filesystem::create_directories(elsewhere.File("victim"));
    std::ofstream(elsewhere.File("victim") + "/" + kTempFolderLockName) << gone;
    // The link is named like a stale folder and points at a folder that would itself look stale.
    std::filesystem::create_directory_symlink(elsewhere.File("victim"), base.File("talvo-viewer-Linked"));

    std::string made;
    {
        // Here the base comes from XDG_RUNTIME_DIR, and constructing the folder clears that base
        // before the checks below run.
        const PrivateTempFolder temporary([&base](const char* name) {
            return std::string(name) == "XDG_RUNTIME_DIR" ? base.Path() : std::string();
        });
        made = temporary.GetPath();
        for (const Folder& f : folders) EXPECT_EQ(std::filesystem::exists(base.File(f.name)), !f.stale) << f.name;
        // The link's target keeps its lock file, so the clean-up did not follow the link.
        EXPECT_TRUE(std::filesystem::exists(elsewhere.File("victim") + "/" + kTempFolderLockName));
        EXPECT_TRUE(std::filesystem::is_symlink(base.File("talvo-viewer-Linked")));
        // The new folder's own lock is held: a second run's clean-up leaves it.
        RemoveStaleTempFolders(base.Path());
        EXPECT_TRUE(std::filesystem::exists(made + "/" + kTempFolderLockName));
    }
    // The new folder goes at scope end; the held locks are released only after that.
    EXPECT_FALSE(std::filesystem::exists(made));
    for (const int fd : held) ::close(fd);
}

}  // namespace
}  // namespace talvo::host
