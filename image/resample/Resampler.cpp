/*
 * Resizes straight RGBA byte images with a separable filter, blending them in premultiplied form.
 * Setup builds each axis's table: for every output pixel, the source range it reads and its
 * normalised weights. Process then takes one of two routes. It can tile the output into kBlockSize
 * square blocks, where ProcessBlock runs a horizontal pass into intermediate_ and a vertical pass
 * back to bytes. For an exact halving it instead does interior rows in integers through
 * ProcessHalvingRow and its six-row caches, and leaves edge rows and columns to the float blocks.
 * Setup must run before Process, and every row offset is taken relative to source row
 * FirstSourceRow(first), which the source pointer addresses.
 */
#include "image/resample/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace talvo::image {
namespace {

// 1/255, which turns an alpha byte into a fraction.
constexpr float kInv255 = 0.003921569f;

// Rounds to nearest and clamps at 255. The kernel's values are never negative and the weights are
// normalised, so only the top needs a clamp.
uint8_t ToByte(float value) {
    return value > 255.0f ? 255 : static_cast<uint8_t>(value + 0.5f);
}

// The opaque halving of one row: `work` holds 4 * `half` values. Compiled twice, for wider
// vector units where the processor has them (chosen at run time, not by an ifunc resolver, which
// runs before sanitizer runtimes are ready).
[[gnu::always_inline]] inline void HalveOpaqueRowBody(const uint8_t* const* r, size_t half, uint16_t* work,
                                                     uint8_t* destination) {
    // `work` holds three parts: even pixels (half values), then odd pixels (half), then the
    // vertical blend of the whole source row (2 * half values). A byte blend is at most 255 * 64 =
    // 16320, which fits uint16.
    uint16_t* blended = work + 2 * half;
    for (size_t x = 0; x < 2 * half; ++x) {
        blended[x] = static_cast<uint16_t>((r[0][x] + r[5][x]) + 9 * (r[1][x] + r[4][x]) + 22 * (r[2][x] + r[3][x]));
    }
    uint16_t* even = work;
    uint16_t* odd = work + half;
    // Splits the blend into even and odd source pixels, one RGBA pixel (four values) at a time.
    for (size_t m = 0; m < half; m += 4) {
        std::memcpy(even + m, blended + 2 * m, 4 * sizeof(uint16_t));
        std::memcpy(odd + m, blended + 2 * m + 4, 4 * sizeof(uint16_t));
    }
    // Alpha comes out as 255 from the same sums.
    for (size_t i = 4; i < half - 4; ++i) {
        // i covers the values of output pixels 1 to width - 2; output pixel j (i = 4j + c) reads
        // source pixels 2j - 2 to 2j + 3. The weights total 64 * 64 = 4096, so adding 2048 and
        // shifting by 12 rounds. For example, all-255 input sums to 16320 * 64 = 1044480, which
        // comes back as 255.
        const int32_t sum = (even[i - 4] + odd[i + 4]) + 9 * (odd[i - 4] + even[i + 4]) + 22 * (even[i] + odd[i]);
        destination[i] = static_cast<uint8_t>((sum + 2048) >> 12);
    }
}

[[gnu::target("avx2")]] void HalveOpaqueRowAvx2(const uint8_t* const* r, size_t half, uint16_t* work,
                                               uint8_t* destination) {
    HalveOpaqueRowBody(r, half, work, destination);
}

void HalveOpaqueRow(const uint8_t* const* r, size_t half, uint16_t* work, uint8_t* destination) {
    // Tested once, on the first call; a function-local static is initialised only once, even with
    // concurrent callers.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        HalveOpaqueRowAvx2(r, half, work, destination);
    } else {
        HalveOpaqueRowBody(r, half, work, destination);
    }
}

}  // namespace

