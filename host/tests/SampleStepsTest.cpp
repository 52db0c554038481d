// Every step of both sample presentations, as talvo-viewer draws its thumbnail: the step's title is
// on the picture and wholly inside it, and the sample's frames and background show what its document
// declares.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::host {
namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 270;
// A title closer to an edge than this is taken as cut.
constexpr int32_t kMargin = 4;
// Fewer pixels of the title's colour than this: no title.
constexpr size_t kMinimumTitlePixels = 12;

struct Rgb {
    int r, g, b;
};

// The colours the samples' style sheets give their titles.
constexpr Rgb kMorenTitle{0x1F, 0x6F, 0x8B};    // zText.title
constexpr Rgb kMorenHeading{0x2B, 0x3A, 0x55};  // the document's text colour
constexpr Rgb kKestoHeading{0x1B, 0x4F, 0x72};  // zText.heading
constexpr Rgb kKestoText{0x22, 0x31, 0x3F};     // the document's text colour

struct Step {
    const char* position;
    Rgb title;
};

struct SampleSteps {
    const char* bundle;
    std::vector<Step> steps;
};

// The photo's steps and the zoom to the hills' sun show no text.
const SampleSteps kSamples[] = {
    {"examples/sample/contents.portable",
     {{"0,0", kMorenTitle},
      {"1,0", kMorenTitle},
      {"1,1", kMorenTitle},
      {"1,2", kMorenTitle},
      {"1,3", kMorenTitle},
      {"2,0", kMorenHeading},
      {"2,1", kMorenHeading},
      {"5,0", kMorenTitle},
      {"6,0", kMorenTitle}}},
    {"examples/kesto-sample/contents.portable",
     {{"0,0", kKestoHeading},
      {"1,0", kKestoHeading},
      {"1,1", kKestoText},
      {"2,0", kKestoHeading},
      {"2,2", kKestoHeading},
      {"3,0", kKestoHeading},
      {"4,0", kKestoHeading}}},
};

bool Near(const uint8_t* p, Rgb c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

std::string ThumbnailName(const talvo::test::TempFolder& folder, const std::string& bundle, const std::string& position) {
    return folder.File((bundle.find("kesto") != std::string::npos ? "kesto-" : "moren-") + position + ".png");
}

std::string LogName(const SampleSteps& sample) {
    return std::string(sample.bundle).find("kesto") != std::string::npos ? "kesto.txt" : "moren.txt";
}

image::ImageDataPtr LoadThumbnail(const std::string& path) {
    return image::LoadImage(Path(Root::None, path), image::ImageAllocPadding::Exact);
}

const uint8_t* Pixel(const image::ImageData& picture, int32_t x, int32_t y) {
    return reinterpret_cast<const uint8_t*>(picture.PixelAt(x, y));
}

// Draws every listed step of both samples once for the suite, a few runs at a time.
class SampleStepsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new talvo::test::TempFolder();
        struct Run {
            const SampleSteps* sample;
            const Step* step;
        };
        std::vector<Run> runs;
        for (const SampleSteps& sample : kSamples) {
            for (const Step& step : sample.steps) runs.push_back({&sample, &step});
        }
        std::atomic<size_t> next{0};
        std::atomic<bool> allWritten{true};
        std::vector<std::future<void>> workers;
        for (int i = 0; i < 4; ++i) {
            workers.push_back(std::async(std::launch::async, [&] {
                for (size_t k = next++; k < runs.size(); k = next++) {
                    const std::string bundle = std::string(TALVO_SOURCE_DIR) + "/" + runs[k].sample->bundle;
                    const std::string position = runs[k].step->position;
                    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
                    const std::string out = ThumbnailName(*folder_, bundle, position);
                    if (RunViewerProgram(*folder_,
                                         "--thumbnail \"" + out + "\" --position " + position + " --size " + size + " \"" +
                                             bundle + "\"",
                                         LogName(*runs[k].sample)) != 0) {
                        allWritten = false;
                    }
                }
            }));
        }
        for (auto& worker : workers) worker.get();
        written_ = allWritten;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(written_) << "a thumbnail was not written: " << Logs(); }

    static std::string Logs() {
        return ReadText(folder_->File("moren.txt")) + ReadText(folder_->File("kesto.txt")) + ReadProgramLog(*folder_);
    }
    static image::ImageDataPtr Thumbnail(const SampleSteps& sample, const char* position) {
        return LoadThumbnail(ThumbnailName(*folder_, std::string(TALVO_SOURCE_DIR) + "/" + sample.bundle, position));
    }

    static inline talvo::test::TempFolder* folder_ = nullptr;
    static inline bool written_ = false;
};

TEST_F(SampleStepsTest, EveryStepShowsItsTitleWhollyInsideThePicture) {
    for (const SampleSteps& sample : kSamples) {
        for (const Step& step : sample.steps) {
            SCOPED_TRACE(std::string(sample.bundle) + " at " + step.position);
            const image::ImageDataPtr picture = Thumbnail(sample, step.position);
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->width, kWidth);
            ASSERT_EQ(picture->height, kHeight);
            size_t count = 0;
            int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    if (!Near(Pixel(*picture, x, y), step.title, 24)) continue;
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            ASSERT_GE(count, kMinimumTitlePixels) << "no title on the picture";
            EXPECT_GE(left, kMargin);
            EXPECT_GE(top, kMargin);
            EXPECT_LT(right, kWidth - kMargin);
            EXPECT_LT(bottom, kHeight - kMargin);
        }
    }
    const std::string logs = Logs();
    EXPECT_EQ(logs.find("ERROR"), std::string::npos) << logs;
}

// The moren sample's "highlight" frames are white at 85 % over the sky, and its first view stands
// on the sky layer of its background, not on the plain fill beneath.
TEST_F(SampleStepsTest, TheSamplesFramesAndBackgroundShowAsDeclared) {
    const SampleSteps& moren = kSamples[0];
    for (const char* position : {"1,0", "5,0"}) {
        SCOPED_TRACE(position);
        const image::ImageDataPtr picture = Thumbnail(moren, position);
        ASSERT_TRUE(picture);
        // Inside the frame, away from its border and its content.
        const uint8_t* p = Pixel(*picture, 40, 40);
        EXPECT_GE(p[0], 225) << "highlight frame " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        EXPECT_GE(p[1], 225);
        EXPECT_GE(p[2], 225);
    }
    const image::ImageDataPtr first = Thumbnail(moren, "0,0");
    ASSERT_TRUE(first);
    const uint8_t* sky = Pixel(*first, 10, 10);
    EXPECT_GE(sky[2] - sky[0], 40) << "no sky behind the first view: " << int(sky[0]) << "," << int(sky[1]) << ","
                                   << int(sky[2]);
}

}  // namespace
}  // namespace talvo::host
