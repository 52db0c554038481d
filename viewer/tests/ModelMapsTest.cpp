/*
 * Checks how ModelMaps places a document's cache folders and hands out one image, vector graphics
 * model or tiled image per key. For each key, the first call's source path wins, and later calls
 * return the same object whatever path they pass. Reset lets go of everything, and the next
 * request makes a new object. Names given to the renderer carry the maps' prefix, while lookups
 * use the bare key.
 */
#include "viewer/views/ModelMaps.h"

#include <gtest/gtest.h>

#include "render/vector/XVGModel.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::common {
namespace {

// Plain ids become the folder name as they are, and an empty id becomes "unknown-oid". An id that
// could climb out of the cache or name another folder or drive gets a 16-character hashed name.
// Root and parent stay the cache's in every case.
TEST(ModelMapsTest, DocumentIdsStayOneFolderBelowTheCache) {
    const Path cache(Root::AppData, "cache");
    struct Case {
        const char* id;
        const char* folder;  // null: a hashed name
    };
    for (const Case& c : {Case{"abc-123", "cache/abc-123"}, Case{"", "cache/unknown-oid"}, Case{"..", nullptr},
                          Case{"../../etc", nullptr}, Case{"a/b", nullptr}, Case{"a\\b", nullptr},
                          Case{"c:evil", nullptr}}) {
        const Path folder = DocumentCacheFolder(cache, c.id);
        EXPECT_EQ(folder.GetRoot(), Root::AppData);
        EXPECT_EQ(folder.GetParent(), cache) << c.id;
        if (c.folder) {
            EXPECT_EQ(folder.GetString(), c.folder);
        } else {
            EXPECT_EQ(folder.GetFileName().size(), 16u) << c.id << " is hashed";
        }
    }
}

// Both keys count as resources in the image manager, and Reset releases them all from it.
TEST(ModelMapsTest, OneImagePerKeyUntilReset) {
    viewer::testing::ViewFixture fixture;
    ModelMaps maps(Path(Root::AppData, "cache/doc"), "pre/", fixture.imageResources);
    EXPECT_EQ(maps.GetImagesFolder(), Path(Root::AppData, "cache/doc/images"));
    EXPECT_EQ(maps.GetSwfsFolder(), Path(Root::AppData, "cache/doc/swfs"));

    render::FileImage* first = maps.GetFileImage("thumb", Path(Root::Resources, "a.png"));
    EXPECT_EQ(maps.GetFileImage("thumb", Path(Root::Resources, "b.png")), first) << "the second file is ignored";
    EXPECT_EQ(first->GetPath(), Path(Root::Resources, "a.png"));
    EXPECT_NE(maps.GetFileImage("other", Path(Root::Resources, "a.png")), first);
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 2u);

    maps.Reset();
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 0u) << "the images are let go";
    EXPECT_EQ(maps.GetFileImageCount(), 0u);
    maps.GetFileImage("thumb", Path(Root::Resources, "b.png"));
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 1u);
}

TEST(ModelMapsTest, OneVectorGraphicsModelPerKeyKeptInTheSwfsFolder) {
    viewer::testing::ViewFixture fixture;
    ModelMaps maps(Path(Root::AppData, "cache/doc"), "pre/", fixture.imageResources);
    // No model is made until a model manager is set.
    EXPECT_EQ(maps.GetXVGModel("clip", Path(Root::Resources, "swfs/clip.swf")), nullptr) << "no model manager yet";
    maps.SetVectorGraphics(&fixture.models, nullptr);
    render::XVGModel* clip = maps.GetXVGModel("clip", Path(Root::Resources, "swfs/clip.swf"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(maps.GetXVGModel("clip", Path(Root::Resources, "swfs/other.swf")), clip) << "the second file is ignored";
    EXPECT_NE(maps.GetXVGModel("other", Path(Root::Resources, "swfs/clip.swf")), clip);
    const render::XVGModelImpl* impl = render::XVGModelImpl::FromHandle(clip);
    EXPECT_EQ(impl->GetName(), "pre/clip");
    EXPECT_EQ(impl->GetSourcePath(), Path(Root::Resources, "swfs/clip.swf"));
    // The prefixed name is not one folder name: its files go to a folder of its hash, below swfs.
    EXPECT_EQ(impl->GetCacheFolder().GetParent(), Path(Root::AppData, "cache/doc/swfs"));
    // Two keys give two models; the second path for "clip" made none.
    EXPECT_EQ(maps.GetXVGModelCount(), 2u);
    maps.Reset();
    EXPECT_EQ(maps.GetXVGModelCount(), 0u);
}

TEST(ModelMapsTest, TiledImagesShareOneMapWhoeverMakesThemFirst) {
    viewer::testing::ViewFixture fixture;
    ModelMaps maps(Path(Root::AppData, "cache/doc"), "pre/", fixture.imageResources);
    // The first request for a key decides the source kind: GetOrLoadImage makes a generated image,
    // while GetTiledImage makes one whose source kind is Outside.
    render::TiledImage* loading = maps.GetOrLoadImage("__loading", Path(Root::Resources, "images/loading.png"));
    EXPECT_EQ(loading->GetName(), "pre/__loading") << "the name carries the prefix, the key does not";
    EXPECT_EQ(maps.GetOrLoadImage("__loading", Path(Root::Resources, "other.png")), loading);
    EXPECT_EQ(maps.GetTiledImage("__loading"), loading);
    EXPECT_EQ(loading->GetImpl()->GetSourceKind(), render::TiledImageSource::Generated);

    render::TiledImage* streamed = maps.GetTiledImage("asset-1");
    EXPECT_EQ(maps.GetOrLoadImage("asset-1", Path(Root::Resources, "a.png")), streamed) << "made first without a source";
    EXPECT_EQ(streamed->GetImpl()->GetSourceKind(), render::TiledImageSource::Outside);
    EXPECT_EQ(maps.GetTiledImageCount(), 2u);

    maps.Reset();
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 0u);
    EXPECT_EQ(maps.GetOrLoadImage("asset-1", Path(Root::Resources, "a.png"))->GetImpl()->GetSourceKind(),
              render::TiledImageSource::Generated)
        << "made anew after the reset";
}

}  // namespace
}  // namespace talvo::common
