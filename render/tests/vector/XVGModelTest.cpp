// The XVG model and entity over a loader the test answers: one load per model, the child models
// made from the frame, the file names under the cache folder, and the entity's content, bounds and
// impostor through the model's life.

#include <memory>

#include "foundation/log/LogCapture.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/tests/vector/VectorFakes.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "text/fonts/FontManager.h"

namespace talvo::render::test {
namespace {

// Each test builds an XVGModelImpl with Make, starts it with Load and then answers the request
// itself through the fixture's ManualXVGLoader, with Deliver or Fail, before checking the model
// and any XVGEntityImpl shown with it. The fixture owns every model through `models`, so clearing
// that vector destroys them in the middle of a test, which is how destruction while a request is
// pending or while entities still show the model is checked. The impostor factory records the file
// name it is asked for and the last FakeImpostor it made. kUnit is the bounds an entity reports
// while its model is neither sized nor loaded.
const TBounds2D<float> kUnit(glm::vec2(0.0f), glm::vec2(1.0f));

// A frame of two squares placed side by side, a font of two glyphs whose second outline is missing,
// a text of that font and a bitmap named by a fill.
std::shared_ptr<const xvg::FrameDef> SmallFrame() {
    auto frame = std::make_shared<xvg::FrameDef>();
    for (int32_t id : {1, 2}) {
        xvg::ShapeDef def;
        def.id = id;
        def.shape = Shape2D::Create();
        def.shape->ClosePath();
        def.shape->AddRect(glm::dvec2(0.0), glm::dvec2(10.0));
        // Shape 1 gets a solid fill, and shape 2 a bitmap fill that names image 7 with nullptr in
        // place of an image model; the test of child models expects that fill to point at the
        // model's image model for 7 after loading.
        def.shape->SetStyle(id == 1 ? FillStyle(Color(1, 0, 0, 1)) : FillStyle(BitmapFillDef(7, nullptr, BitmapWrapMode::Repeat, glm::mat3(1.0f))));
        frame->shapes[id] = std::move(def);
    }
    xvg::ShapeDef glyph;
    glyph.id = xvg::kFirstGlyphShapeId;
    glyph.shape = Shape2D::Create();
    glyph.shape->ClosePath();
    glyph.shape->AddRect(glm::dvec2(0.0, -0.7), glm::dvec2(0.5, 0.0));
    frame->shapes[glyph.id] = std::move(glyph);
    xvg::FontDef font;
    font.fontId = 3;
    // Glyph 0 maps to the glyph shape defined above, and glyph 1 to kFirstGlyphShapeId + 1, which
    // the frame has no shape for. That missing outline is what the single "codepoint 1" warning
    // and the failed outline lookup expect.
    font.glyphShapes = {{0, xvg::kFirstGlyphShapeId}, {1, xvg::kFirstGlyphShapeId + 1}};
    frame->fonts[3] = font;
    xvg::TextDef text;
    text.id = 4;
    // The second glyph names font 9, which frame->fonts does not hold; the tests only require that
    // text 4 still gets a text model.
    text.glyphs = {xvg::TextGlyph{.x = 0, .y = 20, .scale = 20, .fontId = 3, .glyphIndex = 0},
                   xvg::TextGlyph{.x = 10, .y = 20, .scale = 20, .fontId = 9, .glyphIndex = 0}};
    text.bounds = TBounds2D<float>(glm::vec2(0.0f), glm::vec2(400.0f));
    frame->texts[4] = std::move(text);
    frame->images[7] = xvg::ImageDef{Path(Root::None, "/nonexistent/7.png"), 4, 4};
    xvg::InstanceDef first;
    first.characterId = 1;
    first.kind = xvg::InstanceKind::Shape;
    first.depth = 1;
    xvg::InstanceDef second = first;
    second.characterId = 2;
    second.depth = 2;
    // glm::mat3 is column-major, so column 2 is the translation: the second square sits at x = 20.
    // With the squares spanning 0..10 and 20..30 across and 0..10 down, the frame covers 30 x 10,
    // the bounds the tests deliver with it.
    second.matrix[2] = glm::vec3(20.0f, 0.0f, 1.0f);
    frame->displayList = {first, second};
    return frame;
}

class XVGModelTest : public CanvasTest {
protected:
    // The test stops early when the canvas base fixture fails fatally, because it would have no
    // renderer to build on. The loader and the impostor factory are set through global setters, so
    // every model and entity created in the test uses them.
    void SetUp() override {
        CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        caches = std::make_unique<GlyphCaches>(fonts);
        drawing = std::make_unique<VectorDrawing>(renderer, CanvasRenderer::Get());
        SetXVGLoader(&loader);
        SetXVGImpostorFactory([this](EntityImpl&, const Path& file) {
            impostorFile = file.GetString();
            auto made = std::make_unique<FakeImpostor>();
            impostor = made.get();
            return made;
        });
    }
    // Models go first, while the loader and factory are still set, because destroying a pending
    // model withdraws its request from the loader. Caches go last, since each model was made with
    // caches.get().
    void TearDown() override {
        models.clear();
        drawing.reset();
        CanvasTest::TearDown();
        SetXVGImpostorFactory(nullptr);
        SetXVGLoader(nullptr);
        caches.reset();
    }

