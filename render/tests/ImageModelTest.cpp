// The image model over image resources, and the scaled image model with its resize job.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/core/ImageResourceManager.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/models/ImageModel.h"
#include "render/models/ScaledImage.h"
#include "render/recording/RecordingBackend.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render {
namespace {

// Each test gets a fresh image manager, upload queue, resource manager, model manager, job system
// and temporary folder.
class ImageModelTest : public ::testing::Test {
protected:
    // The backend and the upload queue are handed over before Init, and the job system starts
    // last, so jobs only run against a ready manager.
    void SetUp() override {
        images.SetBackend(&backend);
        images.SetUploadQueue(&uploads);
        images.Init(4096, 1 << 24);
        jobs.Start();
    }
    // Models are destroyed before resources because a model refers to its resource
    // (GetImageResource). Jobs stop only after both are gone.
    void TearDown() override {
        models.DestroyAll();
        resources.DestroyAll();
        jobs.Stop();
    }
    // ASSERT_TRUE inside a helper returns only from the helper. A failed settle is recorded as
    // fatal, but the calling test keeps running.
    void Settle() { ASSERT_TRUE(jobs.Settle()); }

    RecordingBackend backend;
    ImageManager images;
    // The upload queue and the resource manager both take the image manager, so they are declared
    // after it and built once it exists.
    ImageUploadQueue uploads{images};
    ImageResourceManager resources{images};
    ModelManager models;
    talvo::testing::TestJobSystem jobs;
    talvo::test::TempFolder folder;
};

TEST_F(ImageModelTest, TheModelFollowsItsResource) {
    // 640 x 480 RGBA8 pixels take 1,228,800 bytes, all set to 1.
    const std::vector<uint8_t> pixels(640 * 480 * 4, 1);
    DataImage* loaded = resources.CreateDataImage("loaded", pixels.data(), 640, 480, TextureFormat::RGBA8, false);
    ImageModel* model = CreateImageModel(models, loaded);
    EXPECT_EQ(model->GetKind(), ModelKind::Image);
    EXPECT_EQ(model->GetImageResource(), loaded);
    EXPECT_TRUE(model->IsLoaded());
    std::vector<bool> calls;
    // The model is already loaded, so OnLoaded returns 0 and, as the final check of calls shows,
    // reports true at once.
    EXPECT_EQ(model->OnLoaded([&](bool ok) { calls.push_back(ok); }), 0);
    TBounds2D<float> bounds;
    // The bounds run from the origin to the pixel size of the image.
    EXPECT_EQ(model->GetBounds(bounds), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(640.0f, 480.0f)));

    // A file that cannot be decoded: pending listeners hear false once.
    FileImage* broken = resources.CreateFileImage(Path(Root::None, folder.WriteFile("broken.png", "not a png")), false, ImageFlag::None);
    ImageModel* failing = CreateImageModel(models, broken);
    failing->OnLoaded([&](bool ok) { calls.push_back(ok); });
    // Load gets no callback of its own here; only the model's listener is expected to hear the
    // result.
    broken->Load(nullptr);
    EXPECT_TRUE(failing->IsLoading());
    // Three rounds of processing the queue and settling the jobs give the decode job time to run
    // and report its failure.
    for (int32_t frame = 0; frame < 3; ++frame) {
        uploads.Process();
        Settle();
    }
    EXPECT_TRUE(failing->HasFailed());
    // The true comes from the loaded model above and the false from the failing one, each heard
    // once.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    // A model released before its resource finishes takes its callback away.
    VideoImage* video = resources.CreateVideoImage("video");
    ImageModel* waiting = CreateImageModel(models, video);
    // Releasing the model before the video has any frame must not load or fail the video.
    models.ReleaseModel(waiting);
    EXPECT_FALSE(video->IsLoaded());
}

TEST_F(ImageModelTest, ADeviceLossWhileAnUploadWaitsIsNoFailure) {
    const Path path = test::WriteQuadrantPng(folder, "waiting.png", 4, 4);
    FileImage* file = resources.CreateFileImage(path, false, ImageFlag::None);
    std::vector<bool> calls;
    file->Load([&](bool ok) { calls.push_back(ok); });
    // These two steps leave the decoded pixels queued but not yet uploaded, which is the window
    // the device loss hits.
    uploads.Process();  // issues the decode job
    Settle();           // the pixels wait in the upload queue
    ASSERT_EQ(uploads.GetCount(), 1u);

    // What the renderer does around a device reset.
    resources.NotifyDeviceLost();
    uploads.Clear();
    images.ReleaseAllTextures();
    images.Reset(4096, 1 << 24);
    resources.NotifyDeviceRestored();
    EXPECT_TRUE(file->IsLoading());
    // Losing the queued upload must not count as a load failure; the file is expected to start
    // over.
    EXPECT_TRUE(calls.empty()) << "nothing failed";
    for (int32_t frame = 0; frame < 3 && !file->IsLoaded(); ++frame) {
        uploads.Process();
        Settle();
    }
    EXPECT_TRUE(file->IsLoaded());
    // After the restart the callback fires exactly once, with true.
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(file->GetSize(), Size2i(4, 4));
}

