/*
 * Tests RendererSettings::Load against an EngineConfig, and ComputeMemoryBudgets against settings
 * and display information. Load takes each recognised core.renderer key and leaves a field
 * untouched when its key is absent or holds a value of the wrong type. The budget cases show that
 * a nonzero setting wins over a positive platform hint, which in turn wins over the desktop size.
 * The desktop figure is width x height x 200 bytes in whole megabytes, clamped to between 512 and
 * 2048. Mesh memory gets a quarter of the total and texture memory half, both truncated.
 */
#include <gtest/gtest.h>

#include "foundation/config/EngineConfig.h"
#include "platform/Platform.h"
#include "render/core/RendererSettings.h"

namespace talvo::render {
namespace {

TEST(RendererSettingsTest, ReadsTheKeysAndKeepsWhatAMissingOrUnusableKeyLeaves) {
    RendererSettings settings;
    EngineConfig config;
    settings.Load(config);  // no key with the prefix at all
    // These are the values a default-constructed RendererSettings keeps when no key is present.
    EXPECT_EQ(settings.swapInterval, -1);
    EXPECT_EQ(settings.videoMemorySizeMB, 0);
    EXPECT_EQ(settings.animImageBufferLeadTime, 100);
    EXPECT_FALSE(settings.eglRecordable);
    EXPECT_FALSE(settings.forceCompressedMipmaps);

    ASSERT_TRUE(config.LoadString(R"({"core.renderer.swapinterval": 0, "core.renderer.video_memory_size": 768,
        "core.renderer.force_compressed_mipmaps": true, "core.renderer.egl_recordable": true,
        "core.renderer.anim_image_buffer_lead_time": 250})"));
    settings.Load(config);
    EXPECT_EQ(settings.swapInterval, 0);
    EXPECT_EQ(settings.videoMemorySizeMB, 768);
    EXPECT_TRUE(settings.forceCompressedMipmaps);
    EXPECT_TRUE(settings.eglRecordable);
    EXPECT_EQ(settings.animImageBufferLeadTime, 250);

    // Absent keys and values of the wrong type keep the earlier values.
    ASSERT_TRUE(config.LoadString(R"({"core.renderer.swapinterval": "fast", "core.renderer.egl_recordable": null,
        "core.renderer.anim_image_buffer_lead_time": 2.5})"));
    settings.Load(config);
    // The string "fast" is not an integer, so the 0 loaded earlier remains.
    EXPECT_EQ(settings.swapInterval, 0);
    EXPECT_EQ(settings.videoMemorySizeMB, 768);
    // The null does not count as a boolean, so true remains.
    EXPECT_TRUE(settings.eglRecordable);
    // 2.5 is not a whole number, so 250 stays.
    EXPECT_EQ(settings.animImageBufferLeadTime, 250);
}

// One budget case: the setting and platform hint in MB, the desktop size in pixels, and the
// expected total, mesh and texture budgets in whole MB.
struct BudgetCase {
    int32_t setting;
    int32_t hint;
    int32_t width;
    int32_t height;
    uint32_t megabytes;
    uint32_t meshMB;
    uint32_t textureMB;
};

TEST(RendererSettingsTest, BudgetsFollowSettingHintOrDesktopWithinTheirLimits) {
    const BudgetCase cases[] = {
        {0, 0, 1920, 1080, 512, 128, 256},     // 395.5 MB of pictures, raised to the floor
        {0, 0, 2560, 1440, 703, 175, 351},
        {0, 0, 3840, 2160, 1582, 395, 791},
        {0, 0, 5120, 2880, 2048, 512, 1024},   // 2812 MB, lowered to the ceiling
        {0, 0, 1366, 768, 512, 128, 256},
        {0, 0, 0, 0, 512, 128, 256},           // no display (headless)
        {0, 0, 1920, 0, 512, 128, 256},
        {300, 0, 3840, 2160, 512, 128, 256},   // the setting wins over the desktop
        {4000, 0, 0, 0, 2048, 512, 1024},
        {-1, 0, 1920, 1080, 2048, 512, 1024},  // compared unsigned
        {0, 1024, 5120, 2880, 1024, 256, 512}, // a platform hint wins over the desktop
        {900, 1024, 0, 0, 900, 225, 450},
        {0, -5, 2560, 1440, 703, 175, 351},
    };
    for (const BudgetCase& c : cases) {
        RendererSettings settings;
        settings.videoMemorySizeMB = c.setting;
        platform::DisplayInfo display;
        display.videoMemoryMB = c.hint;
        display.desktopWidth = c.width;
        display.desktopHeight = c.height;
        const MemoryBudgets budgets = ComputeMemoryBudgets(settings, display);
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", hint " << c.hint << ", " << c.width << " x "
                                        << c.height);
        EXPECT_EQ(budgets.videoMemoryMB, c.megabytes);
        // Shifting left by 20 turns the table's megabytes into the bytes the budgets hold, e.g.
        // 128 << 20 = 134217728.
        EXPECT_EQ(budgets.meshBytes, c.meshMB << 20);
        EXPECT_EQ(budgets.textureBytes, c.textureMB << 20);
    }
}

}  // namespace
}  // namespace talvo::render
