// talvo-viewer against what the disk holds and does: a document that is no regular file or far too
// large, a picture's name that cannot be written, a full disk, slow storage. Each is refused with
// one line before any work, or said in one line when met, and the time-out holds throughout.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

struct RunResult {
    int exitCode = -1;
    double seconds = 0.0;
    std::string output;  // standard output and standard error
};

// The program with `arguments`, the data and cache folders in `folder`, after `prefix` (an
// environment or a wrapping command); killed after `killAfter` seconds (exit code 137 then).
RunResult RunFor(const test::TempFolder& folder, const std::string& arguments, int killAfter,
           const std::string& prefix = std::string()) {
    const std::string log = folder.File("out.txt");
    std::filesystem::remove(log);
    const std::string command = "cd \"" + folder.Path() + "\" && XDG_DATA_HOME=\"" + folder.File("data") +
                                "\" XDG_CACHE_HOME=\"" + folder.File("cache") + "\" " + prefix + " timeout -s KILL " +
                                std::to_string(killAfter) + " \"" TALVO_VIEWER_PROGRAM "\" " + arguments + " >\"" +
                                log + "\" 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    RunResult run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadText(log);
    return run;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool MountNamespacesWork() { return std::system("unshare -rm true >/dev/null 2>&1") == 0; }

// The rest of the command runs with `folder` a 256 KB file system filled to its last block.
std::string OnAFullDisk(const std::string& folder) {
    return "unshare -rm sh -c 'mount -t tmpfs -o size=256k tmpfs \"$0\" && { cat /dev/zero >\"$0/fill\" 2>/dev/null; "
           "exec \"$@\"; }' " + Quoted(folder) + " env";
}

// A talvo.xml that is no regular file was opened before anything else: a pipe held every kind of
// run in its open, a device was read for ever. Each is refused by its status, at once.
TEST(StorageProgramTest, ADocumentThatIsNoRegularFileIsRefusedWithoutOpeningIt) {
    struct Case {
        std::string name;
        std::string make;  // shell command run in the bundle
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a pipe", "mkfifo talvo.xml", "is not a regular file"},
        {"a device", "ln -s /dev/zero talvo.xml", "is not a regular file"},
        {"a folder", "mkdir talvo.xml", "is a folder"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string bundle = folder.File("bundle");
        std::filesystem::create_directories(bundle);
        ASSERT_EQ(std::system(("cd " + Quoted(bundle) + " && " + c.make).c_str()), 0) << c.name;
        for (const std::string& arguments :
             {"--info " + Quoted(bundle), "--screenshot shot.png --size 64x36 --timeout 5 " + Quoted(bundle),
              "--thumbnail t.png --position 0,0 --size 64x36 " + Quoted(bundle), Quoted(bundle)}) {
            const RunResult run = RunFor(folder, arguments, 30, "SDL_VIDEODRIVER=offscreen");
            EXPECT_EQ(run.exitCode, 1) << c.name << ": " << arguments << "\n" << run.output;
            EXPECT_LT(run.seconds, 10.0) << c.name << ": " << arguments;
            EXPECT_EQ(run.output.rfind("talvo-viewer: " + bundle + "/talvo.xml " + c.says, 0), 0u)
                << c.name << ": " << arguments << "\n" << run.output;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        }
        EXPECT_FALSE(std::filesystem::exists(folder.File("shot.png")));
    }
}

// Pictures read the document whole before the reader refused it for its size (a gigabyte: half a
// minute and two gigabytes of memory); every kind of run looks at the size first.
TEST(StorageProgramTest, AFarTooLargeDocumentIsRefusedBeforeItIsRead) {
    test::TempFolder folder;
    const std::string bundle = folder.File("bundle");
    std::filesystem::create_directories(bundle);
    folder.WriteFile("bundle/talvo.json", "{}");
    std::filesystem::resize_file(folder.WriteFile("bundle/talvo.xml", "<talvo>"), int64_t{1} << 30);  // sparse
    for (const std::string& arguments : {"--screenshot shot.png --size 64x36 " + Quoted(bundle),
                                         "--thumbnail t.png --position 0,0 --size 64x36 " + Quoted(bundle),
                                         "--info " + Quoted(bundle)}) {
        const MeasuredRun run = RunViewerProgramMeasured(folder, arguments, "measured.txt");
        const std::string output = ReadText(folder.File("measured.txt"));
        std::filesystem::remove(folder.File("measured.txt"));
        EXPECT_EQ(run.exitCode, 1) << arguments << "\n" << output;
        EXPECT_NE(output.find("talvo.xml is too large (1073741824 bytes"), std::string::npos) << arguments << "\n" << output;
        EXPECT_LT(run.peakKb, 256 * 1024) << arguments;
        EXPECT_LT(run.seconds, 10.0) << arguments;
    }
}

// A picture's name that cannot be written is refused before any work, with one line naming the
// folder and what to do; no folder is made for it and nothing is left in its place.
TEST(StorageProgramTest, APictureThatCannotBeWrittenIsRefusedBeforeAnyWork) {
    test::TempFolder folder;
    folder.WriteFile("plain-file", "x");
    std::filesystem::create_directories(folder.File("a-folder"));
    ASSERT_EQ(::mkfifo(folder.File("a-pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string output;
        std::string line;  // the start of the line on standard error
    };
    const std::vector<Case> cases = {
        {"no/such/dir/o.png", "there is no folder " + folder.File("no/such/dir") + " to write " + folder.File("no/such/dir/o.png")},
        {"plain-file/o.png", folder.File("plain-file") + " is not a folder, so " + folder.File("plain-file/o.png")},
        {"plain-file/deeper/o.png", "the name " + folder.File("plain-file/deeper/o.png") + " leads through a file"},
        {"a-folder", folder.File("a-folder") + " is a folder; give the name of a file"},
        {"a-pipe.png", folder.File("a-pipe.png") + " is not a regular file"},
    };
    for (const Case& c : cases) {
        for (const std::string mode : {"--screenshot", "--thumbnail"}) {
            const std::string position = std::string(mode) == "--thumbnail" ? " --position 0,0" : "";
            const RunResult run = RunFor(folder, std::string(mode) + " " + c.output + position + " --size 64x36 " + Quoted(kSample), 60);
            EXPECT_EQ(run.exitCode, 1) << c.output << "\n" << run.output;
            EXPECT_EQ(run.output.rfind("talvo-viewer: " + c.line, 0), 0u) << c.output << "\n" << run.output;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "work was done:\n" << run.output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("no")));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.File("a-pipe.png")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("a-folder")));
}

// A folder on a read-only disk, and a full disk met while writing: the line says which and what to do.
TEST(StorageProgramTest, AReadOnlyOrFullDiskIsSaidInTheLine) {
    if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace to make a small file system in";
    test::TempFolder folder;
    const std::string disk = folder.File("disk");
    std::filesystem::create_directories(disk);
    const std::string shot = disk + "/shot.png";

    const std::string readOnly = "unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs \"$0\" && exec \"$@\"' " + Quoted(disk) + " env";
    const RunResult refused = RunFor(folder, "--screenshot " + Quoted(shot) + " --size 64x36 " + Quoted(kSample), 60, readOnly);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_EQ(refused.output.rfind("talvo-viewer: no permission to write in " + disk + " (Read-only file system)", 0), 0u)
        << refused.output;

    const RunResult full = RunFor(folder, "--screenshot " + Quoted(shot) + " --size 640x360 " + Quoted(kSample), 110, OnAFullDisk(disk));
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_NE(full.output.find("talvo-viewer: the screenshot " + shot + " was not written: the disk holding " + disk +
                               " is full; free some space"),
              std::string::npos)
        << full.output;
}

// Every read of the bundle delayed, as on a network share: the time-out holds for the whole run.
TEST(StorageProgramTest, TheTimeOutHoldsOnSlowStorage) {
    test::TempFolder folder;
    const std::string bundle = folder.File("bundle");
    std::filesystem::copy(kSample, bundle, std::filesystem::copy_options::recursive);
    const std::string slow = "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=" +
                             Quoted(TALVO_SLOW_READS_LIBRARY) + " TALVO_SLOW_READS_UNDER=" + Quoted(bundle) +
                             " TALVO_SLOW_READS_MS=500";
    // The presentation info and the document alone take the whole second.
    const RunResult run = RunFor(folder, "--screenshot shot.png --size 320x180 --timeout 1 " + Quoted(bundle), 110, slow);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("talvo-viewer: the screenshot was not written: 1 s time-out reached"), std::string::npos)
        << run.output;
    // The deadline, a moment for the loop to give up, and the few seconds a run may take to end.
    EXPECT_LT(run.seconds, 1.0 + 2.0 + 5.0 + 1.0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.File("shot.png")));
}