// Piecewise quadratic: 0.75 at 0, 0.5 at ±0.5, 0.125 at ±1, and 0 from ±1.5 outward. Value and
// slope match where the pieces meet, and it is never negative.
float ResamplerMagicFilter::Evaluate(float x) const {
    if (std::fabs(x) > 1.5f) return 0.0f;
    if (x < -0.5f) return 0.5f * (x + 1.5f) * (x + 1.5f);
    if (x > 0.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
    return 0.75f - x * x;
}

void Resampler::BuildContributions(int32_t sourceSize, int32_t destinationSize, const ResamplerFilter& filter,
                                   std::vector<Contribution>& contributions, std::vector<float>& weights) {
    // A scale below 1 means downsampling. The support then widens by 1/scale, and filterScale
    // squeezes the kernel's argument so the kernel spans the larger source footprint. For a
    // halving: scale 0.5, support 3, filterScale 0.5.
    const float scale = static_cast<float>(destinationSize) / static_cast<float>(sourceSize);
    const float support = scale < 1.0f ? filter.Support() / scale : filter.Support();
    const float filterScale = std::min(scale, 1.0f);
    contributions.assign(static_cast<size_t>(destinationSize), Contribution{});
    weights.clear();
    // Reserves ceil(2 * support) + 1 weights per output pixel, enough for the widest span.
    weights.reserve(static_cast<size_t>(destinationSize) * (static_cast<size_t>(std::ceil(2 * support)) + 1));
    for (int32_t i = 0; i < destinationSize; ++i) {
        // Output pixel centre in source coordinates; source pixel j has its centre at j + 0.5.
        const float centre = (static_cast<float>(i) + 0.5f) / scale;
        Contribution& c = contributions[static_cast<size_t>(i)];
        // Truncates, then clamps into [0, sourceSize - 1]; near the edges the span is cut and
        // normalisation redistributes its weight. In a halving, output i has centre 2i + 1 and
        // reads 2i - 2 to 2i + 4. The tap at 2i + 4 is 3.5 away, 1.75 after scaling, so its weight
        // is 0.
        c.first = std::min(std::max(static_cast<int32_t>(centre - support), 0), sourceSize - 1);
        c.last = std::min(std::max(static_cast<int32_t>(centre + support), 0), sourceSize - 1);
        c.count = c.last - c.first + 1;
        c.weightOffset = static_cast<int32_t>(weights.size());
        float sum = 0.0f;
        for (int32_t j = c.first; j <= c.last; ++j) {
            const float w = filter.Evaluate((centre - static_cast<float>(j) - 0.5f) * filterScale);
            weights.push_back(w);
            sum += w;
        }
        // Weights are made to sum to 1 so flat areas keep their value, and an all-zero span is
        // left alone. For a halving, the raw weights 2, 18, 44, 44, 18, 2 sixty-fourths sum to 2
        // and become 1, 9, 22, 22, 9, 1 sixty-fourths.
        if (sum != 0.0f) {
            for (int32_t k = 0; k < c.count; ++k) weights[static_cast<size_t>(c.weightOffset + k)] /= sum;
        }
    }
}

void Resampler::Setup(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight) {
    const ResamplerMagicFilter filter;
    destinationWidth_ = destinationWidth;
    destinationHeight_ = destinationHeight;
    sourceWidth_ = sourceWidth;
    // At least three output pixels per axis leaves an interior row and column for the integer
    // path.
    halving_ = sourceWidth == 2 * destinationWidth && sourceHeight == 2 * destinationHeight && destinationWidth >= 3 &&
               destinationHeight >= 3;
    BuildContributions(sourceWidth, destinationWidth, filter, horizontal_, horizontalWeights_);
    BuildContributions(sourceHeight, destinationHeight, filter, vertical_, verticalWeights_);
}

void Resampler::Process(int32_t first, int32_t last, const uint8_t* source, int32_t sourceStride,
                        uint8_t* destination, int32_t destinationStride) {
    if (!halving_) {
        ProcessFloat(first, last, source, sourceStride, destination, destinationStride);
        return;
    }
    // The source row `source` points at; every row offset below is relative to it.
    const int32_t sourceRowBase = FirstSourceRow(first);
    // The source may be another window than at the last call.
    std::fill(std::begin(premultipliedRow_), std::end(premultipliedRow_), -1);
    // No source row is numbered -1, so both caches start empty and each row is read from this
    // call's source.
    std::fill(std::begin(opaqueRow_), std::end(opaqueRow_), -1);
    for (int32_t i = first; i <= last; ++i) {
        uint8_t* out = destination + static_cast<int64_t>(i - first) * destinationStride;
        // The top and bottom rows have clamped spans with different weights. They go through the
        // float path, with the source pointer moved to their own first row.
        if (i == 0 || i == destinationHeight_ - 1) {
            const uint8_t* in = source + static_cast<int64_t>(FirstSourceRow(i) - sourceRowBase) * sourceStride;
            ProcessFloat(i, i, in, sourceStride, out, destinationStride);
        } else {
            ProcessHalvingRow(i, source, sourceStride, sourceRowBase, out);
        }
    }
}

void Resampler::ProcessFloat(int32_t first, int32_t last, const uint8_t* source, int32_t sourceStride,
                             uint8_t* destination, int32_t destinationStride) {
    const int32_t sourceRowBase = FirstSourceRow(first);
    // Tiles of at most kBlockSize by kBlockSize output pixels keep intermediate_ at the block's
    // source rows times 256 pixels.
    for (int32_t a = first; a <= last; a += kBlockSize) {
        const int32_t b = std::min(a + kBlockSize - 1, last);
        for (int32_t p = 0; p < destinationWidth_; p += kBlockSize) {
            const int32_t q = std::min(p + kBlockSize - 1, destinationWidth_ - 1);
            ProcessBlock(a, b, p, q, source, sourceStride, sourceRowBase, destination, destinationStride, first);
        }
    }
}

const uint16_t* Resampler::PremultipliedRow(int32_t row, const uint8_t* source, int32_t sourceStride,
                                            int32_t sourceRowBase) {
    const auto values = static_cast<size_t>(sourceWidth_) * 4;
    // Room for six rows of premultiplied values; it is resized only when the source width changes.
    if (premultiplied_.size() != values * kHalvingTaps) premultiplied_.resize(values * kHalvingTaps);
    // One output row reads six consecutive source rows, which land in six distinct slots. The next
    // output row starts two source rows lower, so four of its rows are already cached.
    const int32_t slot = row % kHalvingTaps;
    uint16_t* out = premultiplied_.data() + values * static_cast<size_t>(slot);
    if (premultipliedRow_[slot] == row) return out;
    premultipliedRow_[slot] = row;
    const uint8_t* in = source + static_cast<int64_t>(row - sourceRowBase) * sourceStride;
    for (size_t x = 0; x < values; x += 4) {
        const uint16_t alpha = in[x + 3];
        // A byte times alpha is at most 255 * 255 = 65025, which fits uint16.
        out[x] = static_cast<uint16_t>(in[x] * alpha);
        out[x + 1] = static_cast<uint16_t>(in[x + 1] * alpha);
        out[x + 2] = static_cast<uint16_t>(in[x + 2] * alpha);
        out[x + 3] = alpha;
    }
    return out;
}

bool Resampler::IsOpaqueRow(int32_t row, const uint8_t* source, int32_t sourceStride, int32_t sourceRowBase) {
    const int32_t slot = row % kHalvingTaps;
    if (opaqueRow_[slot] != row) {
        opaqueRow_[slot] = row;
        const uint8_t* in = source + static_cast<int64_t>(row - sourceRowBase) * sourceStride;
        uint8_t all = 255;
        // The AND of all alpha bytes is 255 only when every one of them is 255.
        for (int32_t x = 0; x < sourceWidth_; ++x) all &= in[4 * x + 3];
        opaque_[slot] = all == 255;
    }
    return opaque_[slot];
}

void Resampler::ProcessHalvingRow(int32_t row, const uint8_t* source, int32_t sourceStride, int32_t sourceRowBase,
                                  uint8_t* destination) {
    // Vertical first: the six source rows blended into one (the sums are exact, so the order of
    // the passes changes nothing), then each output pixel from six blended pixels; the edge
    // columns by the float path. Weights total 64 a pass.
    bool opaque = true;
    // Stops at the first row with any transparency, since all six rows must be opaque to use the
    // 16-bit path.
    for (int32_t k = 0; k < kHalvingTaps && opaque; ++k) {
        opaque = IsOpaqueRow(2 * row - 2 + k, source, sourceStride, sourceRowBase);
    }
    const auto values = static_cast<size_t>(sourceWidth_) * 4;
    if (opaque) {
        // Nothing to premultiply, and a blend of bytes fits 16 bits. The blended row is stored
        // as its even and its odd pixels apart, so that the horizontal taps of every output
        // pixel sit at the same offsets: even pixels 2j - 2, 2j, 2j + 2 and odd 2j - 1, 2j + 1,
        // 2j + 3 are pixels j - 1, j, j + 1 of each half.
        const uint8_t* r[kHalvingTaps];
        for (int32_t k = 0; k < kHalvingTaps; ++k) {
            r[k] = source + static_cast<int64_t>(2 * row - 2 + k - sourceRowBase) * sourceStride;
        }
        // Four values per output pixel. The work buffer holds the full blended source row (2 *
        // half) plus its even and odd halves.
        const auto half = static_cast<size_t>(destinationWidth_) * 4;
        blendedBytes_.resize(4 * half);
        HalveOpaqueRow(r, half, blendedBytes_.data(), destination);
    } else {
        const uint16_t* r[kHalvingTaps];
        for (int32_t k = 0; k < kHalvingTaps; ++k) {
            r[k] = PremultipliedRow(2 * row - 2 + k, source, sourceStride, sourceRowBase);
        }
        blendedRow_.resize(values);
        int32_t* v = blendedRow_.data();
        // Premultiplied values reach 65025, so their blend (up to 65025 * 64) is kept in 32 bits.
        for (size_t x = 0; x < values; ++x) {
            v[x] = (r[0][x] + r[5][x]) + 9 * (r[1][x] + r[4][x]) + 22 * (r[2][x] + r[3][x]);
        }
        int32_t sums[4];
        for (int32_t j = 1; j < destinationWidth_ - 1; ++j) {
            // p points at source pixel 2j - 2, and offsets 4 to 20 step through pixels 2j - 1 to
            // 2j + 3. These six taps get the same weights as the vertical pass.
            const int32_t* p = v + static_cast<size_t>(2 * j - 2) * 4;
            for (int32_t c = 0; c < 4; ++c) {
                sums[c] = (p[c] + p[20 + c]) + 9 * (p[4 + c] + p[16 + c]) + 22 * (p[8 + c] + p[12 + c]);
            }
            uint8_t* out = destination + static_cast<size_t>(j) * 4;
            // Colours are premultiplied by alpha: colour = C / A, rounded.
            const int32_t alpha = sums[3];
            // A fully transparent result gets zero colour, avoiding a division by zero.
            if (alpha == 0) {
                out[0] = out[1] = out[2] = 0;
            } else {
                // Both sums are scaled by 4096, so their ratio is the straight colour, and (2C +
                // A) / (2A) rounds half up. For example, every tap at colour 100 and alpha 255
                // gives 51255 / 510 = 100.
                for (int32_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((2 * sums[c] + alpha) / (2 * alpha));
            }
            // The alpha sum is at most 255 * 4096 and is rounded by the same shift as the opaque
            // path.
            out[3] = static_cast<uint8_t>((alpha + 2048) >> 12);
        }
    }
    // The two edge columns go through the float path, one pixel each, with the source pointer and
    // base moved to this row's first source row. Stride 0 and firstOutputRow = row make it write
    // straight into `destination`.
    const int32_t firstRow = FirstSourceRow(row);
    const uint8_t* in = source + static_cast<int64_t>(firstRow - sourceRowBase) * sourceStride;
    for (int32_t column : {0, destinationWidth_ - 1}) {
        ProcessBlock(row, row, column, column, in, sourceStride, firstRow, destination, 0, row);
    }
}

void Resampler::ProcessBlock(int32_t a, int32_t b, int32_t p, int32_t q, const uint8_t* source, int32_t sourceStride,
                             int32_t sourceRowBase, uint8_t* destination, int32_t destinationStride,
                             int32_t firstOutputRow) {
    // Spans grow with the output index, so the first row of a's span and the last of b's bound
    // every row the block reads; the columns are bounded the same way.
    const int32_t rowFirst = FirstSourceRow(a);
    const int32_t rowLast = LastSourceRow(b);
    const int32_t columnFirst = horizontal_[static_cast<size_t>(p)].first;
    const int32_t columnLast = horizontal_[static_cast<size_t>(q)].last;
    // One intermediate row of kBlockSize pixels per source row, which is enough because q - p + 1
    // never exceeds kBlockSize.
    intermediate_.resize(static_cast<size_t>(rowLast - rowFirst + 1) * kBlockSize * 4);
    row_.resize(static_cast<size_t>(columnLast - columnFirst + 1) * 4);

    // Horizontal pass: each source row the block needs, into one intermediate row.
    for (int32_t r = rowFirst; r <= rowLast; ++r) {
        const uint8_t* in = source + static_cast<int64_t>(r - sourceRowBase) * sourceStride + int64_t{columnFirst} * 4;
        float* premultiplied = row_.data();
        for (int32_t x = columnFirst; x <= columnLast; ++x, in += 4, premultiplied += 4) {
            // Colour is scaled by alpha / 255 while alpha stays in 0..255, so colour and alpha
            // blend in the same range.
            const float f = static_cast<float>(in[3]) * kInv255;
            premultiplied[0] = static_cast<float>(in[0]) * f;
            premultiplied[1] = static_cast<float>(in[1]) * f;
            premultiplied[2] = static_cast<float>(in[2]) * f;
            premultiplied[3] = static_cast<float>(in[3]);
        }
        float* out = intermediate_.data() + static_cast<size_t>(r - rowFirst) * kBlockSize * 4;
        for (int32_t j = p; j <= q; ++j, out += 4) {
            const Contribution& c = horizontal_[static_cast<size_t>(j)];
            const float* w = horizontalWeights_.data() + c.weightOffset;
            // Start of this output column's first tap within the premultiplied row.
            const float* px = row_.data() + static_cast<size_t>(c.first - columnFirst) * 4;
            float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int32_t k = 0; k < c.count; ++k, px += 4) {
                s0 += w[k] * px[0];
                s1 += w[k] * px[1];
                s2 += w[k] * px[2];
                s3 += w[k] * px[3];
            }
            out[0] = s0;
            out[1] = s1;
            out[2] = s2;
            out[3] = s3;
        }
    }

    // Vertical pass and conversion back to straight bytes.
    for (int32_t i = a; i <= b; ++i) {
        const Contribution& c = vertical_[static_cast<size_t>(i)];
        const float* w = verticalWeights_.data() + c.weightOffset;
        uint8_t* out = destination + static_cast<int64_t>(i - firstOutputRow) * destinationStride + int64_t{p} * 4;
        for (int32_t j = p; j <= q; ++j, out += 4) {
            float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            // Each tap steps down one intermediate row, kBlockSize * 4 floats.
            const float* column = intermediate_.data() + static_cast<size_t>(c.first - rowFirst) * kBlockSize * 4 +
                                  static_cast<size_t>(j - p) * 4;
            for (int32_t k = 0; k < c.count; ++k, column += kBlockSize * 4) {
                s0 += w[k] * column[0];
                s1 += w[k] * column[1];
                s2 += w[k] * column[2];
                s3 += w[k] * column[3];
            }
            // Undoes the premultiplication: colour = sum * 255 / alpha. With alpha 0 the factor
            // only has to stay finite.
            const float e = s3 != 0.0f ? 255.0f / s3 : 255.0f;
            out[0] = ToByte(s0 * e);
            out[1] = ToByte(s1 * e);
            out[2] = ToByte(s2 * e);
            out[3] = ToByte(s3);
        }
    }
}

ImageDataPtr Resize(const ImageData& image, int32_t width, int32_t height) {
    // Returned unchanged, and empty, when the block cannot be allocated.
    ImageDataPtr result = ImageDataPtr::Create(width, height, image.format, ImageAllocPadding::Even);
    if (!result) return result;
    Resampler resampler;
    resampler.Setup(image.width, image.height, width, height);
    // FirstSourceRow(0) always clamps to 0, so this passes row 0, as Process expects for first =
    // 0.
    resampler.Process(0, height - 1, image.Row(resampler.FirstSourceRow(0)), image.stride, result->Pixels(),
                      result->stride);
    return result;
}

}  // namespace talvo::image
