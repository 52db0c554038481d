// Outside SWF files drawn through the whole road (the XVG loader's job: reading, shape conversion,
// display lists, merging; the XVG model, the entity tree and its entities; the canvas) at their
// stage size on their background colour, read back headless and compared with the picture an
// independent player drew. Renderers anti-alias edges differently, so a pixel counts as differing
// only where no pixel within one pixel of it in the other picture is within a per-channel tolerance
// (either way round): an edge drawn half a pixel aside costs nothing, a missing letter or hairline
// costs all its pixels. A differing pixel that either picture shades part-way between two colours
// the other draws beside it is an edge anti-aliased otherwise; any other lies away from the edges:
// something drawn that should not be, or missing. Every case is held to the same rule: almost no
// pixels differ away from the edges, and the edges that differ stay within a budget. Editable text
// fields, which the viewer does not draw, are left out of the comparison by their bounds. Every drawn
// and difference picture goes to the build folder.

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
// Differing pixels allowed away from the edges: 3 in 10,000 of those compared (66 at 550 x 400),
// for single pixels where a shadow's or a bevel's rim or a glyph's stem falls a pixel aside; a
// missing 20 x 20 shape (400) or 200 x 3 stroke (600) fails.
constexpr double kAwayFromEdgesShare = 0.0003;
// Differing edge pixels allowed: 3 in 100 of those compared. Another player's anti-aliasing may
// shade every edge of a picture part-way where one sample a pixel does not.
constexpr double kEdgeShare = 0.03;

struct Case {
    const char* name;
    // What the reader should know of the case's reference (printed with its figures).
    const char* note = "";
    // The reference shows something else than what the viewer draws (the note says what): the rule
    // must tell the two apart.
    bool otherPicture = false;
};

const Case kCases[] = {
    {"acid-bitmap-fill"},
    {"acid-chars"},
    {"acid-clip", "the other player shades every outline's edge pixels part-way"},
    {"acid-color-0"},
    {"acid-gradient"},
    {"acid-large", "the reference shows frame 500 (its sprite shows another etching every frame); the viewer reads "
                   "only the first frame, which no reference shows",
     true},
    {"acid-text-3"},
    {"color_transform_issue_9698"},
    // Their labels are editable text fields: left out by their bounds.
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
    {"simple_shapes_strokes_scale",
     "its one-pixel lines and stroke edges lie on pixel boundaries, where the other player shades the pixels on both "
     "sides by half"},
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
    int32_t awayFromEdges = 0;  // differing pixels neither picture shades part-way (see Compare)
    double meanError = 0.0;  // mean absolute channel difference over the compared pixels
    int32_t maxError = 0;

    int32_t AtEdges() const { return differing - awayFromEdges; }
    double Share(int32_t pixels) const { return compared > 0 ? static_cast<double>(pixels) / compared : 1.0; }
    // The rule every case is held to.
    bool Matches() const {
        return Share(awayFromEdges) <= kAwayFromEdgesShare && Share(AtEdges()) <= kEdgeShare;
    }
};

// A picture read back or loaded, rows from the top.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<RGBA> pixels;

    const RGBA& At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    RGBA& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture PictureOf(const image::ImageData& image) {
    Picture picture{image.width, image.height, {}};
    picture.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* e = row + 4 * x;
            picture.At(x, y) = RGBA{e[0], e[1], e[2], 255};
        }
    }
    return picture;
}

int32_t WorstChannelError(const RGBA& a, const RGBA& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Some pixel of `picture` within one pixel of (x, y) is within the tolerance of `pixel`.
bool NearOneOf(const RGBA& pixel, const Picture& picture, int32_t x, int32_t y) {
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(picture.height - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(picture.width - 1, x + 1); ++nx) {
            if (WorstChannelError(pixel, picture.At(nx, ny)) <= kTolerance) return true;
        }
    }
    return false;
}

