/*
 * Tests for the image resource manager and the image manager, run against a recording backend:
 * data, file and video resources, state callbacks, device-loss and restore hooks, owned handles,
 * and texture eviction from the cache. The fixture connects the image manager to the backend and
 * the upload queue before Init, and destroys every resource when it ends. JournalResource is a
 * resource kind defined only here. It writes its device hooks and its destruction into a shared
 * string vector, so tests can compare the order of those calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/recording/RecordingBackend.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/core/ImageResourceManager.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {
namespace {

// JournalHandle is the handle type that ImageResourceBase is parameterised on; it adds nothing to
// ImageResource.
class JournalHandle : public ImageResource {};

// A resource kind that reports its device hooks and its end in a shared journal.
class JournalResource final : public ImageResourceBase<JournalHandle> {
public:
    // The journal is held by reference, so it must outlive the resource. The fixture's destructor
    // makes sure of that.
    JournalResource(std::vector<std::string>& journal, std::string name)
        : ImageResourceBase(ImageResourceType::File), journal_(journal), name_(std::move(name)) {}
    // The destructor writes "destroy <name>", which lets the DestroyAll and release tests see
    // exactly when a resource is destroyed.
    ~JournalResource() override { journal_.push_back("destroy " + name_); }
    void OnDeviceLost() override { journal_.push_back("lost " + name_); }
    void OnDeviceRestored() override { journal_.push_back("restored " + name_); }
    Size2i GetSize() const override { return Size2i(3, 2); }
    // SetStatus is the only way the test ends loading. The callback test shows it delivers the
    // result to the remaining state callbacks.
    void Finish(bool success) { SetStatus(success ? ImageLoadStatus::Loaded : ImageLoadStatus::Failed); }

private:
    std::vector<std::string>& journal_;
    std::string name_;
};

// This is an unchecked static_cast, valid only for handles created as JournalResource.
JournalResource& Impl(ImageResource* handle) { return static_cast<JournalResource&>(*handle->GetImpl()); }

class ImageResourceTest : public ::testing::Test {
protected:
    ImageResourceTest() {
        images.SetBackend(&backend);
        images.SetUploadQueue(&uploads);
        images.Init(4096, 1'000'000);
    }
    // DestroyAll runs in the destructor body, while every member is still alive. The journal is
    // declared after resources and destroyed before it, so JournalResource destructors must run
    // here.
    ~ImageResourceTest() override { resources.DestroyAll(); }

    RecordingBackend backend;
    ImageManager images;
    ImageUploadQueue uploads{images};
    ImageResourceManager resources{images};
    std::vector<std::string> journal;
};

TEST_F(ImageResourceTest, DataImagesAreUploadedAtOnceUnderAFreeName) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes make one 2 x 1 RGBA8 image, uploaded at creation.
    DataImage* image = resources.CreateDataImage("logo", pixels.data(), 2, 1, TextureFormat::RGBA8, false);
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetSize(), Size2i(2, 1));
    EXPECT_EQ(image->GetImpl()->GetType(), ImageResourceType::Data);
    EXPECT_EQ(static_cast<RecordingTexture*>(image->GetImage()->GetTexture())->GetPixels(), pixels);
    std::vector<bool> calls;
    // On a resource that has already loaded, AddStateCallback returns 0 and calls back at once
    // with true.
    EXPECT_EQ(image->AddStateCallback([&](bool ok) { calls.push_back(ok); }), 0);

    log::LogCapture capture;
    // A second data image under a name already in use fails at creation and logs an error.
    DataImage* clash = resources.CreateDataImage("logo", pixels.data(), 2, 1, TextureFormat::RGBA8, false);
    EXPECT_TRUE(clash->IsFailed());
    EXPECT_EQ(clash->AddStateCallback([&](bool ok) { calls.push_back(ok); }), 0);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"DataImageImpl::DataImageImpl: image name already in use: logo"});

    // The failed one owns nothing: releasing it leaves the first image registered.
    resources.ReleaseResource(clash);
    EXPECT_EQ(images.FindImage("logo"), image->GetImage());
    resources.ReleaseResource(image);
    EXPECT_EQ(images.FindImage("logo"), nullptr);
    // Once both handles are released, the manager holds no resources.
    EXPECT_EQ(resources.GetResourceCount(), 0u);
}

TEST_F(ImageResourceTest, StateCallbacksWaitForTheEndOfLoading) {
    JournalHandle* resource = resources.Create<JournalResource>(journal, "a");
    std::vector<std::string> calls;
    // Callbacks are removed by the id AddStateCallback returned, so the removed one never runs.
    const int32_t removed = resource->AddStateCallback([&](bool) { calls.push_back("removed"); });
    resource->AddStateCallback([&](bool ok) { calls.push_back(ok ? "ok" : "failed"); });
    resource->RemoveStateCallback(removed);
    // Failing the load calls only the callback that was not removed, with false.
    Impl(resource).Finish(false);
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(resource->IsFailed());
}

TEST_F(ImageResourceTest, DeviceHooksVisitLiveResourcesInCreationOrder) {
    resources.Create<JournalResource>(journal, "1");
    JournalHandle* second = resources.Create<JournalResource>(journal, "2");
    resources.Create<JournalResource>(journal, "3");
    // Releasing writes "destroy 2"; the journal is cleared so only the hook calls are compared.
    resources.ReleaseResource(second);
    journal.clear();

    resources.NotifyDeviceLost();
    resources.NotifyDeviceRestored();
    // Every live resource hears the loss before any hears the restore, each in creation order, and
    // the released one is skipped.
    EXPECT_EQ(journal, (std::vector<std::string>{"lost 1", "lost 3", "restored 1", "restored 3"}));
}

TEST_F(ImageResourceTest, HandlesReleasedAfterDestroyAllAreIgnored) {
    ImageResourcePtr<JournalHandle> owned = resources.MakeOwned(resources.Create<JournalResource>(journal, "a"));
    // DestroyAll destroys the resource even though an owned handle still points to it.
    resources.DestroyAll();
    EXPECT_EQ(journal, std::vector<std::string>{"destroy a"});
    // Resetting the owned handle afterwards destroys nothing a second time.
    owned.reset();
    EXPECT_EQ(journal, std::vector<std::string>{"destroy a"});
    // MakeOwned of a null handle yields a null owner.
    EXPECT_EQ(resources.MakeOwned<JournalHandle>(nullptr), nullptr);
}

TEST_F(ImageResourceTest, CacheManagedImagesLoseTheirTextureToEviction) {
    Image* first = images.CreateImage("first", true, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    Image* second = images.CreateImage("second", true, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    // A name already taken gives nullptr, whatever the other arguments are.
    EXPECT_EQ(images.CreateImage("first", false, TextureFormat::R8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None),
              nullptr);
    const std::vector<uint8_t> pixels(400 * 400 * 4, 9);  // 640,000 bytes: two do not fit under 950,000
    ASSERT_TRUE(first->Create(400, 400, TextureFormat::RGBA8));
    ASSERT_TRUE(first->Upload(pixels.data()));
    EXPECT_TRUE(first->IsLoaded());
    ASSERT_TRUE(second->Create(400, 400, TextureFormat::RGBA8));
    // Creating the second texture evicts the first one's texture, and the first image no longer
    // counts as loaded.
    EXPECT_EQ(first->GetTexture(), nullptr);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_NE(second->GetTexture(), nullptr);

    images.RemoveImage(second);
    // The first texture was already evicted, so removing the second image leaves the cache empty.
    EXPECT_EQ(images.GetTextureCache()->GetStats().entryCount, 0);
}

TEST_F(ImageResourceTest, VideoImagesComeBackAtTheSizeTheyLastHad) {
    VideoImage* unsized = resources.CreateVideoImage("video");
    EXPECT_EQ(unsized->GetImpl()->GetStatus(), ImageLoadStatus::NotLoaded);
    EXPECT_EQ(unsized->GetKind(), ImageResourceType::Video);
    EXPECT_EQ(unsized->GetTexture(), nullptr);
    // A video without a size has no texture, so a frame update fails.
    EXPECT_FALSE(unsized->UpdateFromPixels(std::vector<uint8_t>(4).data()));
    unsized->Resize(8, 4, TextureFormat::RGBA8);
    // Resize makes an 8 x 4 texture but leaves the status NotLoaded until a frame arrives.
    EXPECT_EQ(unsized->GetImpl()->GetStatus(), ImageLoadStatus::NotLoaded) << "resizing does not change the status";
    EXPECT_FALSE(unsized->GetImpl()->HasFrame()) << "a new texture holds no frame";
    // One 8 x 4 RGBA8 frame is 128 bytes.
    const std::vector<uint8_t> frame(8 * 4 * 4, 200);
    EXPECT_TRUE(unsized->UpdateFromPixels(frame.data()));
    EXPECT_TRUE(unsized->GetImpl()->HasFrame());
    EXPECT_EQ(unsized->GetSize(), Size2i(8, 4));

    VideoImage* sized = resources.CreateVideoImage("sized", 2, 2, TextureFormat::RGBA8);
    EXPECT_TRUE(sized->IsLoaded());
    // Creating a sized video under a name already in use fails.
    EXPECT_TRUE(resources.CreateVideoImage("sized", 2, 2, TextureFormat::RGBA8)->IsFailed());
    // After this resize the restore must use 6 x 6, not the 2 x 2 the video was created with.
    sized->Resize(6, 6, TextureFormat::RGBA8);

    // Device loss and restore: each comes back at its current size, not at 0 x 0 or its first size.
    resources.NotifyDeviceLost();
    images.ReleaseAllTextures();
    images.Reset(4096, 1'000'000);
    resources.NotifyDeviceRestored();
    ASSERT_NE(unsized->GetTexture(), nullptr);
    EXPECT_EQ(unsized->GetImpl()->GetImage()->GetTextureSize(), Size2i(8, 4));
    // The restored texture has the right size but holds no frame until the next update.
    EXPECT_FALSE(unsized->GetImpl()->HasFrame()) << "the restored texture waits for the next frame";
    EXPECT_EQ(sized->GetImpl()->GetImage()->GetTextureSize(), Size2i(6, 6));
}

TEST_F(ImageResourceTest, FileImagesMakeTheirRenderImageOnceAndFailWhenTheNameIsTaken) {
    // The file does not exist, but an asynchronous load only queues a streaming request and does
    // not fail at once.
    const Path path(Root::None, "/nonexistent/picture.png");
    FileImage* file = resources.CreateFileImage(path, false, ImageFlag::None);
    // Before loading, a file image reports a 1 x 1 size and has no texture.
    EXPECT_EQ(file->GetSize(), Size2i(1, 1));
    EXPECT_EQ(file->GetTexture(), nullptr);
    std::vector<bool> calls;
    file->Load([&](bool ok) { calls.push_back(ok); });
    EXPECT_TRUE(file->IsLoading());
    Image* image = images.FindImage(path.GetString());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsLoading()) << "a streaming request is waiting";
    // A second Load reuses the image registered under the path; one streaming request stays
    // queued.
    file->Load([&](bool ok) { calls.push_back(ok); });
    EXPECT_EQ(images.FindImage(path.GetString()), image);
    EXPECT_EQ(uploads.GetStreamingCount(), 1u);

    // The twin asks for the same path name, so its Load fails at once with false, while the first
    // file's two callbacks are still waiting.
    FileImage* twin = resources.CreateFileImage(path, false, ImageFlag::None);
    twin->Load([&](bool ok) { calls.push_back(ok); });
    EXPECT_TRUE(twin->IsFailed());
    EXPECT_EQ(calls, std::vector<bool>{false}) << "only the twin has finished";
    EXPECT_FALSE(twin->LoadSynchronously());

    // Synchronous loading of a file that cannot be read fails at once.
    FileImage* other = resources.CreateFileImage(Path(Root::None, "/nonexistent/other.png"), false, ImageFlag::None);
    // With no asynchronous step, a file that cannot be read fails inside the call.
    EXPECT_FALSE(other->LoadSynchronously());
    EXPECT_TRUE(other->IsFailed());

    // Releasing the file removes its image and its waiting streaming request.
    resources.ReleaseResource(file);
    EXPECT_EQ(images.FindImage(path.GetString()), nullptr);
    EXPECT_EQ(uploads.GetStreamingCount(), 0u) << "the request went with the image";
}

}  // namespace
}  // namespace talvo::render