    // With the name "deck" and the cache root "/cache", the model's folder is "/cache/deck".
    // Bitmaps are then asked for in "/cache/deck/bitmaps" and the impostor file is
    // "/cache/deck/impostor-v16.png". The returned impl pointer is valid only while `models` holds
    // the model.
    XVGModelImpl* Make(const std::string& name) {
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), caches.get(), name, Path(Root::None, "/data/deck.swf"),
                                              Path(Root::None, "/cache"));
        models.push_back(GetModelManager().MakeOwned(model));
        return XVGModelImpl::FromHandle(model);
    }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
    std::unique_ptr<VectorDrawing> drawing;
    ManualXVGLoader loader;
    // Stays null until the factory runs; the failure and no-cache-folder tests rely on that to
    // show no impostor was ever made.
    FakeImpostor* impostor = nullptr;
    std::string impostorFile;
    std::vector<ModelPtr<XVGModel>> models;
};

TEST_F(XVGModelTest, LoadsOnceAndKeepsItsBoundsUntilTheFrameArrives) {
    XVGModelImpl* model = Make("deck");
    int32_t calls = 0;
    bool loadResult = false;
    model->OnLoaded([&](bool ok) {
        ++calls;
        loadResult = ok;
    });
    const TBounds2D<float> shown(glm::vec2(0.0f), glm::vec2(300.0f, 200.0f));
    model->SetBounds(shown);
    model->Load();
    // The second Load, issued while the first is still pending, must not add a request.
    model->Load();
    ASSERT_EQ(loader.requests.size(), 1u);
    EXPECT_EQ(loader.requests[0].bitmapFolder, "/cache/deck/bitmaps");
    EXPECT_TRUE(model->IsLoading());
    TBounds2D<float> bounds;
    model->GetBounds(bounds);
    EXPECT_EQ(bounds, shown);

    const TBounds2D<float> frameBounds(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f));
    loader.Deliver(std::make_shared<xvg::FrameDef>(), frameBounds);
    EXPECT_TRUE(model->IsLoaded());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loadResult);
    // Once loaded, the frame's bounds win: the 300 x 200 set here is ignored and 30 x 10 is
    // reported.
    model->SetBounds(shown);
    model->GetBounds(bounds);
    EXPECT_EQ(bounds, frameBounds);
    // Deliver consumed the request, so an empty list shows a loaded model does not ask again.
    model->Load();
    EXPECT_TRUE(loader.requests.empty());
}

TEST_F(XVGModelTest, FailureIsFinal) {
    XVGModelImpl* model = Make("deck");
    model->Load();
    loader.Fail();
    EXPECT_TRUE(model->HasFailed());
    // Starts true so that false proves the callback ran at once; the 0 that OnLoaded returns is
    // checked alongside it.
    bool result = true;
    EXPECT_EQ(model->OnLoaded([&](bool ok) { result = ok; }), 0);
    EXPECT_FALSE(result);
    model->Load();
    EXPECT_TRUE(loader.requests.empty());
}