// `pixel` is shaded part-way (between a sixth and five sixths) from one colour `picture` draws
// within one pixel of (x, y) to another: an anti-aliased edge between them.
bool BlendsNeighbours(const RGBA& pixel, const Picture& picture, int32_t x, int32_t y) {
    std::vector<glm::vec3> around;
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(picture.height - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(picture.width - 1, x + 1); ++nx) {
            const RGBA& p = picture.At(nx, ny);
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

// Red: differs away from the edges; yellow: differs at an edge; blue: left out (an editable text
// field); grey: the error, brighter where larger.
Comparison Compare(const Picture& drawn, const Picture& expected, const Stage& stage, Picture& diff) {
    Comparison c;
    diff = Picture{expected.width, expected.height, std::vector<RGBA>(expected.pixels.size(), RGBA{0, 0, 0, 255})};
    double total = 0.0;
    for (int32_t y = 0; y < expected.height; ++y) {
        for (int32_t x = 0; x < expected.width; ++x) {
            const glm::vec2 centre(x + 0.5f, y + 0.5f);
            const bool masked = std::any_of(stage.editTexts.begin(), stage.editTexts.end(), [&](const TBounds2D<float>& r) {
                return centre.x >= r.min.x - 1.0f && centre.x <= r.max.x + 1.0f && centre.y >= r.min.y - 1.0f &&
                       centre.y <= r.max.y + 1.0f;
            });
            if (masked) {
                diff.At(x, y) = RGBA{0, 0, 160, 255};
                continue;
            }
            ++c.compared;
            const RGBA& d = drawn.At(x, y);
            const RGBA& e = expected.At(x, y);
            const int32_t worst = WorstChannelError(d, e);
            total += std::abs(d.r - e.r) + std::abs(d.g - e.g) + std::abs(d.b - e.b);
            c.maxError = std::max(c.maxError, worst);
            if (!NearOneOf(d, expected, x, y) || !NearOneOf(e, drawn, x, y)) {
                ++c.differing;
                // Either player may be the one that shades the edge part-way.
                const bool edge = BlendsNeighbours(e, drawn, x, y) || BlendsNeighbours(d, expected, x, y);
                if (!edge) ++c.awayFromEdges;
                diff.At(x, y) = edge ? RGBA{255, 220, 0, 255} : RGBA{255, 0, 0, 255};
            } else {
                const auto grey = static_cast<uint8_t>(std::min(255, worst * 4));
                diff.At(x, y) = RGBA{grey, grey, grey, 255};
            }
        }
    }
    c.meanError = c.compared > 0 ? total / (3.0 * c.compared) : 0.0;
    return c;
}

bool WritePng(const Picture& picture, const std::string& file) {
    return image::WriteImage(picture.width * 4, reinterpret_cast<const uint8_t*>(picture.pixels.data()), 4,
                             picture.width, picture.height, Path(Root::None, file), image::ImageFileFormat::PNG, 0);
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
    // The case's stage and its reference; false (said) when the case is absent.
    static bool LoadCase(const std::string& root, const std::string& name, Stage& stage, Picture& expected) {
        const std::string dir = root + "/" + name;
        if (!fs::exists(dir + "/test.swf") || !fs::exists(dir + "/expected.png")) {
            std::printf("[render case] %-38s absent\n", name.c_str());
            return false;
        }
        EXPECT_TRUE(ReadStage(dir + "/test.swf", stage));
        image::ImageDataPtr image = image::LoadImage(Path(Root::None, dir + "/expected.png"), image::ImageAllocPadding::Exact);
        EXPECT_TRUE(image);
        if (!image) return false;
        expected = PictureOf(*image);
        return true;
    }

    // Draws the file's first frame over its stage, settled (at most 50 frames).
    Picture DrawCase(const std::string& name, const std::string& swf, const Stage& stage) {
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
        Picture picture{width, height, {}};
        std::vector<RGBA>& pixels = picture.pixels;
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
        return picture;
    }

    int32_t frames = 0;
};

TEST_F(XVGRenderCasesTest, FirstFramesMatchTheOtherPlayersPictures) {
    const std::string root = TestDataFile("swf/render");
    TALVO_REQUIRE_OUTSIDE_DATA(root);
    const std::string out = OutputFolder();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Picture expected;
        if (!LoadCase(root, c.name, stage, expected)) continue;
        const auto start = std::chrono::steady_clock::now();
        const Picture drawn = DrawCase(c.name, root + "/" + c.name + "/test.swf", stage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(drawn.pixels.size(), expected.pixels.size())
            << "stage " << stage.rect.GetSize().x << " x " << stage.rect.GetSize().y;
        Picture diff;
        const Comparison result = Compare(drawn, expected, stage, diff);
        std::printf("[render case] %-38s %4dx%-4d %2d frames %5.1f s differing %6d (%5.2f%%), away from edges %4d "
                    "mean %5.2f max %3d  %s%s%s\n",
                    c.name, expected.width, expected.height, frames, seconds, result.differing,
                    100.0 * result.Share(result.differing), result.awayFromEdges, result.meanError, result.maxError,
                    result.Matches() ? "matches" : "differs", *c.note ? ": " : "", c.note);
        EXPECT_TRUE(WritePng(drawn, out + "/" + c.name + "-drawn.png"));
        EXPECT_TRUE(WritePng(diff, out + "/" + c.name + "-diff.png"));
        if (c.otherPicture) {
            EXPECT_FALSE(result.Matches()) << "a picture of something else matches";
            continue;
        }
        EXPECT_LE(result.Share(result.awayFromEdges), kAwayFromEdgesShare)
            << result.awayFromEdges << " of " << result.compared << " pixels differ away from the edges";
        EXPECT_LE(result.Share(result.AtEdges()), kEdgeShare)
            << result.AtEdges() << " of " << result.compared << " pixels differ at the edges";
    }
}

// The comparison itself, against faults painted into a reference the drawing matches: a shape or a
// stroke the drawing lacks, and a shape taken out of the reference, must fail it; edges shaded
// part-way all over (the drawing moved half a pixel, every edge pixel a blend) must not.
TEST_F(XVGRenderCasesTest, TheComparisonFailsAMissingShapeAndPassesOtherAntiAliasing) {
    const std::string root = TestDataFile("swf/render");
    TALVO_REQUIRE_OUTSIDE_DATA(root);
    const char* name = "simple_shapes_overlaps";
    Stage stage;
    Picture reference;
    if (!LoadCase(root, name, stage, reference)) GTEST_SKIP() << name << " is absent";
    const Picture drawn = DrawCase(name, root + "/" + name + "/test.swf", stage);
    ASSERT_EQ(drawn.pixels.size(), reference.pixels.size());
    Picture diff;
    ASSERT_TRUE(Compare(drawn, reference, stage, diff).Matches()) << "the case the faults are painted into";

    const RGBA background = reference.At(0, 0);
    const RGBA red{220, 20, 20, 255};
    const auto paint = [](Picture& picture, int32_t x0, int32_t y0, int32_t w, int32_t h, RGBA colour) {
        for (int32_t y = y0; y < y0 + h; ++y) {
            for (int32_t x = x0; x < x0 + w; ++x) picture.At(x, y) = colour;
        }
    };
    // The top left corner of the first side x side square all of one colour other than the
    // background's, found row by row.
    const auto shapeInside = [&](int32_t side) {
        for (int32_t y = 0; y + side <= reference.height; y += side / 2) {
            for (int32_t x = 0; x + side <= reference.width; x += side / 2) {
                const RGBA first = reference.At(x, y);
                if (WorstChannelError(first, background) <= kTolerance) continue;
                bool uniform = true;
                for (int32_t dy = 0; dy < side && uniform; ++dy) {
                    for (int32_t dx = 0; dx < side && uniform; ++dx) {
                        uniform = WorstChannelError(reference.At(x + dx, y + dy), first) == 0;
                    }
                }
                if (uniform) return glm::ivec2(x, y);
            }
        }
        return glm::ivec2(-1);
    };
    const glm::ivec2 inside = shapeInside(20);
    ASSERT_GE(inside.x, 0) << "no shape of 20 x 20 pixels in the reference";

    struct Fault {
        const char* name;
        std::function<void(Picture&)> paint;
        bool matches;
    };
    const Fault faults[] = {
        {"a 20 x 20 shape the drawing lacks", [&](Picture& p) { paint(p, 450, 330, 20, 20, red); }, false},
        {"a 200 x 3 stroke the drawing lacks", [&](Picture& p) { paint(p, 300, 360, 200, 3, red); }, false},
        {"a shape taken out of the reference",
         [&](Picture& p) { paint(p, inside.x, inside.y, 20, 20, background); }, false},
        {"every edge shaded part-way",
         [&](Picture& p) {
             // The drawing moved half a pixel right: each pixel the mean of itself and its left neighbour.
             p = drawn;
             for (int32_t y = 0; y < p.height; ++y) {
                 for (int32_t x = p.width - 1; x > 0; --x) {
                     const RGBA& a = drawn.At(x, y);
                     const RGBA& b = drawn.At(x - 1, y);
                     p.At(x, y) = RGBA{static_cast<uint8_t>((a.r + b.r + 1) / 2), static_cast<uint8_t>((a.g + b.g + 1) / 2),
                                       static_cast<uint8_t>((a.b + b.b + 1) / 2), 255};
                 }
             }
         },
         true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Picture faulty = reference;
        fault.paint(faulty);
        const Comparison result = Compare(drawn, faulty, stage, diff);
        EXPECT_EQ(result.Matches(), fault.matches)
            << result.differing << " differing, " << result.awayFromEdges << " away from the edges";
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
        Picture expected{kStrokeStageWidth, kStrokeStageHeight, std::vector<RGBA>(grey.size())};
        for (size_t i = 0; i < grey.size(); ++i) expected.pixels[i] = RGBA{grey[i], grey[i], grey[i], 255};
        const Picture drawn = DrawCase(c.name, swf, stage);
        ASSERT_EQ(drawn.pixels.size(), grey.size());
        Picture diff;
        const Comparison result = Compare(drawn, expected, stage, diff);
        std::printf("[render case] %-38s %4dx%-4d differing %6d (%5.2f%%), away from edges %4d mean %5.2f max %3d\n",
                    c.name, kStrokeStageWidth, kStrokeStageHeight, result.differing,
                    100.0 * result.Share(result.differing), result.awayFromEdges, result.meanError, result.maxError);
        EXPECT_TRUE(WritePng(expected, out + "/" + c.name + "-expected.png"));
        EXPECT_TRUE(WritePng(drawn, out + "/" + c.name + "-drawn.png"));
        EXPECT_TRUE(WritePng(diff, out + "/" + c.name + "-diff.png"));
        // The same rule as the other player's pictures.
        EXPECT_LE(result.Share(result.awayFromEdges), kAwayFromEdgesShare)
            << result.awayFromEdges << " of " << result.compared << " pixels differ away from the edges";
        EXPECT_LE(result.Share(result.AtEdges()), kEdgeShare)
            << result.AtEdges() << " of " << result.compared << " pixels differ at the edges";
    }
}

}  // namespace
}  // namespace talvo::render::test
