// Outside SWF files drawn through the whole road (the XVG loader's job: reading, shape conversion,
// display lists, merging; the XVG model, the entity tree and its entities; the canvas) at their stage size on their background colour, read
// back headless and compared with the picture an independent player drew. Renderers anti-alias
// edges differently, so a pixel counts as differing only beyond a per-channel tolerance, and a case
// matches while the differing pixels stay within a budget that edges alone use up. The cases that
// cannot match are listed with the reason and only reported. Every drawn and difference picture goes to the build folder.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "text/fonts/FontManager.h"
#include "vector/io/StreamReader.h"
#include "vector/swf/SwfReader.h"
#include "vector/swf/Tags.h"

namespace talvo::render::test {
namespace {

namespace fs = std::filesystem;

// A channel within 40 of the other player's counts as the same colour: edge pixels of the two
// anti-aliasing schemes differ by up to half their coverage, interior pixels by rounding only.
constexpr int32_t kTolerance = 40;
// Differing pixels allowed: one in 25 (4 %), the share of edge pixels in these small pictures of
// thin lines and text (a one-pixel band round every outline).
constexpr double kOutlierShare = 0.04;

struct Case {
    const char* name;
    // Empty: the picture must match; else why it cannot.
    const char* differs = "";
};

const Case kCases[] = {
    {"acid-bitmap-fill"},
    {"acid-chars"},
    {"acid-clip"},
    {"acid-color-0"},
    {"acid-gradient"},
    {"acid-large", "the picture shows frame 500 (its sprite moves every frame); only the first frame is read"},
    {"acid-text-3"},
    {"color_transform_issue_9698"},
    // Their labels are editable text fields, which are not drawn: a few hundred pixels.
    {"filters_bevel"},
    {"filters_color_matrix"},
    {"filters_drop_shadow"},
    {"filters_glow"},
    {"gradient_nonsequential_ratios"},
    {"gradient_same_ratios"},
    {"simple_shapes_gradients_focal_radial"},
    {"simple_shapes_gradients_gradients"},
    {"simple_shapes_gradients_radial"},
    {"simple_shapes_gradients_reflect"},
    {"simple_shapes_gradients_repeat"},
    {"simple_shapes_heavy_tesselation"},
    {"simple_shapes_layers"},
    {"simple_shapes_masks"},
    {"simple_shapes_overlaps"},
    {"simple_shapes_strokes_scale"},
    {"simple_shapes_winding_rule"},
};

struct Stage {
    TBounds2D<float> rect;  // pixels
    Color background{1.0f, 1.0f, 1.0f, 1.0f};
};

// The stage rectangle and the background colour the file sets in its first frame.
bool ReadStage(const std::string& file, Stage& stage) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xvg::InputMemoryStream source(bytes.data(), static_cast<uint32_t>(bytes.size()));
    xvg::swf::SwfReader reader = xvg::swf::OpenSwfReader(source, nullptr);
    if (!reader.IsValid()) return false;
    const xvg::swf::RECT& r = reader.GetFrameSize();
    const float x0 = static_cast<float>(r.xmin.GetRaw()), x1 = static_cast<float>(r.xmax.GetRaw());
    const float y0 = static_cast<float>(r.ymin.GetRaw()), y1 = static_cast<float>(r.ymax.GetRaw());
    stage.rect = TBounds2D<float>(glm::vec2(std::min(x0, x1), std::min(y0, y1)) / 20.0f,
                                  glm::vec2(std::max(x0, x1), std::max(y0, y1)) / 20.0f);
    while (true) {
        xvg::swf::TagEntry entry = reader.NextTag();
        const xvg::swf::TagCode code = entry.tag->code;
        if (code == xvg::swf::TagCode::End || code == xvg::swf::TagCode::ShowFrame || reader.IsAtEnd()) return true;
        if (auto* colour = dynamic_cast<xvg::swf::SETBACKGROUNDCOLOR*>(entry.tag.get())) {
            stage.background = Color(colour->r / 255.0f, colour->g / 255.0f, colour->b / 255.0f, 1.0f);
        }
    }
}

struct Comparison {
    int32_t differing = 0;
    double meanError = 0.0;  // mean absolute channel difference over all pixels
    int32_t maxError = 0;
};

Comparison Compare(const std::vector<RGBA>& drawn, const image::ImageData& expected, std::vector<RGBA>& diff) {
    Comparison c;
    diff.assign(drawn.size(), RGBA{0, 0, 0, 255});
    double total = 0.0;
    for (int32_t y = 0; y < expected.height; ++y) {
        const uint8_t* row = expected.Row(y);
        for (int32_t x = 0; x < expected.width; ++x) {
            const RGBA& d = drawn[static_cast<size_t>(y) * expected.width + x];
            const uint8_t* e = row + 4 * x;
            const int32_t errors[3] = {std::abs(d.r - e[0]), std::abs(d.g - e[1]), std::abs(d.b - e[2])};
            const int32_t worst = std::max({errors[0], errors[1], errors[2]});
            total += errors[0] + errors[1] + errors[2];
            c.maxError = std::max(c.maxError, worst);
            if (worst > kTolerance) {
                ++c.differing;
                diff[static_cast<size_t>(y) * expected.width + x] = RGBA{255, 0, 0, 255};
            } else {
                const auto grey = static_cast<uint8_t>(std::min(255, worst * 4));
                diff[static_cast<size_t>(y) * expected.width + x] = RGBA{grey, grey, grey, 255};
            }
        }
    }
    c.meanError = total / (3.0 * expected.width * expected.height);
    return c;
}

bool WritePng(const std::vector<RGBA>& pixels, int32_t width, int32_t height, const std::string& file) {
    return image::WriteImage(width * 4, reinterpret_cast<const uint8_t*>(pixels.data()), 4, width, height,
                             Path(Root::None, file), image::ImageFileFormat::PNG, 0);
}

// Beside the test program, so that a build's pictures stay with it.
std::string OutputFolder() {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path() / "xvg-render-cases";
    fs::create_directories(folder, error);
    return folder.string();
}

class XVGRenderCasesTest : public CanvasWithJobsTest {
protected:
    void SetUp() override {
        CanvasWithJobsTest::SetUp();
        if (HasFatalFailure()) return;
        caches = std::make_unique<GlyphCaches>(fonts);
    }
    void TearDown() override {
        jobs.Settle();
        CanvasWithJobsTest::TearDown();
        caches.reset();
    }