TEST_F(XVGModelTest, DestroyingAPendingModelWithdrawsItsListener) {
    XVGModelImpl* model = Make("deck");
    model->Load();
    ASSERT_EQ(loader.requests.size(), 1u);
    // This destroys the only owner of the still-pending model, which must cancel its request at
    // the loader; `model` dangles from here on.
    models.clear();
    EXPECT_EQ(loader.cancels, 1);
    EXPECT_TRUE(loader.requests.empty());
    (void)model;
}

TEST_F(XVGModelTest, MakesChildModelsFacesAndFileNamesFromTheFrame) {
    // Created before the load so that the glyph warning raised while the frame is converted is
    // captured.
    log::LogCapture log;
    XVGModelImpl* model = Make("deck");
    model->Load();
    loader.Deliver(SmallFrame(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));
    ASSERT_TRUE(model->IsLoaded());

    EXPECT_NE(model->FindShapeModel(1), nullptr);
    EXPECT_NE(model->FindShapeModel(xvg::kFirstGlyphShapeId), nullptr);  // glyph shapes too
    ASSERT_NE(model->FindShapeModel(2), nullptr);
    ASSERT_NE(model->FindImageModel(7), nullptr);
    ASSERT_NE(model->FindImage(7), nullptr);
    // The image's name is built from the model name, "-bitmap-" and the image id.
    EXPECT_EQ(model->FindImage(7)->GetImpl()->GetName(), "deck-bitmap-7");
    // The bitmap fill of shape 2 draws from the frame's image 7.
    const BitmapFillDef* bitmap = nullptr;
    for (const FillStyle& fill : model->FindShapeModel(2)->GetImpl()->GetShape().GetFillStyles()) {
        if (fill.GetBitmap() != nullptr) bitmap = fill.GetBitmap();
    }
    ASSERT_NE(bitmap, nullptr);
    // Both sides are brought to RenderModelImpl so that the fill's image model and the one the
    // model keeps for image 7 are compared as the same object.
    EXPECT_EQ(static_cast<RenderModelImpl*>(static_cast<ImageModelImpl*>(bitmap->imageModel)), model->FindImageModel(7)->GetModelImpl());

    // The font keeps the glyph it has an outline for and warns once about the other.
    EXPECT_TRUE(model->FindFontFace(3).IsValid());
    const std::vector<std::string> warnings = log.Messages(log::LogLevel::Warn);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "XVGModelImpl: Could not find glyph for font#3 codepoint 1"), 1);
    GlyphOutline outline;
    EXPECT_TRUE(fonts.GetGlyphOutline(text::GlyphKey(model->FindFontFace(3), 0), outline));
    EXPECT_FALSE(fonts.GetGlyphOutline(text::GlyphKey(model->FindFontFace(3), 1), outline));
    EXPECT_NE(model->FindTextModel(4), nullptr);

    EXPECT_EQ(model->GetImpostorFile().GetString(), "/cache/deck/impostor-v16.png");
}

TEST_F(XVGModelTest, ANameThatWouldLeaveTheCacheFolderIsHashed) {
    for (const char* name : {"..", "a/../../b", ""}) {
        SCOPED_TRACE(name);
        // A name that could climb out of "/cache", or an empty one, must still give a folder
        // starting with "/cache/xvg-" and holding no ".." after its first character.
        const std::string folder = Make(name)->GetCacheFolder().GetString();
        // rfind with position 0 only matches at the start, so this is a starts-with test.
        EXPECT_EQ(folder.rfind("/cache/xvg-", 0), 0u) << folder;
        EXPECT_EQ(folder.find("..", 1), std::string::npos) << folder;
    }
}

