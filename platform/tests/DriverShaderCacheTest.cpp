/*
 * Checks how the driver's shader cache folder is found from the environment. Also checks how
 * PrepareDriverShaderCache chooses between leaving the cache to the user, readying it, or turning
 * it off by setting the disable variable.
 */
#include "platform/DriverShaderCache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo::platform {
namespace {

// Sets the variables of one case and puts the old values back afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = ::getenv(name);
        // Records whether the variable existed along with its old value, so a variable that was
        // unset is unset again rather than set to empty.
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Restores in reverse order, so a variable set twice ends with the value it had before the
        // first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->set ? ::setenv(it->name, it->value.c_str(), 1) : ::unsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(DriverShaderCacheTest, TheIndexGetsItsRoomOrTheCacheGoesOff) {
    test::TempFolder folder;
    folder.WriteFile("plain-file", "not a folder");
    struct Case {
        const char* name;
        const char* disable;    // MESA_SHADER_CACHE_DISABLE before
        std::string cacheHome;  // XDG_CACHE_HOME
        ShaderCacheDecision expected;
        const char* disableAfter;
    };
    // A plain file at the parent path makes the folder impossible to create, which the last case
    // expects to turn into a disabled cache.
    const Case cases[] = {
        {"the user's choice stays", "false", folder.File("kept"), ShaderCacheDecision::LeftToUser, "false"},
        {"room on the disk", nullptr, folder.File("roomy"), ShaderCacheDecision::Ready, nullptr},
        {"no folder can be made", nullptr, folder.File("plain-file/cache"), ShaderCacheDecision::TurnedOff, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        // Cleared so the folder comes from XDG_CACHE_HOME; the second test shows the driver's own
        // setting would otherwise take precedence.
        environment.Set("MESA_SHADER_CACHE_DIR", nullptr);
        environment.Set(kShaderCacheDisableVariable, c.disable);
        environment.Set("XDG_CACHE_HOME", c.cacheHome.c_str());
        EXPECT_EQ(DriverShaderCacheFolder(), c.cacheHome + "/mesa_shader_cache");
        EXPECT_EQ(PrepareDriverShaderCache(), c.expected);
        const char* after = ::getenv(kShaderCacheDisableVariable);
        EXPECT_EQ(after != nullptr ? std::string(after) : "(unset)", c.disableAfter != nullptr ? c.disableAfter : "(unset)");
        if (c.expected == ShaderCacheDecision::Ready) {
            // Every block of the index is there before the driver maps it.
            struct stat info {};
            ASSERT_EQ(::stat((c.cacheHome + "/mesa_shader_cache/index").c_str(), &info), 0);
            // The index is expected at full size, and st_blocks, counted in 512-byte units, shows
            // its blocks are allocated rather than left as holes.
            EXPECT_EQ(info.st_size, 8 + 65536 * 20);
            EXPECT_GE(info.st_blocks * 512, info.st_size);
        }
    }
}

TEST(DriverShaderCacheTest, TheDriversOwnFolderSettingComesFirst) {
    ScopedEnvironment environment;
    environment.Set("MESA_SHADER_CACHE_DIR", "/somewhere");
    environment.Set("XDG_CACHE_HOME", "/elsewhere");
    EXPECT_EQ(DriverShaderCacheFolder(), "/somewhere/mesa_shader_cache");
    environment.Set("MESA_SHADER_CACHE_DIR", nullptr);
    environment.Set("XDG_CACHE_HOME", "");
    // An empty XDG_CACHE_HOME with no driver setting gives an empty folder path.
    EXPECT_EQ(DriverShaderCacheFolder(), "") << "an empty setting makes the driver keep no cache";
}

}  // namespace
}  // namespace talvo::platform
