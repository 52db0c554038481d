// talvo-viewer started as a user starts it, with a display to show a window on: what it says and
// leaves behind when the bundle cannot be shown, when there is no display, and when asked for help.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind: its exit code and everything it wrote to standard
// output and to standard error.
struct Ended {
    // Stays -1 when the child did not exit by itself, for example when the alarm set below killed
    // it after 120 s.
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs the program to its end (killed after two minutes) in `working`, with the test's data and cache
// folders and the variables in `unset` removed from its environment.
Ended RunToEnd(const test::TempFolder& folder, const std::vector<std::string>& arguments, const std::string& working,
               const std::vector<const char*>& unset = {}) {
    // Each run overwrites these two files in the test folder, so a later call never sees an
    // earlier run's text.
    const std::string out = folder.File("out.txt");
    const std::string err = folder.File("err.txt");
    // Environment, folder and stream changes happen only in the child, so the test process keeps
    // its own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", folder.File("cache").c_str(), 1);
        // Runs after the XDG variables are set, so the removed names are the only environment the
        // program loses.
        for (const char* name : unset) ::unsetenv(name);
        // Exit codes 126 here and 127 after execv mark a failure of the harness, not of the
        // program, and fail every expected code below.
        if (::chdir(working.c_str()) != 0 || std::freopen(out.c_str(), "w", stdout) == nullptr ||
            std::freopen(err.c_str(), "w", stderr) == nullptr) {
            ::_exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(TALVO_VIEWER_PROGRAM)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        // execv needs the argument list to end with a null pointer; argv[0] is the program's own
        // path.
        argv.push_back(nullptr);
        ::alarm(120);
        ::execv(TALVO_VIEWER_PROGRAM, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WIFEXITED is false for a signal, so a run killed by the alarm reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// One line, from the program, naming `file`.
::testing::AssertionResult OneLineNaming(const std::string& err, const std::string& file) {
    // Passes only if err starts with the program's prefix, its first newline is its last character
    // (one line), and it names `file`. For example, "talvo-viewer: /t/work/plain is a file\n"
    // passes for "/t/work/plain".
    if (err.rfind("talvo-viewer: ", 0) != 0 || err.find('\n') != err.size() - 1 || err.find(file) == std::string::npos) {
        return ::testing::AssertionFailure() << "standard error: \"" << err << "\"";
    }
    return ::testing::AssertionSuccess();
}

TEST(StartTest, ABundleThatCannotBeShownIsToldInOneLineAndNothingIsMade) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::TempFolder folder;
    // The cases: a missing path, a plain file, an empty folder, and a folder whose talvo.xml is
    // cut short.
    folder.WriteFile("work/plain", "not a folder");
    fs::create_directories(folder.File("work/empty"));
    folder.WriteFile("work/malformed/talvo.xml", "<talvo><zObjects><array>");
    folder.WriteFile("work/malformed/talvo.json", "{}");
    struct Case {
        const char* bundle;
        const char* says;
    };
    for (const Case& c : {Case{"no/such/bundle", "no presentation folder"}, Case{"plain", "is a file"},
                          Case{"empty", "holds no talvo.xml"}, Case{"malformed", "talvo.xml is not a presentation"}}) {
        // The bundle is given relative to the work folder, yet the message must name it by its
        // full path.
        const Ended ended = RunToEnd(folder, {c.bundle}, folder.File("work"));
        EXPECT_EQ(ended.code, 1) << c.bundle;
        EXPECT_TRUE(OneLineNaming(ended.err, folder.File(std::string("work/") + c.bundle))) << c.bundle;
        EXPECT_NE(ended.err.find(c.says), std::string::npos) << ended.err;
        // No window, no log, no media registry: the run stopped before anything of its own.
        EXPECT_FALSE(fs::exists(folder.File("data"))) << c.bundle;
        EXPECT_FALSE(fs::exists(folder.File("cache"))) << c.bundle;
    }
    // A failed start makes no folders along a missing bundle's path and adds no mediaAssets folder
    // to a malformed bundle.
    EXPECT_FALSE(fs::exists(folder.File("work/no")));
    EXPECT_FALSE(fs::exists(folder.File("work/malformed/mediaAssets")));
}

// Runs without Xvfb: removing all three variables leaves the program no display to use, and it
// must exit before it makes its data folder.
TEST(StartTest, WithoutADisplayTheProgramSaysSoAndEndsWithTwo) {
    test::TempFolder folder;
    const Ended ended = RunToEnd(folder, {TALVO_SOURCE_DIR "/examples/kesto-sample/contents.portable"}, folder.Path(),
                                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(ended.code, 2);
    EXPECT_TRUE(OneLineNaming(ended.err, "DISPLAY"));
    EXPECT_FALSE(fs::exists(folder.File("data")));
}

TEST(StartTest, HelpAndVersionGoToStandardOutputAndMakeNothing) {
    test::TempFolder folder;
    const std::string work = folder.File("work");
    fs::create_directories(work);
    for (const char* option : {"-h", "--help"}) {
        const Ended ended = RunToEnd(folder, {option}, work);
        EXPECT_EQ(ended.code, 0) << option;
        // rfind from position 0 returning 0 means the text starts with the usage line.
        EXPECT_EQ(ended.out.rfind("usage: talvo-viewer [BUNDLE]\n", 0), 0u) << ended.out;
        for (const char* listed : {"--info", "--screenshot OUT.png", "--thumbnail OUT.png", "--size WxH",
                                   "--position STEP,ACTION", "--timeout SECONDS", "-h, --help", "--version",
                                   "exit codes: 0"}) {
            EXPECT_NE(ended.out.find(listed), std::string::npos) << listed;
        }
        EXPECT_EQ(ended.err, "");
    }
    const Ended version = RunToEnd(folder, {"--version"}, work);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("talvo-viewer ", 0), 0u) << version.out;
    // A mistake is one line on standard error and exit code 2.
    const Ended wrong = RunToEnd(folder, {"-x"}, work);
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(OneLineNaming(wrong.err, "unknown option -x"));
    // An empty work folder shows "-x" was not taken as a bundle path.
    EXPECT_EQ(fs::directory_iterator(work), fs::directory_iterator()) << "no folder named after an option";
    EXPECT_FALSE(fs::exists(folder.File("data")));
}

}  // namespace
}  // namespace talvo::host
