/*
 * Reads the filters of an SWF filter list from an SWFStream into typed FILTER records. ReadFilter
 * selects the record by the filter id byte and reads its fields in stream order. The two helpers
 * hold field runs that several filters share, and ReadFilterList calls ReadFilter once per listed
 * filter. The bit fields at the end of each filter fill its last byte; for example, three flags
 * and a five-bit pass count make eight bits.
 */
#include "vector/swf/Filters.h"

#include <cstring>

namespace talvo::xvg::swf {
namespace {

// Drop shadow, bevel and the gradient filters share this run of blur, angle, distance and
// strength, and its order is the order in the stream.
template <class F>
void ReadBlurAngleDistance(SWFStream& stream, F& f) {
    f.blur_x = stream.ReadFixed("blur_x");
    f.blur_y = stream.ReadFixed("blur_y");
    f.angle = stream.ReadFixed("angle");
    f.distance = stream.ReadFixed("distance");
    f.strength = stream.ReadFixed8("strength");
}

void ReadGradientFilter(SWFStream& stream, GRADIENTGLOWFILTER& f) {
    f.count = stream.ReadUI8("count");
    // Both loops stop at the stream's end, so `colours` and `ratios` can hold fewer than `count`
    // entries. All the colours come before all the ratios.
    for (uint8_t i = 0; i < f.count && !stream.AtEnd(); ++i) f.colours.push_back(ReadRGBA(stream));
    for (uint8_t i = 0; i < f.count && !stream.AtEnd(); ++i) f.ratios.push_back(stream.ReadUI8("ratio[i]"));
    ReadBlurAngleDistance(stream, f);
    f.inner_shadow = stream.ReadBool("inner_shadow");
    f.knockout = stream.ReadBool("knockout");
    f.composite = stream.ReadBool("composite");
    f.on_top = stream.ReadBool("on_top");
    // Four flags and four bits of passes fill one byte.
    f.passes = static_cast<uint8_t>(stream.ReadUB(4, "passes"));
}

}  // namespace

std::unique_ptr<FILTER> ReadFilter(SWFStream& stream) {
    switch (stream.ReadUI8("filter_id")) {
        case 0: {
            auto f = std::make_unique<DROPSHADOWFILTER>();
            f->colour = ReadRGBA(stream);
            ReadBlurAngleDistance(stream, *f);
            f->inner_shadow = stream.ReadBool("inner_shadow");
            f->knockout = stream.ReadBool("knockout");
            f->composite = stream.ReadBool("composite");
            f->passes = static_cast<uint8_t>(stream.ReadUB(5, "passes"));
            return f;
        }
        // Five bits of passes and three reserved bits make up this filter's last byte.
        case 1: {
            auto f = std::make_unique<BLURFILTER>();
            f->blur_x = stream.ReadFixed("blur_x");
            f->blur_y = stream.ReadFixed("blur_y");
            f->passes = static_cast<uint8_t>(stream.ReadUB(5, "passes"));
            stream.ReadUB(3, "reserved");
            return f;
        }
        case 2: {
            auto f = std::make_unique<GLOWFILTER>();
            f->colour = ReadRGBA(stream);
            f->blur_x = stream.ReadFixed("blur_x");
            f->blur_y = stream.ReadFixed("blur_y");
            f->strength = stream.ReadFixed8("strength");
            f->inner_glow = stream.ReadBool("inner_glow");
            f->knockout = stream.ReadBool("knockout");
            f->composite = stream.ReadBool("composite");
            f->passes = static_cast<uint8_t>(stream.ReadUB(5, "passes"));
            return f;
        }
        case 3: {
            auto f = std::make_unique<BEVELFILTER>();
            f->shadow_colour = ReadRGBA(stream);
            f->highlight_colour = ReadRGBA(stream);
            ReadBlurAngleDistance(stream, *f);
            f->inner_shadow = stream.ReadBool("inner_shadow");
            f->knockout = stream.ReadBool("knockout");
            f->composite = stream.ReadBool("composite");
            f->on_top = stream.ReadBool("on_top");
            f->passes = static_cast<uint8_t>(stream.ReadUB(4, "passes"));
            return f;
        }
        case 4: {
            auto f = std::make_unique<GRADIENTGLOWFILTER>();
            ReadGradientFilter(stream, *f);
            return f;
        }
        // Gradient bevel has the same layout as gradient glow, so both use ReadGradientFilter.
        case 7: {
            auto f = std::make_unique<GRADIENTBEVELFILTER>();
            ReadGradientFilter(stream, *f);
            return f;
        }
        case 5: {
            auto f = std::make_unique<CONVOLUTIONFILTER>();
            f->matrix_x = stream.ReadUI8();
            f->matrix_y = stream.ReadUI8();
            f->divisor = stream.ReadFloat();
            f->bias = stream.ReadFloat();
            // The product is taken in 32 bits. A 3 by 3 kernel gives 9 floats, and a 255 by 255
            // kernel gives 65025 at most.
            const uint32_t values = uint32_t{f->matrix_x} * f->matrix_y;
            for (uint32_t i = 0; i < values && !stream.AtEnd(); ++i) f->matrix.push_back(stream.ReadFloat());
            f->default_colour = ReadRGBA(stream);
            // Six reserved bits, then the clamp and preserve-alpha flags, fill the last byte.
            stream.ReadUB(6);
            f->clamp = stream.ReadBool();
            f->preserve_alpha = stream.ReadBool();
            return f;
        }
        case 6: {
            auto f = std::make_unique<COLORMATRIXFILTER>();
            // The 80 bytes are read as one run into a buffer and then copied over the matrix's
            // storage.
            std::array<uint8_t, 80> raw{};
            stream.ReadData(raw.data(), raw.size(), "matrix");
            std::memcpy(f->matrix.data(), raw.data(), raw.size());  // little-endian floats, as stored
            return f;
        }
        default:
            // An unknown id gives null, which ReadFilterList stores as it is.
            return nullptr;
    }
}

std::vector<std::unique_ptr<FILTER>> ReadFilterList(SWFStream& stream) {
    const uint8_t count = stream.ReadUI8("filter_count");
    std::vector<std::unique_ptr<FILTER>> filters;
    // The loop stops at the stream's end, so the list can be shorter than `filter_count`.
    for (uint8_t i = 0; i < count && !stream.AtEnd(); ++i) filters.push_back(ReadFilter(stream));
    return filters;
}

}  // namespace talvo::xvg::swf