// A window with one of the user's folders on a full disk: the pages' sandbox finds no room in the
// runtime folder (the presentation's sound stays silent), or where the user stood cannot be kept
// in the data folder, whose log is on that disk too. Either is said.
TEST(StorageProgramTest, AWindowSaysWhatAFullDiskKeepsItFromDoing) {
    if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace to make a small file system in";
    test::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "Xvfb did not start";
    struct Case {
        std::string fullFolder;
        std::string environment;
        std::string said;  // in the log, or for the data folder on standard error
    };
    for (const Case& c : {Case{"runtime", "XDG_RUNTIME_DIR", "takes no file"},
                          Case{"data", "XDG_DATA_HOME", "where you stood was not kept"}}) {
        test::TempFolder folder;
        const std::string bundle = folder.File("bundle");
        std::filesystem::copy(kSample, bundle, std::filesystem::copy_options::recursive);
        const std::string full = folder.File(c.fullFolder);
        std::filesystem::create_directories(full);
        // Closed by the session (SIGTERM) once it has shown the presentation for a while.
        const std::string prefix = OnAFullDisk(full) + " " + c.environment + "=" + Quoted(full) +
                                   " timeout --preserve-status -s TERM 12";
        const RunResult run = RunFor(folder, Quoted(bundle), 90, prefix);
        const std::string said = c.fullFolder == "data" ? run.output : folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
        EXPECT_NE(said.find(c.said), std::string::npos) << c.fullFolder << "\n" << run.output << said;
    }
}

}  // namespace
}  // namespace talvo::host