TEST_F(ImageModelTest, ScaledImagesShowAShrunkCopyThatLivesAsLongAsTheModel) {
    // Each case gives the source size, the size the model is expected to show, and whether a
    // shrunk copy is written.
    struct Case {
        int32_t width, height;
        Size2i shown;
        bool copied;
    };
    // With a limit of 64: 200 x 100 shrinks to 64 x 32, 60 x 160 shrinks to 24 x 64, and 64 x 20
    // already fits, so no copy is made.
    for (const Case& c : {Case{200, 100, {64, 32}, true}, Case{60, 160, {24, 64}, true}, Case{64, 20, {64, 20}, false}}) {
        const Path source = test::WriteQuadrantPng(folder, "source.png", c.width, c.height);
        // The copy goes to the temporary folder under the name "picture_scaled.png".
        ScaledImage* scaled = CreateScaledImage(models, images, "picture", 64, source, Path(Root::None, folder.Path()));
        ScaledImageImpl* impl = scaled->GetImpl();
        EXPECT_TRUE(scaled->IsLoading());
        // While loading, the model reports a 1 x 1 placeholder size.
        EXPECT_EQ(scaled->GetSize(), Size2i(1, 1));
        Settle();
        ASSERT_TRUE(scaled->IsLoaded()) << c.width;
        EXPECT_EQ(impl->GetSize(), c.shown);
        const std::string copy = folder.File("picture_scaled.png");
        EXPECT_EQ(std::filesystem::exists(copy), c.copied);
        // When no copy is needed, the output path stays empty.
        EXPECT_EQ(impl->GetOutputPath().GetString().empty(), !c.copied);
        EXPECT_EQ(scaled->GetTexture(), nullptr) << "not uploaded yet";
        for (int32_t frame = 0; frame < 3 && scaled->GetTexture() == nullptr; ++frame) {
            uploads.Process();
            Settle();
            // A texture is requested again after each frame until one arrives or three frames
            // pass.
            impl->RequestTexture();
        }
        EXPECT_NE(scaled->GetTexture(), nullptr);
        EXPECT_EQ(scaled->GetSize(), c.shown);
        // Releasing the model deletes its copy and leaves the source file in place.
        models.ReleaseModel(scaled);
        EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy goes with its model";
        EXPECT_TRUE(std::filesystem::exists(source.GetString()));
    }
}

TEST_F(ImageModelTest, ScaledImagesFailForFilesThatAreNoImagesAndForNamesThatLeaveTheFolder) {
    const Path large = test::WriteQuadrantPng(folder, "large.png", 200, 100);
    // The output folder is nested inside folder, so a name starting with ".." would land one level
    // up, in folder itself.
    talvo::test::TempFolder inner(folder.Path());
    for (const auto& [name, source] : {std::pair{std::string("../escaped"), large},
                                       {std::string("/tmp/absolute"), large},
                                       {std::string("plain"), Path(Root::None, folder.WriteFile("text.png", "text"))}}) {
        // Two of the names reach outside the output folder; the third is an image name whose
        // source file holds plain text.
        ScaledImage* scaled = CreateScaledImage(models, images, name, 64, source, Path(Root::None, inner.Path()));
        std::vector<bool> calls;
        scaled->OnLoaded([&](bool ok) { calls.push_back(ok); });
        Settle();
        EXPECT_TRUE(scaled->HasFailed()) << name;
        EXPECT_EQ(calls, std::vector<bool>{false});
        // A failed model keeps its 1 x 1 placeholder size and reports empty bounds.
        EXPECT_EQ(scaled->GetSize(), Size2i(1, 1));
        TBounds2D<float> bounds;
        EXPECT_EQ(scaled->GetBounds(bounds), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(0.0f)));
        models.ReleaseModel(scaled);
    }
    // No copy was written outside the output folder for either escaping name.
    EXPECT_FALSE(std::filesystem::exists(folder.File("escaped_scaled.png")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute_scaled.png"));
}

}  // namespace
}  // namespace talvo::render
