/*
 * Small helpers over the backend's texture and vertex enums: validity checks, sizes in bytes, and
 * a byte estimate for a texture with or without its mip chain. The filter and wrap checks log an
 * error naming the bad value, and the filter check falls back to Nearest.
 */
#include "render/backend/BackendTypes.h"

#include "foundation/log/Log.h"

namespace talvo::render {

bool IsKnownFormat(TextureFormat format) {
    const auto code = static_cast<int32_t>(format);
    // Accepts only values from 0 through BGRA8, so the enum's valid values must run contiguously
    // over that range.
    return code >= 0 && code <= static_cast<int32_t>(TextureFormat::BGRA8);
}

int32_t BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8:
            return 1;
        case TextureFormat::RG8:
            return 2;
        case TextureFormat::RGBA8:
        case TextureFormat::RGBA8Alt:
        case TextureFormat::BGRA8:
            return 4;
    }
    // Reached only for a value outside the enum, e.g. a cast integer, which counts as 0 bytes.
    return 0;
}

int32_t TextureByteSize(int32_t width, int32_t height, TextureFormat format, bool mipmapped) {
    // The product is taken in 64 bits: 256x256 RGBA8 is 262144 bytes, and mipmapped 262144 * 4 / 3
    // = 349525, where 4/3 is the sum 1 + 1/4 + 1/16 + ... of the chain.
    const int64_t base = int64_t{width} * height * BytesPerPixel(format);
    return static_cast<int32_t>(mipmapped ? base * 4 / 3 : base);
}

TextureFilter CheckedFilter(TextureFilter filter) {
    if (filter == TextureFilter::Nearest || filter == TextureFilter::Linear) {
        return filter;
    }
    log::Error("TextureObject: Unknown filter %d", static_cast<int32_t>(filter));
    return TextureFilter::Nearest;
}

bool IsKnownWrap(TextureWrap wrap) {
    if (wrap == TextureWrap::Repeat || wrap == TextureWrap::Clamp) {
        return true;
    }
    log::Error("TextureObject: Unknown texture wrap mode %d", static_cast<int32_t>(wrap));
    return false;
}

int32_t VertexAttributeSize(VertexAttributeType type) {
    switch (type) {
        case VertexAttributeType::Float1:
            return 4;
        case VertexAttributeType::Float2:
            return 8;
        case VertexAttributeType::Float3:
            return 12;
        case VertexAttributeType::UByte4Norm:
            return 4;
    }
    // An unknown type counts as 0 bytes.
    return 0;
}

}  // namespace talvo::render