TEST_F(XVGModelTest, EntityBuildsItsContentAndSharesTheImpostorOnceLoaded) {
    XVGModelImpl* model = Make("deck");
    SceneImpl& impl = *scene->GetImpl();
    XVGEntityImpl* first = CreateXVGEntity(impl);
    first->SetModel(model->GetHandle());
    EXPECT_EQ(first->GetBounds(), kUnit);  // the model's stored bounds until it loads
    model->Load();
    loader.Deliver(SmallFrame(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));

    EXPECT_EQ(first->GetBounds(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));
    std::vector<EntityImpl*> children;
    // The child list is circular around its head node: the walk starts at head->next and ends when
    // it comes back to the head.
    for (IntrusiveListNode* n = first->GetChildList()->next; n != first->GetChildList(); n = n->next) {
        children.push_back(EntityImpl::FromSiblingNode(n));
    }
    ASSERT_EQ(children.size(), 2u);
    // children[1] is the second placement (depth 2), carrying the 20-pixel translation from
    // SmallFrame.
    EXPECT_EQ(children[1]->GetTransform().translation, glm::dvec2(20.0, 0.0));
    // Every shape shown has its coarse level asked for.
    auto* shape = static_cast<ShapeModelImpl*>(children[0]->GetModel());
    EXPECT_NE(shape->GetLOD(1).GetState(), ShapeModelImpl::LODState::None);

    ASSERT_NE(impostor, nullptr);
    EXPECT_EQ(impostorFile, "/cache/deck/impostor-v16.png");
    XVGEntityImpl* second = CreateXVGEntity(impl);
    second->SetModel(model->GetHandle());  // already loaded: built at once
    // The second entity is built as soon as SetModel is called, and it must reuse the first
    // entity's impostor rather than ask the factory again.
    EXPECT_EQ(second->GetImpostor(), first->GetImpostor());
    // Users are listed in the order they attached.
    EXPECT_EQ(impostor->users, (std::vector<EntityImpl*>{first, second}));

    // Moving built content does not grow the entity.
    children[1]->SetTransform(Affine2D(glm::dvec2(500.0, 0.0)));
    EXPECT_EQ(first->GetBounds(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));

    // Destroying an entity must take it off the shared impostor's users while the other stays
    // attached.
    impl.DestroyEntity(first);
    EXPECT_EQ(impostor->users, (std::vector<EntityImpl*>{second}));
}

TEST_F(XVGModelTest, EntityShownBeforeTheModelIsSizedTakesTheSizeWhenItComes) {
    XVGModelImpl* model = Make("deck");
    XVGEntityImpl* early = CreateXVGEntity(*scene->GetImpl());
    early->SetModel(model->GetHandle());
    EXPECT_EQ(early->GetBounds(), kUnit);
    const TBounds2D<float> shown(glm::vec2(10.0f, 20.0f), glm::vec2(310.0f, 220.0f));
    model->SetBounds(shown);
    // While unloaded, the entity follows the model's SetBounds at once, without a new SetModel.
    EXPECT_EQ(early->GetBounds(), shown);
    model->Load();
    // Failure settles the model, so the later SetBounds(kUnit) must not reach the entity.
    loader.Fail();
    model->SetBounds(kUnit);
    EXPECT_EQ(early->GetBounds(), shown) << "a settled model's size is final";
}

TEST_F(XVGModelTest, EntityOfAFailedModelStaysEmptyWithoutImpostor) {
    XVGModelImpl* model = Make("deck");
    model->SetBounds(TBounds2D<float>(glm::vec2(0.0f), glm::vec2(40.0f, 20.0f)));
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(model->GetHandle());
    model->Load();
    loader.Fail();
    // A failed load builds no content and never calls the factory; the entity keeps the bounds set
    // before the load.
    EXPECT_EQ(entity->GetFirstChild(), nullptr);
    EXPECT_EQ(entity->GetImpostor(), nullptr);
    EXPECT_EQ(impostor, nullptr);
    EXPECT_EQ(entity->GetBounds(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(40.0f, 20.0f)));
}