    // Draws the file's first frame over its stage, settled (at most 50 frames).
    std::vector<RGBA> DrawCase(const std::string& name, const std::string& swf, const Stage& stage) {
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        SceneImpl& impl = *scene->GetImpl();
        const glm::vec2 size = stage.rect.GetSize();
        const auto width = static_cast<int32_t>(std::lround(size.x));
        const auto height = static_cast<int32_t>(std::lround(size.y));
        scene->CreateEntity(MakeShape(Rect(stage.rect.min.x, stage.rect.min.y, stage.rect.max.x, stage.rect.max.y,
                                           FillStyle(stage.background))));
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), caches.get(), name, Path(Root::None, swf),
                                              Path(Root::None, folder.File("cache")));
        models.push_back(GetModelManager().MakeOwned(model));
        XVGEntityImpl* entity = CreateXVGEntity(impl);
        entity->SetModel(model);
        XVGModelImpl::FromHandle(model)->Load();

        RenderContext* context = MakeCanvasContext(width, height);
        if (context == nullptr) return {};
        ViewParams view;
        view.camera.SetOrthographic(stage.rect.min.x, stage.rect.max.x, stage.rect.max.y, stage.rect.min.y, -1, 1);
        view.viewport = glm::vec4(0, 0, width, height);
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (frames = 0; frames < 50 && (result.contentPending || result.belowDesiredQuality);) {
            ++frames;
            renderer.BeginFrame();
            context->Clear();
            result = CanvasRenderer::Get().RenderScene(*context, impl, view, false);
            renderer.EndFrame();
            pixels = Read(*context);
            // A heavy tessellation may outlast one settling: the next frames wait for it.
            (void)jobs.Settle();
        }
        EXPECT_FALSE(result.contentPending) << name << ": still loading after 50 frames";
        renderer.DestroyRenderContext(context);
        return pixels;
    }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
    talvo::test::TempFolder folder;
    std::vector<ModelPtr<XVGModel>> models;
    int32_t frames = 0;
};

TEST_F(XVGRenderCasesTest, FirstFramesMatchTheOtherPlayersPictures) {
    const std::string root = TestDataFile("swf/render");
    TALVO_REQUIRE_OUTSIDE_DATA(root);
    const std::string out = OutputFolder();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = root + "/" + c.name;
        const std::string swf = dir + "/test.swf";
        if (!fs::exists(swf) || !fs::exists(dir + "/expected.png")) {
            std::printf("[render case] %-38s absent\n", c.name);
            continue;
        }
        Stage stage;
        ASSERT_TRUE(ReadStage(swf, stage));
        image::ImageDataPtr expected = image::LoadImage(Path(Root::None, dir + "/expected.png"), image::ImageAllocPadding::Exact);
        ASSERT_TRUE(expected);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<RGBA> drawn = DrawCase(c.name, swf, stage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(drawn.size(), static_cast<size_t>(expected->width) * expected->height)
            << "stage " << stage.rect.GetSize().x << " x " << stage.rect.GetSize().y;
        std::vector<RGBA> diff;
        const Comparison result = Compare(drawn, *expected, diff);
        const double share = static_cast<double>(result.differing) / (expected->width * expected->height);
        const bool matches = share <= kOutlierShare;
        std::printf("[render case] %-38s %4dx%-4d %2d frames %5.1f s differing %6d (%5.2f%%) mean %5.2f max %3d  %s%s\n",
                    c.name, expected->width, expected->height, frames, seconds, result.differing, 100.0 * share,
                    result.meanError,
                    result.maxError, matches ? "matches" : "differs", *c.differs ? (std::string(": ") + c.differs).c_str() : "");
        EXPECT_TRUE(WritePng(drawn, expected->width, expected->height, out + "/" + c.name + "-drawn.png"));
        EXPECT_TRUE(WritePng(diff, expected->width, expected->height, out + "/" + c.name + "-diff.png"));
        if (*c.differs == '\0') {
            EXPECT_TRUE(matches) << result.differing << " pixels differ by more than " << kTolerance;
        }
    }
}

}  // namespace
}  // namespace talvo::render::test
