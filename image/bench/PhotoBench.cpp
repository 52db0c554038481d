// Decode, premultiply and the whole mip chain of a real photograph at 0.5, 12 and 48 megapixels,
// side by side with libjpeg's and libpng's decode alone (goal: ratio at most 1.5, peak memory at
// most 1.25 times the decoded RGBA picture). The photograph is a 6028 x 3391 camera picture from
// Debian's lomiri-wallpapers-20.04 (TALVO_BENCH_PHOTO names another), resampled with the
// project's own resampler to each size and encoded as JPEG (quality 90) and PNG: RGB, as cameras
// and most exports store photos, and RGBA with an opaque alpha, as some editors export them,
// which premultiplication must still walk. The encoded files are kept in $TMPDIR between runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/path/Path.h"
#include "image/bench/BenchSupport.h"
#include "image/bench/SideBySide.h"
#include "image/codecs/ImageRegistry.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/png/PNGWriter.h"
#include "image/resample/Resampler.h"

namespace talvo::image {
namespace {

constexpr const char* kDefaultPhoto = "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg";

enum class PhotoEncoding { Jpeg, PngRgb, PngRgba };

std::string PhotoPath() {
    const char* chosen = std::getenv("TALVO_BENCH_PHOTO");
    return chosen != nullptr ? chosen : kDefaultPhoto;
}

const ImageData* Photo() {
    static const ImageDataPtr photo = LoadImage(Path(Root::None, PhotoPath()), ImageAllocPadding::Exact);
    return photo.get();
}

// The photograph resampled to about `megapixels`, its proportions kept.
ImageDataPtr PhotoAt(double megapixels) {
    const ImageData& photo = *Photo();
    const double scale = std::sqrt(megapixels * 1e6 / (double{1} * photo.width * photo.height));
    const auto width = static_cast<int32_t>(std::lround(photo.width * scale));
    const auto height = static_cast<int32_t>(std::lround(photo.height * scale));
    ImageDataPtr out = ImageDataPtr::Create(width, height, 4, ImageAllocPadding::Exact);
    Resampler resampler;
    resampler.Setup(photo.width, photo.height, width, height);
    resampler.Process(0, height - 1, photo.Row(resampler.FirstSourceRow(0)), photo.stride, out->Pixels(), out->stride);
    return out;
}

std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t>& Encoded(PhotoEncoding encoding, double megapixels) {
    static std::map<std::pair<PhotoEncoding, double>, std::vector<uint8_t>> cache;
    std::vector<uint8_t>& bytes = cache[{encoding, megapixels}];
    if (!bytes.empty()) return bytes;
    const char* kind = encoding == PhotoEncoding::Jpeg ? "q90.jpg" : encoding == PhotoEncoding::PngRgb ? "rgb.png" : "rgba.png";
    const std::string file = bench::TempDir() + "/talvo-photo-" + std::to_string(megapixels) + "mp-" + kind;
    bytes = ReadBytes(file);
    if (!bytes.empty()) return bytes;
    ImageDataPtr picture = PhotoAt(megapixels);
    bytes = encoding == PhotoEncoding::Jpeg
                ? JPEG::EncodeImage(picture->width, picture->height, picture->stride, picture->Pixels(), 90).bytes
                : PNG::EncodeImage(picture->width, picture->height, picture->stride, picture->Pixels(),
                                   encoding == PhotoEncoding::PngRgb ? 3 : 4, false).bytes;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void BM_PhotoDecodePremultiplyMips(benchmark::State& state, PhotoEncoding encoding, double megapixels) {
    if (Photo() == nullptr) {
        state.SkipWithError(("no photograph at " + PhotoPath() + " (install lomiri-wallpapers-20.04)").c_str());
        return;
    }
    const std::vector<uint8_t>& bytes = Encoded(encoding, megapixels);
    if (encoding == PhotoEncoding::Jpeg) {
        bench::SideBySide(state, ImageFileFormat::JPEG, bytes, bench::LibjpegAlone);
    } else {
        bench::SideBySide(state, ImageFileFormat::PNG, bytes, bench::LibpngAlone);
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024 * 1024);
}

#define PHOTO_BENCH(name, encoding, megapixels, iterations)                                      \
    BENCHMARK_CAPTURE(BM_PhotoDecodePremultiplyMips, name, PhotoEncoding::encoding, megapixels) \
        ->Unit(benchmark::kMillisecond)                                                        \
        ->Iterations(iterations)

PHOTO_BENCH(Jpeg_0_5MP, Jpeg, 0.5, 21);
PHOTO_BENCH(PngRgb_0_5MP, PngRgb, 0.5, 21);
PHOTO_BENCH(PngRgba_0_5MP, PngRgba, 0.5, 21);
PHOTO_BENCH(Jpeg_12MP, Jpeg, 12, 7);
PHOTO_BENCH(PngRgb_12MP, PngRgb, 12, 7);
PHOTO_BENCH(PngRgba_12MP, PngRgba, 12, 7);
PHOTO_BENCH(Jpeg_48MP, Jpeg, 48, 5);
PHOTO_BENCH(PngRgb_48MP, PngRgb, 48, 5);
PHOTO_BENCH(PngRgba_48MP, PngRgba, 48, 5);

}  // namespace
}  // namespace talvo::image
