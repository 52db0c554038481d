// The program's bitmap substitutes of vector graphics, drawn headless and read back: the impostor
// generator renders an entity's tree on its own and upright into a picture of the impostor's size,
// which then stands in for the content; the SWF-to-PNG converter writes pictures of the requested
// width (the SWF impostor shows its low-resolution picture until then) and keeps its context while
// it is large enough.

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "image/codecs/ImageRegistry.h"
#include "render/core/RenderContext.h"
#include "render/gpu/Image.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/tests/vector/VectorFakes.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/SWFImpostor.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGImpostor.h"
#include "render/vector/XVGModel.h"
#include "render/vector/XVGServiceSet.h"
#include "text/fonts/FontManager.h"

namespace talvo::render::test {
namespace {

namespace fs = std::filesystem;

// Read-back and decoded pixels are red, green, blue, alpha; kClear is what the tests expect where
// nothing was drawn.
const RGBA kRed{255, 0, 0, 255};
const RGBA kBlue{0, 0, 255, 255};
const RGBA kClear{0, 0, 0, 0};

// A w x h frame: a red rectangle over the top-left quarter, a blue band over the bottom half. Upside
// down or mirrored, the picture shows it.
std::shared_ptr<const xvg::FrameDef> TwoColourFrame(float w, float h) {
    // Each shape uses one number as its id, character id and depth, so the blue band (2) sits at a
    // higher depth than the red rectangle (1).
    auto frame = std::make_shared<xvg::FrameDef>();
    const auto add = [&](int32_t id, glm::dvec2 from, glm::dvec2 to, const Color& colour) {
        xvg::ShapeDef def;
        def.id = id;
        def.shape = Shape2D::Create();
        def.shape->ClosePath();
        def.shape->AddRect(from, to);
        def.shape->SetStyle(FillStyle(colour));
        frame->shapes[id] = std::move(def);
        xvg::InstanceDef placed;
        placed.characterId = id;
        placed.kind = xvg::InstanceKind::Shape;
        placed.depth = static_cast<uint16_t>(id);
        frame->displayList.push_back(placed);
    };
    // For 200 x 100 the red rectangle covers x 0 to 100 and y 0 to 25, and the blue band covers y
    // 50 to 100; scaled onto 256 x 128 pixels these become x 0 to 128, y 0 to 32 and y 64 to 128.
    add(1, glm::dvec2(0.0), glm::dvec2(w / 2, h / 4), Color(1, 0, 0, 1));
    add(2, glm::dvec2(0.0, h / 2), glm::dvec2(w, h), Color(0, 0, 1, 1));
    return frame;
}

RGBA PixelAt(const image::ImageData& image, int32_t x, int32_t y) {
    // Assumes 4 bytes per pixel in RGBA order; going through Row lets rows carry padding.
    const uint8_t* p = image.Row(y) + 4 * x;
    return RGBA{p[0], p[1], p[2], p[3]};
}

class XVGBitmapsTest : public CanvasWithJobsTest {
protected:
    void SetUp() override {
        CanvasWithJobsTest::SetUp();
        if (HasFatalFailure()) return;
        services = std::make_unique<XVGServiceSet>(renderer, CanvasRenderer::Get());
    }
    void TearDown() override {
        // Jobs are settled before anything is released, and the models before the services.
        jobs.Settle();
        models.clear();
        SetXVGLoader(nullptr);
        services.reset();
        CanvasWithJobsTest::TearDown();
    }

    XVGModelImpl& MakeModel(const std::string& name, const std::string& swf = "/m.swf") {
        // The cache folder sits inside the test's temporary folder; the returned reference stays
        // valid while `models` owns the model.
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, name, Path(Root::None, swf),
                                              Path(Root::None, folder.File("cache")));
        models.push_back(GetModelManager().MakeOwned(model));
        return *XVGModelImpl::FromHandle(model);
    }

