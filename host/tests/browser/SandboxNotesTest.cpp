// The notes WebKit's sandbox keeps per web process in the user's runtime folder.

#include "host/webkit/SandboxNotes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo::host {
namespace {

// The id of a process that has ended (and been reaped).
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A run that crashed leaves its web processes' notes; the next run removes them, and only them.
TEST(SandboxNotesTest, NotesOfEndedProcessesAreSweptAndOthersKept) {
    test::TempFolder runtime;
    const std::string ended = std::to_string(EndedProcess());
    const std::string live = std::to_string(::getppid());
    for (const std::string& name : {"webkit-" + ended + "-0", "webkit-" + ended + "-1", "webkit-" + live + "-0",
                                    "webkit-" + std::to_string(::getpid()) + "-0", std::string("webkit-notapid-0"), "other-" + ended}) {
        runtime.WriteFile(".flatpak/" + name + "/info", "x");
    }
    // A link named like notes is not followed into what it leads to.
    test::TempFolder elsewhere;
    elsewhere.WriteFile("keep", "x");
    std::filesystem::create_directory_symlink(elsewhere.Path(), runtime.File(".flatpak/webkit-" + ended + "-9"));

    SweepEndedRunsSandboxNotes(runtime.Path());

    for (const std::string& gone : {"webkit-" + ended + "-0", "webkit-" + ended + "-1"}) {
        EXPECT_FALSE(std::filesystem::exists(runtime.File(".flatpak/" + gone))) << gone;
    }
    for (const std::string& kept : {"webkit-" + live + "-0", "webkit-" + std::to_string(::getpid()) + "-0",
                                    std::string("webkit-notapid-0"), "other-" + ended}) {
        EXPECT_TRUE(std::filesystem::exists(runtime.File(".flatpak/" + kept))) << kept;
    }
    EXPECT_TRUE(std::filesystem::exists(elsewhere.File("keep")));
    SweepEndedRunsSandboxNotes(runtime.File("absent"));  // no folder: nothing to do
}

}  // namespace
}  // namespace talvo::host
