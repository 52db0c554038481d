// Outside SWF files drawn through the whole road (the XVG loader's job: reading, shape conversion,
// display lists, merging; the XVG model, the entity tree and its entities; the canvas) at their
// stage size on their background colour, read back headless and compared with the picture an
// independent player drew. Renderers anti-alias edges differently, so a pixel counts as differing
// only where no pixel within one pixel of it in the other picture is within a per-channel tolerance
// (either way round): an edge drawn half a pixel aside costs nothing, a missing letter or hairline
// costs all its pixels. A case matches while the differing pixels stay within a small budget.
// Editable text fields, which the viewer does not draw, are left out of the comparison by their
// bounds. The cases that cannot match are listed with the reason and only reported. Every drawn and
// difference picture goes to the build folder.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/vector/StrokeCases.h"
#include "render/tests/vector/VectorRoadFixture.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGLoaderService.h"
#include "render/vector/XVGModel.h"
#include "text/fonts/FontManager.h"
#include "vector/io/StreamReader.h"
#include "vector/swf/Conversions.h"
#include "vector/swf/SwfReader.h"
#include "vector/swf/Tags.h"

namespace talvo::render::test {
namespace {

namespace fs = std::filesystem;

// A channel within 40 of the other player's counts as the same colour: edge pixels of the two
// anti-aliasing schemes differ by up to half their coverage, interior pixels by rounding only.
constexpr int32_t kTolerance = 40;
// Differing pixels allowed: 3 in 1000 of those compared. Edges no longer use the budget up (a
// neighbour matches), so what is left is what is drawn wrong.
constexpr double kOutlierShare = 0.003;

struct Case {
    const char* name;
    // Empty: the picture must match; else why it cannot.
    const char* differs = "";
    // A case that cannot match because the other player anti-aliases its edges: still every
    // differing pixel must be one it shades part-way between two colours drawn beside it, so that
    // a shape drawn too wide, too narrow or in the wrong place fails.
    bool edgesOnly = false;
};

const Case kCases[] = {
    {"acid-bitmap-fill"},
    {"acid-chars"},
    {"acid-clip",
     "along every shape's outline the other player shades the edge pixels part-way (anti-aliased), which a picture of "
     "one sample a pixel does not; only edge pixels differ",
     true},
    {"acid-color-0"},
    {"acid-gradient"},
    {"acid-large", "the picture shows frame 500 (its sprite moves every frame); only the first frame is read"},
    {"acid-text-3"},
    {"color_transform_issue_9698"},
    // Their labels are editable text fields: left out by their bounds.
    {"filters_bevel", "the bevel's lit and shaded rims fall a pixel or two from the other player's along the curved "
                      "strokes, and its circles' edges are anti-aliased there (see acid-clip)"},
    {"filters_color_matrix"},
    {"filters_drop_shadow", "its circles' edges are anti-aliased there (see acid-clip), and the shadows' rims differ by "
                            "more than a pixel along the curved strokes"},
    {"filters_glow", "its circles' edges are anti-aliased there (see acid-clip), and the glows' rims differ by more "
                     "than a pixel along the curved strokes"},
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
    {"simple_shapes_strokes_scale",
     "its one-pixel lines and stroke edges lie on pixel boundaries, where the other player shades the pixels on both "
     "sides by half and a picture of one sample a pixel one pixel whole (two differing pixels a unit of length); every "
     "differing pixel is one it shades part-way",
     true},
    {"simple_shapes_winding_rule"},
};

struct Stage {
    TBounds2D<float> rect;  // pixels
    Color background{1.0f, 1.0f, 1.0f, 1.0f};
    // Where the first frame places editable text fields, in the picture's pixels.
    std::vector<TBounds2D<float>> editTexts;
};

// The bounding box of the four transformed corners.
TBounds2D<float> TransformedBounds(const TBounds2D<float>& b, const glm::mat3& m) {
    TBounds2D<float> out;
    for (const glm::vec2 corner : {b.min, glm::vec2(b.max.x, b.min.y), b.max, glm::vec2(b.min.x, b.max.y)}) {
        const glm::vec3 p = m * glm::vec3(corner, 1.0f);
        out.Extend(glm::vec2(p.x, p.y));
    }
    return out;
}

TBounds2D<float> PixelsOf(const xvg::swf::RECT& r) {
    const float x0 = static_cast<float>(r.xmin.GetRaw()), x1 = static_cast<float>(r.xmax.GetRaw());
    const float y0 = static_cast<float>(r.ymin.GetRaw()), y1 = static_cast<float>(r.ymax.GetRaw());
    return TBounds2D<float>(glm::vec2(std::min(x0, x1), std::min(y0, y1)) / 20.0f,
                            glm::vec2(std::max(x0, x1), std::max(y0, y1)) / 20.0f);
}

// The stage rectangle, the background colour the file sets in its first frame and the editable
// text fields placed on the stage.
bool ReadStage(const std::string& file, Stage& stage) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xvg::InputMemoryStream source(bytes.data(), static_cast<uint32_t>(bytes.size()));
    xvg::swf::SwfReader reader = xvg::swf::OpenSwfReader(source, nullptr);
    if (!reader.IsValid()) return false;
    stage.rect = PixelsOf(reader.GetFrameSize());
    std::map<uint16_t, TBounds2D<float>> editTexts;
    // The first frame's placements of each sprite: what it places, and where.
    std::map<uint16_t, std::vector<std::pair<uint16_t, glm::mat3>>> sprites;
    std::vector<std::pair<uint16_t, glm::mat3>> stagePlacements;
    auto placement = [](const xvg::swf::Tag& tag, std::vector<std::pair<uint16_t, glm::mat3>>& into) {
        const auto* place = dynamic_cast<const xvg::swf::PLACEOBJECT*>(&tag);
        if (place == nullptr || !(place->version == 1 || place->Has(xvg::swf::PlaceFlag::HasCharacterId))) return;
        into.emplace_back(place->ID, xvg::Matrix3FromSWFMatrix(place->matrix, 20.0f));
    };
    while (true) {
        xvg::swf::TagEntry entry = reader.NextTag();
        const xvg::swf::TagCode code = entry.tag->code;
        if (code == xvg::swf::TagCode::End || code == xvg::swf::TagCode::ShowFrame || reader.IsAtEnd()) break;
        if (auto* colour = dynamic_cast<xvg::swf::SETBACKGROUNDCOLOR*>(entry.tag.get())) {
            stage.background = Color(colour->r / 255.0f, colour->g / 255.0f, colour->b / 255.0f, 1.0f);
        } else if (auto* edit = dynamic_cast<xvg::swf::DEFINEEDITTEXT*>(entry.tag.get())) {
            editTexts[edit->ID] = PixelsOf(edit->bounds);
        } else if (auto* sprite = dynamic_cast<xvg::swf::DEFINESPRITE*>(entry.tag.get())) {
            auto& list = sprites[sprite->ID];
            for (const auto& inner : sprite->tags) {
                if (inner->code == xvg::swf::TagCode::ShowFrame) break;
                placement(*inner, list);
            }
        } else {
            placement(*entry.tag, stagePlacements);
        }
    }
    // Every editable text field the first frame shows, through the sprites around it.
    std::function<void(uint16_t, const glm::mat3&, int32_t)> place = [&](uint16_t id, const glm::mat3& m, int32_t depth) {
        if (const auto text = editTexts.find(id); text != editTexts.end()) {
            TBounds2D<float> onStage = TransformedBounds(text->second, m);
            onStage.min -= stage.rect.min;
            onStage.max -= stage.rect.min;
            stage.editTexts.push_back(onStage);
        } else if (const auto sprite = sprites.find(id); sprite != sprites.end() && depth < 8) {
            for (const auto& [child, matrix] : sprite->second) place(child, m * matrix, depth + 1);
        }
    };
    for (const auto& [id, matrix] : stagePlacements) place(id, matrix, 0);
    return true;
}

struct Comparison {
    int32_t compared = 0;
    int32_t differing = 0;
    int32_t differingInside = 0;  // differing pixels the other player does not shade part-way
    double meanError = 0.0;  // mean absolute channel difference over the compared pixels
    int32_t maxError = 0;
};

int32_t WorstChannelError(const RGBA& a, const RGBA& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Some pixel of `picture` within one pixel of (x, y) is within the tolerance of `pixel`.
bool NearOneOf(const RGBA& pixel, const std::vector<RGBA>& picture, int32_t width, int32_t height, int32_t x,
               int32_t y) {
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
            if (WorstChannelError(pixel, picture[static_cast<size_t>(ny) * width + nx]) <= kTolerance) return true;
        }
    }
    return false;
}