    // Frames (with the jobs settled between them) until `done` holds, at most `limit`; false when it never did.
    bool RunFramesUntil(const std::function<bool()>& done, int32_t limit = 60) {
        // Checks `done` before each frame, so a condition that already holds costs no frame; with
        // the default limit of 60 it is checked up to 61 times.
        for (int32_t frame = 0; frame < limit; ++frame) {
            if (done()) return true;
            renderer.BeginFrame();
            renderer.EndFrame();
            // A Settle that reports failure ends the wait at once with false.
            if (!jobs.Settle()) return false;
        }
        return done();
    }

    talvo::test::TempFolder folder;
    std::unique_ptr<XVGServiceSet> services;
    std::vector<ModelPtr<XVGModel>> models;
};

TEST_F(XVGBitmapsTest, ImpostorIsTheTreeDrawnOnItsOwnUprightAndThenStandsInWhenSmall) {
    ManualXVGLoader loader;
    SetXVGLoader(&loader);
    XVGModelImpl& model = MakeModel("two-colours");
    // Where the entity stands, how it is faded and coloured must not reach its picture.
    EntityGroupImpl* parent = scene->GetImpl()->CreateEntityGroup();
    scene->GetImpl()->GetRoot()->AddChild(parent);
    parent->SetTransform(Affine2D(glm::dvec2(500.0, 300.0)));
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    parent->AddChild(entity);
    Affine2D placed;
    placed.Scale(0.25);
    entity->SetTransform(placed);
    entity->SetAlpha(0.5f);
    Cxform greyer;
    greyer.scale = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    entity->SetColorTransform(greyer);
    entity->SetModel(model.GetHandle());
    model.Load();
    loader.Deliver(TwoColourFrame(200.0f, 100.0f), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(200.0f, 100.0f)));

    auto* impostor = dynamic_cast<XVGImpostor*>(entity->GetImpostor());
    ASSERT_NE(impostor, nullptr);
    // 256 x 128 pixels keep the 200 x 100 frame's 2:1 shape.
    EXPECT_EQ(impostor->GetBitmapSize(), Size2i(256, 128));
    EXPECT_EQ(impostor->GetSize(), glm::vec2(200.0f, 100.0f));
    // A non-zero id shows that a render of the picture was queued; the next test, with the file
    // already in place, expects 0.
    EXPECT_NE(impostor->GetRequestId(), 0);
    // Stopping on failure as well ends the loop early, and the next assertion then tells a failure
    // apart from a timeout.
    ASSERT_TRUE(RunFramesUntil([&] { return impostor->IsReady() || impostor->HasFailed(); }));
    ASSERT_TRUE(impostor->IsReady());
    EXPECT_FALSE(services->GetBitmaps().GetImpostorRenderer().HasTarget()) << "the target outlived the queue";

    // Put back as it was.
    EXPECT_EQ(entity->GetParent(), parent);
    EXPECT_EQ(entity->GetTransform().translation, placed.translation);
    EXPECT_EQ(entity->GetAlpha(), 0.5f);
    EXPECT_EQ(entity->GetColorTransformRef().scale, greyer.scale);

    // Pure red, pure blue and a clear corner show that neither the half alpha, the greyer colour
    // transform nor the parent's offset reached the picture, and red at the top left shows it is
    // upright.
    image::ImageDataPtr picture = image::LoadImage(model.GetImpostorFile(), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 256);
    ASSERT_EQ(picture->height, 128);
    EXPECT_EQ(PixelAt(*picture, 20, 10), kRed);
    EXPECT_EQ(PixelAt(*picture, 230, 10), kClear);
    EXPECT_EQ(PixelAt(*picture, 20, 100), kBlue);
    EXPECT_EQ(PixelAt(*picture, 230, 120), kBlue);

    // 50 x 25 pixels on screen, under the picture's 256 x 128: the picture is drawn, faded as the entity is.
    const int32_t side = 100;
    parent->SetTransform(Affine2D());
    entity->SetAlpha(1.0f);
    entity->SetColorTransform(Cxform());
    // Zeroed so that the count below covers this draw alone; no shape drawn means the picture, not
    // the vectors, filled the pixels.
    CanvasRenderer::Get().ResetStatistics();
    const std::vector<RGBA> pixels = DrawSettled(side, side);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    EXPECT_EQ(CanvasRenderer::Get().GetStatistics().shapesDrawn, 0);
    // On screen the red covers x 0 to 25 and y 0 to 6.25, and the blue covers y 12.5 to 25, so 5,3
    // is red, 45,20 is blue and 45,3, to the right of the red, is clear.
    EXPECT_EQ(At(pixels, side, 5, 3), kRed);
    EXPECT_EQ(At(pixels, side, 45, 20), kBlue);
    EXPECT_EQ(At(pixels, side, 45, 3), kClear);

