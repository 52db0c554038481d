/*
 * Tests that turn a dash pattern into a one-row RGBA texture and keep that texture in step with
 * the material that owns it. `ComputePeriod` and `BuildPatternPixels` are checked directly, and
 * `OpaqueRanges` reduces their output to runs of opaque texels. `MaterialManagerTest` wires a
 * recording backend, image manager, upload queue and material manager. Its tests show that a
 * created material's pixels reach its image only when the upload queue is processed. They also
 * show that releasing or clearing materials removes their images and queued uploads.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/recording/RecordingBackend.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/gpu/MaterialManager.h"

namespace talvo::render {
namespace {

using Ranges = std::vector<std::pair<int, int>>;  // inclusive texel ranges

// The opaque texel ranges of a row, checking that every texel is all 0 or all 255.
Ranges OpaqueRanges(const std::vector<uint8_t>& pixels) {
    Ranges ranges;
    for (int texel = 0; texel < DashedLineMaterial::kTextureWidth; ++texel) {
        const uint8_t* t = &pixels[texel * 4];
        EXPECT_TRUE((t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0) ||
                    (t[0] == 255 && t[1] == 255 && t[2] == 255 && t[3] == 255))
            << texel;
        // Only fully opaque texels count, so a texel that failed the check above cannot start a
        // run.
        if (t[3] != 255) continue;
        // A texel right after the current run's last one extends the run. Any gap starts a new
        // inclusive range.
        if (!ranges.empty() && ranges.back().second == texel - 1) {
            ranges.back().second = texel;
        } else {
            ranges.emplace_back(texel, texel);
        }
    }
    return ranges;
}

TEST(DashedLineMaterialTest, PatternsBecomeOpaqueTexelRuns) {
    struct Case {
        std::vector<float> pattern;
        float period;
        Ranges opaque;
    };
    // Worked case `{1, 2, 1}`: the odd pattern repeats to `on 1, off 2, on 1, off 1, on 2, off 1`,
    // summing to a period of 8. At 512 / 8 = 64 texels per unit, the opaque runs are [0,64),
    // [192,256) and [320,448).
    const Case cases[] = {
        {{10, 10}, 20, {{0, 255}}},
        {{5}, 10, {{0, 255}}},  // an odd pattern repeats: {5, 5}
        {{1, 2, 1}, 8, {{0, 63}, {192, 255}, {320, 447}}},
        {{0.001f, 9.999f}, 10, {}},  // less than half a texel at both ends
        {{1, 1023}, 1024, {}},       // ends at exactly half a texel, which rounds down
        {{3, 1021}, 1024, {{0, 0}}},
        {{}, 0, {}},
        {{0, 0}, 0, {}},
        {{-4, 2, 6, 0}, 4, {{0, 511}}},  // a run from before the row to its end is cut to the row
    };
    for (const Case& c : cases) {
        // Labels every failure below with the pattern, since all cases share the same assertions.
        SCOPED_TRACE(::testing::PrintToString(c.pattern));
        EXPECT_EQ(DashedLineMaterial::ComputePeriod(c.pattern), c.period);
        const std::vector<uint8_t> pixels = DashedLineMaterial::BuildPatternPixels(c.pattern, c.period);
        // Four bytes per texel for the whole row, whatever the pattern, including the empty one.
        ASSERT_EQ(pixels.size(), 2048u);
        EXPECT_EQ(OpaqueRanges(pixels), c.opaque);
    }
}

class MaterialManagerTest : public ::testing::Test {
protected:
    // The backend must be set before `Init`, so the image manager has somewhere to create
    // textures.
    MaterialManagerTest() {
        images.SetBackend(&backend);
        images.Init(4096, 1 << 20);
    }

    // The cast holds because every texture here comes from `RecordingBackend`, which keeps the
    // pixels that were uploaded.
    const std::vector<uint8_t>& TexturePixels(int32_t id) {
        return static_cast<RecordingTexture*>(materials.GetMaterial(id)->GetImage()->GetTexture())->GetPixels();
    }

    RecordingBackend backend;
    ImageManager images;
    // Members are built in declaration order, so `images` exists before the queue and manager that
    // take it.
    ImageUploadQueue uploads{images};
    MaterialManager materials{images, uploads};
};

// Ids start at 0 and go on rising past released ones and past `Clear`. Releasing an id twice, or
// an id never made, is ignored. The count covers only live materials.
TEST_F(MaterialManagerTest, IdsCountUpAndAreNeverReused) {
    EXPECT_EQ(materials.CreateDashedLineMaterial({1, 1}, true), 0);
    EXPECT_EQ(materials.CreateDashedLineMaterial({2, 1}, true), 1);
    materials.ReleaseMaterial(0);
    materials.ReleaseMaterial(0);   // twice
    materials.ReleaseMaterial(42);  // never made
    EXPECT_EQ(materials.CreateDashedLineMaterial({1, 1}, true), 2);
    EXPECT_EQ(materials.GetMaterial(0), nullptr);
    EXPECT_EQ(materials.GetMaterialCount(), 2u);

    materials.Clear();
    EXPECT_EQ(materials.GetMaterial(1), nullptr);
    EXPECT_EQ(materials.GetMaterial(2), nullptr);
    EXPECT_EQ(materials.GetMaterialCount(), 0u);
    EXPECT_EQ(materials.CreateDashedLineMaterial({1, 1}, true), 3);
    // Must not touch the cleared materials, whose queued uploads went with them.
    uploads.Process();  // the cleared materials' uploads were cancelled with them
}

// Each textured material gets its own 512x1 image, named from its id, with `Repeat` wrapping. Its
// pixels exist only once the upload queue runs.
TEST_F(MaterialManagerTest, ThePatternReachesItsOwnTextureAtTheEndOfTheFrame) {
    const int32_t id = materials.CreateDashedLineMaterial({1, 2, 1}, true);
    DashedLineMaterial* material = materials.GetMaterial(id);
    Image* image = images.FindImage("dash_0");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(material->GetImage(), image);
    EXPECT_FALSE(image->IsCacheManaged());
    EXPECT_EQ(image->GetSize(), Size2i(512, 1));
    EXPECT_EQ(image->GetTexture()->GetFormat(), TextureFormat::RGBA8Alt);
    EXPECT_EQ(image->GetTexture()->GetWrapMode(), TextureWrap::Repeat);
    EXPECT_TRUE(material->IsUploadPending());
    EXPECT_FALSE(image->IsLoaded());

    uploads.Process();
    EXPECT_FALSE(material->IsUploadPending());
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(OpaqueRanges(TexturePixels(id)), (Ranges{{0, 63}, {192, 255}, {320, 447}}));
    EXPECT_EQ(material->GetPeriod(), 8.0f);

    // After a device reset the texture is made and filled again.
    images.ReleaseAllTextures();
    EXPECT_EQ(image->GetTexture(), nullptr);
    materials.RestoreAll();
    uploads.Process();
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(OpaqueRanges(TexturePixels(id)), (Ranges{{0, 63}, {192, 255}, {320, 447}}));
}

// With `false`, the period is still the pattern's sum (3 + 1 = 4), but no image or upload is ever
// created, even by `RestoreAll`.
TEST_F(MaterialManagerTest, WithoutATextureNoImageIsEverMade) {
    const int32_t id = materials.CreateDashedLineMaterial({3, 1}, false);
    materials.RestoreAll();
    EXPECT_EQ(materials.GetMaterial(id)->GetImage(), nullptr);
    EXPECT_EQ(materials.GetMaterial(id)->GetPeriod(), 4.0f);
    EXPECT_EQ(images.FindImage("dash_" + std::to_string(id)), nullptr);
    EXPECT_EQ(uploads.GetCount(), 0u);
}

// Releasing removes both the image and the queued upload, so the later `Process` has nothing
// pointing back at the material.
TEST_F(MaterialManagerTest, AReleasedMaterialTakesItsImageAndUploadAlong) {
    const int32_t id = materials.CreateDashedLineMaterial({1, 1}, true);
    EXPECT_EQ(uploads.GetCount(), 1u);
    materials.ReleaseMaterial(id);
    EXPECT_EQ(images.FindImage("dash_0"), nullptr);
    EXPECT_EQ(uploads.GetCount(), 0u);
    uploads.Process();  // nothing left that could call the dead material
}

}  // namespace
}  // namespace talvo::render