// The other player shades `pixel` part-way (between a sixth and five sixths) from one colour drawn
// within one pixel of (x, y) in `picture` to another: an anti-aliased edge between them.
bool BlendsNeighbours(const RGBA& pixel, const std::vector<RGBA>& picture, int32_t width, int32_t height, int32_t x,
                      int32_t y) {
    std::vector<glm::vec3> around;
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
            const RGBA& p = picture[static_cast<size_t>(ny) * width + nx];
            around.emplace_back(p.r, p.g, p.b);
        }
    }
    const glm::vec3 e(pixel.r, pixel.g, pixel.b);
    for (size_t i = 0; i < around.size(); ++i) {
        for (size_t j = i + 1; j < around.size(); ++j) {
            const glm::vec3 span = around[j] - around[i];
            const float length2 = glm::dot(span, span);
            if (length2 <= float{kTolerance * kTolerance}) continue;
            const float t = glm::dot(e - around[i], span) / length2;
            const glm::vec3 off = glm::abs(around[i] + t * span - e);
            if (t >= 1.0f / 6 && t <= 5.0f / 6 && std::max({off.x, off.y, off.z}) <= kTolerance) return true;
        }
    }
    return false;
}

// Red: differs; blue: left out (an editable text field); grey: the error, brighter where larger.
Comparison Compare(const std::vector<RGBA>& drawn, const image::ImageData& picture, const Stage& stage,
                   std::vector<RGBA>& diff) {
    const int32_t width = picture.width, height = picture.height;
    std::vector<RGBA> expected(drawn.size());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = picture.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* e = row + 4 * x;
            expected[static_cast<size_t>(y) * width + x] = RGBA{e[0], e[1], e[2], 255};
        }
    }
    Comparison c;
    diff.assign(drawn.size(), RGBA{0, 0, 0, 255});
    double total = 0.0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const glm::vec2 centre(x + 0.5f, y + 0.5f);
            const bool masked = std::any_of(stage.editTexts.begin(), stage.editTexts.end(), [&](const TBounds2D<float>& r) {
                return centre.x >= r.min.x - 1.0f && centre.x <= r.max.x + 1.0f && centre.y >= r.min.y - 1.0f &&
                       centre.y <= r.max.y + 1.0f;
            });
            if (masked) {
                diff[i] = RGBA{0, 0, 160, 255};
                continue;
            }
            ++c.compared;
            const int32_t worst = WorstChannelError(drawn[i], expected[i]);
            total += std::abs(drawn[i].r - expected[i].r) + std::abs(drawn[i].g - expected[i].g) +
                     std::abs(drawn[i].b - expected[i].b);
            c.maxError = std::max(c.maxError, worst);
            if (!NearOneOf(drawn[i], expected, width, height, x, y) || !NearOneOf(expected[i], drawn, width, height, x, y)) {
                ++c.differing;
                if (!BlendsNeighbours(expected[i], drawn, width, height, x, y)) ++c.differingInside;
                diff[i] = RGBA{255, 0, 0, 255};
            } else {
                const auto grey = static_cast<uint8_t>(std::min(255, worst * 4));
                diff[i] = RGBA{grey, grey, grey, 255};
            }
        }
    }
    c.meanError = c.compared > 0 ? total / (3.0 * c.compared) : 0.0;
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