    // A picture whose texture went is not drawn blank: the content shows while it is filled again.
    Image* texture = impostor->GetImage()->GetImpl()->GetImage();
    ASSERT_NE(texture, nullptr);
    // Dropping the GPU texture alone makes the impostor report not ready.
    texture->ReleaseTexture();
    EXPECT_FALSE(impostor->IsReady());
    const std::vector<RGBA> meanwhile = DrawSettled(side, side);
    // With the picture not ready, red here comes from the vectors.
    EXPECT_EQ(At(meanwhile, side, 5, 3), kRed);
    EXPECT_TRUE(RunFramesUntil([&] { return impostor->IsReady(); })) << "the picture was not loaded again";
}

TEST_F(XVGBitmapsTest, AnExistingPictureIsLoadedAndNeverRendered) {
    ManualXVGLoader loader;
    SetXVGLoader(&loader);
    XVGModelImpl& model = MakeModel("kept");
    // This is the file the impostor would otherwise render and write; a 256 x 128 PNG placed there
    // before loading is loaded instead, so no request id is issued.
    const Path file = model.GetImpostorFile();
    ASSERT_TRUE(FileSystem::Get().CreateDirectories(file.GetParent()));
    const Path written = WriteQuadrantPng(folder, "kept.png", 256, 128);
    fs::copy_file(written.GetString(), file.GetString());
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(model.GetHandle());
    model.Load();
    loader.Deliver(TwoColourFrame(200.0f, 100.0f), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(200.0f, 100.0f)));
    auto* impostor = dynamic_cast<XVGImpostor*>(entity->GetImpostor());
    ASSERT_NE(impostor, nullptr);
    EXPECT_EQ(impostor->GetRequestId(), 0);
    ASSERT_TRUE(RunFramesUntil([&] { return impostor->IsReady(); }));
    // Loading the existing file never created a render target.
    EXPECT_FALSE(services->GetBitmaps().GetImpostorRenderer().HasTarget());
}

TEST_F(XVGBitmapsTest, APictureThatCannotBeWrittenLeavesTheContentDrawnAndTheFrameComplete) {
    ManualXVGLoader loader;
    SetXVGLoader(&loader);
    // A plain file named "cache", where the model's cache folder would go, makes every write below
    // it fail.
    folder.WriteFile("cache", "not a folder");  // nothing can be written below it
    XVGModelImpl& model = MakeModel("unwritable");
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    Affine2D small;
    small.Scale(0.25);
    // At 0.25 the 200 x 100 frame covers 50 x 25 pixels, the small side where the impostor is
    // chosen.
    entity->SetTransform(small);
    entity->SetModel(model.GetHandle());
    model.Load();
    loader.Deliver(TwoColourFrame(200.0f, 100.0f), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(200.0f, 100.0f)));
    IXVGImpostor* impostor = entity->GetImpostor();
    ASSERT_NE(impostor, nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return impostor->HasFailed(); }));
    RenderContext* context = MakeCanvasContext(100, 100);
    ASSERT_NE(context, nullptr);
    RenderSceneResult result;
    const std::vector<RGBA> pixels = DrawScene(*context, &result);
    // A failed picture does not hold the frame back, and the red at 5,3 comes from the vectors.
    EXPECT_FALSE(result.contentPending);
    EXPECT_EQ(At(pixels, 100, 5, 3), kRed);
    renderer.DestroyRenderContext(context);
}

