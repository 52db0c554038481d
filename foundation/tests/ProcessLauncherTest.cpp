/*
 * Checks SpawnDetached. A name containing a space and a semicolon reaches touch as one argument,
 * so no file named "a" appears, and a missing program gives ENOENT.
 */
#include "foundation/host/ProcessLauncher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace talvo {
namespace {

TEST(ProcessLauncher, PassesEachArgumentWholeWithoutAShell) {
    char folder[] = "/tmp/talvo-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string name = std::string(folder) + "/a b;c";
    ASSERT_EQ(SpawnDetached("touch", {name}), 0);
    // Polls up to 500 times at 10 ms, since the detached child finishes at an unknown time.
    for (int i = 0; i < 500 && access(name.c_str(), F_OK) != 0; ++i) usleep(10000);
    EXPECT_EQ(access(name.c_str(), F_OK), 0);
    EXPECT_NE(access((std::string(folder) + "/a").c_str(), F_OK), 0);
    unlink(name.c_str());
    rmdir(folder);

    EXPECT_EQ(SpawnDetached("talvo-no-such-program", {}), ENOENT);
}

}  // namespace
}  // namespace talvo