class XVGRenderCasesTest : public VectorRoadTest {
protected:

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
        const Comparison result = Compare(drawn, *expected, stage, diff);
        const double share = result.compared > 0 ? static_cast<double>(result.differing) / result.compared : 1.0;
        const bool matches = share <= kOutlierShare;
        std::printf("[render case] %-38s %4dx%-4d %2d frames %5.1f s differing %6d (%5.2f%%, %d not at edges) mean %5.2f "
                    "max %3d  %s%s\n",
                    c.name, expected->width, expected->height, frames, seconds, result.differing, 100.0 * share,
                    result.differingInside, result.meanError,
                    result.maxError, matches ? "matches" : "differs", *c.differs ? (std::string(": ") + c.differs).c_str() : "");
        EXPECT_TRUE(WritePng(drawn, expected->width, expected->height, out + "/" + c.name + "-drawn.png"));
        EXPECT_TRUE(WritePng(diff, expected->width, expected->height, out + "/" + c.name + "-diff.png"));
        if (c.edgesOnly) {
            EXPECT_EQ(result.differingInside, 0) << "pixels differ that the other player does not shade part-way";
        }
        if (*c.differs == '\0') {
            EXPECT_TRUE(matches) << result.differing << " of " << result.compared << " pixels differ by more than "
                                 << kTolerance << " from every neighbour";
        }
    }
}