// The picture of an outside file with masks inside sprites, nested and rendered detached, is the
// content as the canvas draws it at that size.
TEST_F(XVGBitmapsTest, ImpostorOfClippedContentMatchesItsVectors) {
    const std::string swf = TestDataFile("swf/render/acid-clip/test.swf");
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGModelImpl& model = MakeModel("acid-clip", swf);
    model.SetBounds(TBounds2D<float>(glm::vec2(0.0f), glm::vec2(100.0f)));
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(model.GetHandle());
    model.Load();
    // No manual loader is set here, so frames and jobs run until the model stops loading.
    ASSERT_TRUE(RunFramesUntil([&] { return !model.IsLoading(); }));
    auto* impostor = dynamic_cast<XVGImpostor*>(entity->GetImpostor());
    ASSERT_NE(impostor, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunFramesUntil([&] { return impostor->IsReady() || impostor->HasFailed(); }));
    // The timing is printed for information only; nothing checks it.
    std::printf("[impostor] acid-clip: picture ready after %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    image::ImageDataPtr picture = image::LoadImage(model.GetImpostorFile(), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);

    // The same view drawn as vectors into a context of the picture's size.
    const Size2i size = impostor->GetBitmapSize();
    ASSERT_EQ(picture->width, size.width);
    ASSERT_EQ(picture->height, size.height);
    const TBounds2D<float> bounds = entity->GetBounds();
    // The view covers exactly the impostor's size in units around the bounds' centre and maps it
    // onto a viewport of the picture's pixel size, so each drawn pixel lines up with one picture
    // pixel.
    const glm::vec2 half = impostor->GetSize() * 0.5f;
    ViewParams view;
    view.camera.SetOrthographic(bounds.GetCenter().x - half.x, bounds.GetCenter().x + half.x,
                                bounds.GetCenter().y + half.y, bounds.GetCenter().y - half.y, -1, 1);
    view.viewport = glm::vec4(0, 0, size.width, size.height);
    // Switched off so the scene is drawn as vectors rather than through the very impostor being
    // compared; it is switched back on after the loop.
    services->GetDrawing().SetImpostorsEnabled(false);
    RenderContextDesc desc("vectors", 1);  // multisampled as the impostor's target is
    RenderContext* context = renderer.CreateRenderContext(size, desc);
    ASSERT_NE(context, nullptr);
    // Starting as pending makes the loop run at least once. It then runs until nothing is pending
    // and quality is as desired, for at most 30 frames, keeping the last frame read back.
    RenderSceneResult result{.contentPending = true};
    std::vector<RGBA> drawn;
    for (int32_t frame = 0; frame < 30 && (result.contentPending || result.belowDesiredQuality); ++frame) {
        renderer.BeginFrame();
        context->Clear();
        result = CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), view, false);
        renderer.EndFrame();
        drawn = Read(*context);
        (void)jobs.Settle();
    }
    services->GetDrawing().SetImpostorsEnabled(true);
    renderer.DestroyRenderContext(context);
    int32_t differing = 0, content = 0;
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            const RGBA a = At(drawn, size.width, x, y), b = PixelAt(*picture, x, y);
            // A pixel differs when any channel is off by more than 40 of 255; `content` counts the
            // picture's pixels that are not fully transparent.
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)}) > 40) {
                ++differing;
            }
            if (b.a != 0) ++content;
        }
    }
    // At least a tenth of the picture must have content, so two empty images cannot pass. For 128
    // x 128 that means more than 1638 pixels with content, while at most 163 may differ below.
    EXPECT_GT(content, size.width * size.height / 10);
    // Setting TALVO_DUMP to a folder writes both images there as vectors.png and impostor.png.
    if (const char* dump = std::getenv("TALVO_DUMP")) {
        image::WriteImage(size.width * 4, reinterpret_cast<const uint8_t*>(drawn.data()), 4, size.width, size.height,
                          Path(Root::None, std::string(dump) + "/vectors.png"), image::ImageFileFormat::PNG, 0);
        image::WriteImage(*picture, Path(Root::None, std::string(dump) + "/impostor.png"), image::ImageFileFormat::PNG, 0);
    }
    // Multisampled and drawn alike: edges may round differently, nothing more.
    EXPECT_LE(differing, size.width * size.height / 100) << differing << " pixels differ";
}

