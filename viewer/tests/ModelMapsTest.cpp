#include "viewer/views/ModelMaps.h"

#include <gtest/gtest.h>

#include "viewer/tests/ViewFixture.h"

namespace talvo::common {
namespace {

TEST(ModelMapsTest, DocumentIdsStayOneFolderBelowTheCache) {
    const Path cache(5, "cache");
    struct Case {
        const char* id;
        const char* folder;  // null: a hashed name
    };
    for (const Case& c : {Case{"abc-123", "cache/abc-123"}, Case{"", "cache/unknown-oid"}, Case{"..", nullptr},
                          Case{"../../etc", nullptr}, Case{"a/b", nullptr}, Case{"a\\b", nullptr},
                          Case{"c:evil", nullptr}}) {
        const Path folder = DocumentCacheFolder(cache, c.id);
        EXPECT_EQ(folder.GetRoot(), 5);
        EXPECT_EQ(folder.GetParent(), cache) << c.id;
        if (c.folder) {
            EXPECT_EQ(folder.GetString(), c.folder);
        } else {
            EXPECT_EQ(folder.GetFileName().size(), 16u) << c.id << " is hashed";
        }
    }
}

TEST(ModelMapsTest, OneImagePerKeyUntilReset) {
    viewer::testing::ViewFixture fixture;
    ModelMaps maps(Path(5, "cache/doc"), "pre/", fixture.imageResources);
    EXPECT_EQ(maps.GetImagesFolder(), Path(5, "cache/doc/images"));
    EXPECT_EQ(maps.GetSwfsFolder(), Path(5, "cache/doc/swfs"));

    render::FileImage* first = maps.GetFileImage("thumb", Path(3, "a.png"));
    EXPECT_EQ(maps.GetFileImage("thumb", Path(3, "b.png")), first) << "the second file is ignored";
    EXPECT_EQ(first->GetPath(), Path(3, "a.png"));
    EXPECT_NE(maps.GetFileImage("other", Path(3, "a.png")), first);
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 2u);

    maps.Reset();
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 0u) << "the images are let go";
    EXPECT_EQ(maps.GetFileImageCount(), 0u);
    maps.GetFileImage("thumb", Path(3, "b.png"));
    EXPECT_EQ(fixture.imageResources.GetResourceCount(), 1u);
}

}  // namespace
}  // namespace talvo::common