TEST_F(XVGModelTest, AModelWithoutACacheFolderHasNoImpostor) {
    // CreateXVGModel takes no cache folder, unlike Make, which goes through CreateXVGModelNamed
    // with "/cache".
    XVGModel* handle = CreateXVGModel(GetModelManager(), caches.get(), "loose", Path(Root::None, "/data/deck.swf"));
    models.push_back(GetModelManager().MakeOwned(handle));
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(handle);
    XVGModelImpl::FromHandle(handle)->Load();
    loader.Deliver(SmallFrame(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(40.0f, 20.0f)));
    EXPECT_NE(entity->GetFirstChild(), nullptr);
    // Its picture would be written wherever the process stands.
    EXPECT_EQ(entity->GetImpostor(), nullptr);
    EXPECT_EQ(impostor, nullptr);
}

TEST_F(XVGModelTest, AModelDestroyedBeforeItsEntitiesLeavesThemWithoutImpostor) {
    XVGModelImpl* model = Make("deck");
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(model->GetHandle());
    model->Load();
    loader.Deliver(SmallFrame(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));
    ASSERT_NE(entity->GetImpostor(), nullptr);
    // The loaded model is destroyed while its entity lives: the entity must let go of the
    // impostor, the model and its built children.
    models.clear();
    EXPECT_EQ(entity->GetImpostor(), nullptr);
    EXPECT_EQ(entity->GetModel(), nullptr);
    EXPECT_EQ(entity->GetFirstChild(), nullptr);  // the content drew from the model's shapes
    RenderContext* context = MakeCanvasContext(64, 64);
    ASSERT_NE(context, nullptr);
    // Drawing the scene afterwards checks that nothing the entity kept refers to the destroyed
    // model.
    DrawScene(*context);  // draws nothing of it, touches nothing freed
}

TEST_F(XVGModelTest, ANamedSpriteListsItsGroupAndEverythingBelowIt) {
    // The two squares go into a sprite named "walker", placed faded beside a lone square.
    auto frame = std::make_shared<xvg::FrameDef>(std::move(*std::const_pointer_cast<xvg::FrameDef>(SmallFrame())));
    xvg::SpriteDef& sprite = frame->sprites[6];
    sprite.name = "walker";
    // The sprite takes over both squares of SmallFrame's display list, while the top level keeps
    // square 1 and puts the sprite at depth 2 with a half color transform.
    sprite.displayList = frame->displayList;
    xvg::InstanceDef placed;
    placed.characterId = 6;
    placed.kind = xvg::InstanceKind::Sprite;
    placed.depth = 2;
    placed.colorTransform = Cxform(0.5f);
    frame->displayList = {frame->displayList[0], placed};

    XVGModelImpl* model = Make("deck");
    XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
    entity->SetModel(model->GetHandle());
    model->Load();
    loader.Deliver(frame, TBounds2D<float>(glm::vec2(0.0f), glm::vec2(30.0f, 10.0f)));

    std::vector<EntityImpl*> top;
    for (IntrusiveListNode* n = entity->GetChildList()->next; n != entity->GetChildList(); n = n->next) {
        top.push_back(EntityImpl::FromSiblingNode(n));
    }
    ASSERT_EQ(top.size(), 2u);
    EntityImpl* group = top[1];
    EXPECT_EQ(group->GetColorTransformRef(), Cxform(0.5f));
    ASSERT_TRUE(HasChildList(group->GetKind()));
    // The named entry must list the sprite's group first, then each entity below it in child
    // order: with the two squares, 3 in all.
    std::vector<Entity*> expected{group->GetHandle()};
    auto* groupImpl = static_cast<EntityGroupImpl*>(group);
    for (IntrusiveListNode* n = groupImpl->GetChildList()->next; n != groupImpl->GetChildList(); n = n->next) {
        expected.push_back(EntityImpl::FromSiblingNode(n)->GetHandle());
    }
    ASSERT_EQ(expected.size(), 3u);
    const std::vector<XVGNamedEntities>& named = entity->GetNamedEntities();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "walker");
    EXPECT_EQ(named[0].entities, expected);
}

}  // namespace
}  // namespace talvo::render::test