TEST_F(XVGBitmapsTest, SwfImpostorShowsItsLowResolutionPictureUntilTheConvertersPictureLoads) {
    ManualXVGLoader loader;
    SetXVGLoader(&loader);
    XVGModelImpl& model = MakeModel("wide");
    // The final picture is 600 pixels wide and the low-resolution one 256 wide, both written under
    // the temporary folder.
    SwfImpostorModel* handle = CreateSWFImpostor(GetModelManager(), model.GetHandle(), 600, 256,
                                                 Path(Root::None, folder.Path()));
    ASSERT_NE(handle, nullptr);
    ModelPtr<SwfImpostorModel> owned = GetModelManager().MakeOwned(handle);
    SWFImpostorImpl& impostor = *SWFImpostorImpl::FromHandle(handle);
    ASSERT_EQ(loader.requests.size(), 1u) << "the converter starts the model's load";
    loader.Deliver(TwoColourFrame(300.0f, 100.0f), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(300.0f, 100.0f)));

    const SwfImpostorImage first = impostor.GetImage();
    EXPECT_NE(first.texture, nullptr);
    EXPECT_FALSE(first.final);
    EXPECT_NE(impostor.GetLowResState(), SWFImpostorImpl::LowResState::NotDrawn);
    ASSERT_NE(impostor.GetLowResImage(), nullptr);
    // 256 wide at the frame's 3:1 shape: 256 / 3 = 85.3, kept as 85.
    EXPECT_EQ(impostor.GetLowResImage()->GetSize(), Size2i(256, 85));

    bool final = false;
    // Frames run until the converter's picture replaces the low-resolution one.
    ASSERT_TRUE(RunFramesUntil([&] { return (final = impostor.GetImage().final); }));
    image::ImageDataPtr picture = image::LoadImage(impostor.GetImpostorPath(), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    // 600 / 3 = 200 rows; the red covers x 0 to 300 and y 0 to 50, and the blue covers y 100 to
    // 200.
    ASSERT_EQ(picture->width, 600);
    ASSERT_EQ(picture->height, 200);
    EXPECT_EQ(PixelAt(*picture, 10, 10), kRed);
    EXPECT_EQ(PixelAt(*picture, 590, 10), kClear);
    EXPECT_EQ(PixelAt(*picture, 590, 190), kBlue);

    // A narrower picture renders into the same context and reads back its own size.
    SWFToPNGConverter& converter = services->GetBitmaps().GetConverter();
    const Path narrow(Root::None, folder.File("narrow.png"));
    bool written = false;
    // The callback keeps only the success flag; the bounds it receives are ignored.
    converter.Request(model.GetHandle(), 200, narrow, [&](XVGModel*, TBounds2D<float>, bool ok) { written = ok; });
    ASSERT_TRUE(RunFramesUntil([&] { return written; }));
    // The context stays 600 x 200 even though only 200 pixels of width were asked for.
    EXPECT_EQ(converter.GetContext()->GetSize(), Size2i(600, 200));
    picture = image::LoadImage(narrow, image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 200);
    // 200 / 3 = 66.7, kept as 66; the red then covers x 0 to 100 and y 0 to 16, and the blue y 33
    // to 66.
    EXPECT_EQ(picture->height, 66);
    EXPECT_EQ(PixelAt(*picture, 5, 5), kRed);
    EXPECT_EQ(PixelAt(*picture, 195, 60), kBlue);

    // The converter's hidden entity was the model's first: the model's impostor is its tree's picture.
    auto* modelImpostor = dynamic_cast<XVGImpostor*>(model.FindImpostor());
    ASSERT_NE(modelImpostor, nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return modelImpostor->IsReady() || modelImpostor->HasFailed(); }));
    picture = image::LoadImage(model.GetImpostorFile(), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    EXPECT_EQ(PixelAt(*picture, 20, 10), kRed);
    EXPECT_EQ(PixelAt(*picture, 200, 70), kBlue);

    // The path is copied while the impostor is still alive; releasing `owned` releases the SWF
    // impostor model and, as checked, its file.
    const std::string file = impostor.GetImpostorPath().GetString();
    owned.reset();
    EXPECT_FALSE(fs::exists(file)) << "the picture lives as long as its model";
}

}  // namespace
}  // namespace talvo::render::test