// Outlines of our own in sprites that squash them 10:1 either way, skew them, or turn and then
// squash them, against the pictures their geometry makes (StrokeCases.h): under a plain scale a
// stroke follows the sprites as the fill does; under a turn or a skew it is as wide everywhere,
// and never so wide that a squashed outline fills in.
TEST_F(XVGRenderCasesTest, StrokesUnderUnevenSpritesMatchTheirGeometry) {
    const std::string out = OutputFolder();
    for (const StrokeCase& c : StrokeCases()) {
        SCOPED_TRACE(c.name);
        const std::string swf = folder.File(std::string(c.name) + ".swf");
        const std::vector<uint8_t> bytes = StrokeCaseSwf(c);
        std::ofstream(swf, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Stage stage;
        ASSERT_TRUE(ReadStage(swf, stage));
        const std::vector<uint8_t> grey = StrokeCasePicture(c);
        image::ImageDataPtr expected = image::ImageDataPtr::Create(kStrokeStageWidth, kStrokeStageHeight, 4,
                                                                   image::ImageAllocPadding::Exact);
        ASSERT_TRUE(expected);
        std::vector<RGBA> picture(grey.size());
        for (int32_t y = 0; y < kStrokeStageHeight; ++y) {
            for (int32_t x = 0; x < kStrokeStageWidth; ++x) {
                const uint8_t g = grey[static_cast<size_t>(y) * kStrokeStageWidth + x];
                picture[static_cast<size_t>(y) * kStrokeStageWidth + x] = RGBA{g, g, g, 255};
                uint8_t* e = expected->Row(y) + 4 * x;
                e[0] = e[1] = e[2] = g;
                e[3] = 255;
            }
        }
        const std::vector<RGBA> drawn = DrawCase(c.name, swf, stage);
        ASSERT_EQ(drawn.size(), grey.size());
        std::vector<RGBA> diff;
        const Comparison result = Compare(drawn, *expected, stage, diff);
        const double share = static_cast<double>(result.differing) / std::max(1, result.compared);
        std::printf("[render case] %-38s %4dx%-4d differing %6d (%5.2f%%, %d not at edges) mean %5.2f max %3d\n",
                    c.name, kStrokeStageWidth, kStrokeStageHeight, result.differing, 100.0 * share,
                    result.differingInside, result.meanError, result.maxError);
        EXPECT_TRUE(WritePng(picture, kStrokeStageWidth, kStrokeStageHeight, out + "/" + c.name + "-expected.png"));
        EXPECT_TRUE(WritePng(drawn, kStrokeStageWidth, kStrokeStageHeight, out + "/" + c.name + "-drawn.png"));
        EXPECT_TRUE(WritePng(diff, kStrokeStageWidth, kStrokeStageHeight, out + "/" + c.name + "-diff.png"));
        EXPECT_LE(share, kOutlierShare) << result.differing << " of " << result.compared << " pixels differ";
        EXPECT_EQ(result.differingInside, 0) << "pixels differ that the picture does not shade part-way";
    }
}

}  // namespace
}  // namespace talvo::render::test
