#pragma once
// Separable resampling with the magic kernel (a quadratic B-spline-like filter of support 1.5).
// Straight RGBA bytes in and out, blended as premultiplied floats, computed in 256 x 256 output
// blocks so that working memory stays bounded whatever the image size. Callers may feed the
// source as a sliding window: Process reads only the rows its output rows need. Halving both
// sides exactly (every step of a mip pyramid) away from the edges has fixed weights of 1, 9, 22,
// 22, 9, 1 sixty-fourths and is done in integers, equal to the float blend but for halves, which
// may round the other way.

#include <cstdint>
#include <vector>

#include "image/data/ImageData.h"

namespace talvo::image {

class ResamplerFilter {
public:
    explicit ResamplerFilter(float support) : support_(support) {}
    virtual ~ResamplerFilter() = default;
    virtual float Evaluate(float x) const = 0;
    float Support() const { return support_; }

private:
    float support_;
};

class ResamplerMagicFilter final : public ResamplerFilter {
public:
    ResamplerMagicFilter() : ResamplerFilter(1.5f) {}
    float Evaluate(float x) const override;
};

class Resampler {
public:
    static constexpr int32_t kBlockSize = 256;

    // One output row or column: the source range it reads and its normalised weights.
    struct Contribution {
        int32_t first = 0;
        int32_t last = 0;
        int32_t count = 0;
        int32_t weightOffset = 0;  // into the axis' weight storage
    };

    void Setup(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight);
    int32_t FirstSourceRow(int32_t outputRow) const { return vertical_[static_cast<size_t>(outputRow)].first; }
    int32_t LastSourceRow(int32_t outputRow) const { return vertical_[static_cast<size_t>(outputRow)].last; }
    // Output rows first..last. `source` addresses the first pixel of source row
    // FirstSourceRow(first); `destination` the first pixel of output row `first`.
    void Process(int32_t first, int32_t last, const uint8_t* source, int32_t sourceStride, uint8_t* destination,
                 int32_t destinationStride);

    const Contribution& HorizontalContribution(int32_t column) const { return horizontal_[static_cast<size_t>(column)]; }
    const float* HorizontalWeights(int32_t column) const {
        return horizontalWeights_.data() + horizontal_[static_cast<size_t>(column)].weightOffset;
    }

private:
    void ProcessFloat(int32_t first, int32_t last, const uint8_t* source, int32_t sourceStride, uint8_t* destination,
                      int32_t destinationStride);
    // One output row away from the top and bottom edges when both sides are halved exactly.
    void ProcessHalvingRow(int32_t row, const uint8_t* source, int32_t sourceStride, int32_t sourceRowBase,
                           uint8_t* destination);
    bool IsOpaqueRow(int32_t row, const uint8_t* source, int32_t sourceStride, int32_t sourceRowBase);
    const uint16_t* PremultipliedRow(int32_t row, const uint8_t* source, int32_t sourceStride, int32_t sourceRowBase);
    static void BuildContributions(int32_t sourceSize, int32_t destinationSize, const ResamplerFilter& filter,
                                   std::vector<Contribution>& contributions, std::vector<float>& weights);
    void ProcessBlock(int32_t a, int32_t b, int32_t p, int32_t q, const uint8_t* source, int32_t sourceStride,
                      int32_t sourceRowBase, uint8_t* destination, int32_t destinationStride, int32_t firstOutputRow);

    int32_t destinationWidth_ = 0;
    int32_t destinationHeight_ = 0;
    int32_t sourceWidth_ = 0;
    bool halving_ = false;  // both sides exactly halved, with rows and columns away from the edges
    std::vector<Contribution> horizontal_;
    std::vector<float> horizontalWeights_;
    std::vector<Contribution> vertical_;
    std::vector<float> verticalWeights_;
    std::vector<float> intermediate_;  // kBlockSize RGBA floats per source row of one block
    std::vector<float> row_;           // premultiplied source pixels of one row
    // Halving: premultiplied source rows (colour times alpha, and alpha) in a ring of six, which
    // source row each slot holds, and the six rows blended into one.
    static constexpr int32_t kHalvingTaps = 6;
    std::vector<uint16_t> premultiplied_;
    int32_t premultipliedRow_[kHalvingTaps] = {};
    std::vector<int32_t> blendedRow_;
    // Rows whose pixels are all opaque are blended as they are, in 16 bits.
    int32_t opaqueRow_[kHalvingTaps] = {};
    bool opaque_[kHalvingTaps] = {};
    std::vector<uint16_t> blendedBytes_;
};

// A new block of width x height (the source's format, padding 1); empty when it cannot be made.
[[nodiscard]] ImageDataPtr Resize(const ImageData& image, int32_t width, int32_t height);

}  // namespace talvo::image
