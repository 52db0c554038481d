/*
 * Writes and reads the stream form of a frame definition and of the load job's input and result;
 * each Read function takes fields in exactly the order its Write counterpart puts them down. A
 * frame is laid out as shapes, fonts, texts, images, sprites, then the root display list, then
 * width and height. Shapes go through the ShapeSerial functions. Each display list entry carries a
 * colour transform, a six-float matrix and its filters. Every count passes ReadCount against the
 * bytes left before it sizes anything, and any short read makes the reader return false at once.
 */
#include "vector/testing/FrameDefSerial.h"

#include "foundation/fs/PathStream.h"
#include "foundation/log/Log.h"
#include "vector/testing/ShapeSerial.h"

namespace talvo::xvg::test {
namespace {

// Each helper succeeds only when all 4 bytes arrive, so a stream cut mid-value counts as failure
// rather than yielding a partial number.
bool ReadF(Stream& stream, float& value) { return stream.ReadFloat(value) == 4; }
bool ReadI(Stream& stream, int32_t& value) { return stream.ReadInt32(value) == 4; }

// Min x, min y, max x, max y: 16 bytes, in the order ReadBounds expects.
void WriteBounds(Stream& stream, const TBounds2D<float>& b) {
    for (float f : {b.min.x, b.min.y, b.max.x, b.max.y}) stream.WriteFloat(f);
}

bool ReadBounds(Stream& stream, TBounds2D<float>& b) {
    return ReadF(stream, b.min.x) && ReadF(stream, b.min.y) && ReadF(stream, b.max.x) && ReadF(stream, b.max.y);
}

// x_scale, rotate_skew0, rotate_skew1, y_scale, translate_x, translate_y: the third row is constant.
void WriteMatrix6(Stream& stream, const glm::mat3& m) {
    // glm is column-major, so m[0] and m[1] are the linear columns and m[2] holds the translation;
    // a matrix costs 24 bytes.
    for (float f : {m[0][0], m[0][1], m[1][0], m[1][1], m[2][0], m[2][1]}) stream.WriteFloat(f);
}

bool ReadMatrix6(Stream& stream, glm::mat3& m) {
    // Starting from identity leaves the third row as (0, 0, 1), since only six entries are stored.
    m = glm::mat3(1.0f);
    return ReadF(stream, m[0][0]) && ReadF(stream, m[0][1]) && ReadF(stream, m[1][0]) && ReadF(stream, m[1][1]) &&
           ReadF(stream, m[2][0]) && ReadF(stream, m[2][1]);
}

// An identity transform (scale all ones, offset all zeros) is written as the flag alone, 1 byte;
// any other is written as the flag plus eight floats, 33 bytes.
void WriteCxform(Stream& stream, const Cxform& cx) {
    const bool identity = cx.scale == glm::vec4(1.0f) && cx.offset == glm::vec4(0.0f);
    stream.WriteBool(identity);
    if (identity) return;
    for (int32_t i = 0; i < 4; ++i) stream.WriteFloat(cx.scale[i]);
    for (int32_t i = 0; i < 4; ++i) stream.WriteFloat(cx.offset[i]);
}

bool ReadCxform(Stream& stream, Cxform& cx) {
    bool identity = true;
    if (stream.ReadBool(identity) != 1) return false;
    // The reset comes before the flag is honoured, so an identity flag always yields the default
    // transform, whatever cx held before.
    cx = Cxform();
    if (identity) return true;
    for (int32_t i = 0; i < 4; ++i) {
        if (!ReadF(stream, cx.scale[i])) return false;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (!ReadF(stream, cx.offset[i])) return false;
    }
    return true;
}

// Red, green, blue, alpha, matching this file's ReadColor; the colour helpers in ShapeSerial put
// alpha first, so the two byte layouts differ.
void WriteColor(Stream& stream, const Color& c) {
    for (float f : {c.r, c.g, c.b, c.a}) stream.WriteFloat(f);
}

bool ReadColor(Stream& stream, Color& c) {
    return ReadF(stream, c.r) && ReadF(stream, c.g) && ReadF(stream, c.b) && ReadF(stream, c.a);
}

// Each filter writes a fixed 55-byte head (kind, two colours, five floats, a flag byte, passes),
// then a tail chosen by its kind: the colour matrix floats, the gradient stops or the convolution
// kernel.
void WriteEffects(Stream& stream, const geometry::EntityEffects& effects) {
    stream.WriteU8(static_cast<uint8_t>(effects.blendMode));
    stream.WriteInt32(static_cast<int32_t>(effects.filters.size()));
    for (const geometry::Filter& f : effects.filters) {
        stream.WriteU8(static_cast<uint8_t>(f.kind));
        WriteColor(stream, f.color);
        WriteColor(stream, f.highlight);
        for (float v : {f.blurX, f.blurY, f.angle, f.distance, f.strength}) stream.WriteFloat(v);
        // Four booleans are packed into one byte: inner 1, knockout 2, hideObject 4, onTop 8.
        // ReadEffects unpacks the same bits.
        stream.WriteU8(static_cast<uint8_t>((f.inner ? 1 : 0) | (f.knockout ? 2 : 0) | (f.hideObject ? 4 : 0) |
                                              (f.onTop ? 8 : 0)));
        stream.WriteU8(f.passes);
        if (f.kind == geometry::FilterKind::ColorMatrix) {
            for (float v : f.matrix) stream.WriteFloat(v);
        }
        if (f.kind == geometry::FilterKind::GradientGlow || f.kind == geometry::FilterKind::GradientBevel) {
            stream.WriteInt32(static_cast<int32_t>(f.stops.size()));
            for (const geometry::GradientStop& stop : f.stops) {
                WriteColor(stream, stop.color);
                stream.WriteFloat(stop.offset);
            }
        }
        if (f.kind == geometry::FilterKind::Convolution) {
            stream.WriteU8(f.kernelWidth);
            stream.WriteU8(f.kernelHeight);
            // The kernel is written as width times height taps whatever its stored length, padding
            // missing taps with zero. A 3 by 3 kernel holding 5 values writes those 5 and then 4
            // zeros, so the reader always finds a full grid.
            const size_t taps = static_cast<size_t>(f.kernelWidth) * f.kernelHeight;
            for (size_t i = 0; i < taps; ++i) stream.WriteFloat(i < f.kernel.size() ? f.kernel[i] : 0.0f);
            stream.WriteFloat(f.divisor);
            stream.WriteFloat(f.bias);
            stream.WriteU8(static_cast<uint8_t>((f.clamp ? 1 : 0) | (f.preserveAlpha ? 2 : 0)));
        }
    }
}

// The colours of a gradient glow or bevel.
bool ReadFilterStops(Stream& stream, geometry::Filter& f) {
    int32_t count = 0;
    // A stop takes 20 bytes.
    if (!ReadCount(stream, 20, count, "filter stop")) return false;
    // ReadCount has already refused any count whose 20-byte stops cannot fit the rest of the
    // stream, so this resize cannot be driven by a bogus count.
    f.stops.resize(static_cast<size_t>(count));
    for (geometry::GradientStop& stop : f.stops) {
        if (!ReadColor(stream, stop.color) || !ReadF(stream, stop.offset)) return false;
    }
    return true;
}

// A convolution's kernel and how it meets the picture; the kernel grows only as its factors are
// read, so a short stream cannot claim a large one.
bool ReadConvolution(Stream& stream, geometry::Filter& f) {
    uint8_t flags = 0;
    if (stream.ReadU8(f.kernelWidth) != 1 || stream.ReadU8(f.kernelHeight) != 1) return false;
    // Each factor is a byte, so there are at most 255 times 255 = 65025 taps, and the product fits
    // in int32.
    const int32_t taps = int32_t{f.kernelWidth} * f.kernelHeight;
    f.kernel.clear();
    for (int32_t i = 0; i < taps; ++i) {
        float v = 0.0f;
        if (!ReadF(stream, v)) return false;
        f.kernel.push_back(v);
    }
    // Divisor, bias and the flag byte follow the kernel in the writer's order; clamp is bit 1 and
    // preserveAlpha is bit 2.
    if (!ReadF(stream, f.divisor) || !ReadF(stream, f.bias) || stream.ReadU8(flags) != 1) return false;
    f.clamp = (flags & 1) != 0;
    f.preserveAlpha = (flags & 2) != 0;
    return true;
}

// Reads what WriteEffects wrote. On failure, effects is left partly filled, with the filter list
// already sized to the claimed count.
bool ReadEffects(Stream& stream, geometry::EntityEffects& effects) {
    uint8_t blend = 0;
    int32_t count = 0;
    // A filter takes 55 bytes.
    if (stream.ReadU8(blend) != 1 || !ReadCount(stream, 55, count, "filter")) return false;
    effects.blendMode = geometry::BlendModeFromCode(blend);
    // Filters start default-constructed, so kind-specific fields that a filter's kind does not
    // store keep their defaults.
    effects.filters.assign(static_cast<size_t>(count), geometry::Filter{});
    for (geometry::Filter& f : effects.filters) {
        uint8_t kind = 0, flags = 0;
        // The kind byte is range-checked before the cast, so a value above Convolution is refused
        // rather than cast to a kind the enum does not name.
        if (stream.ReadU8(kind) != 1 || kind > static_cast<uint8_t>(geometry::FilterKind::Convolution) ||
            !ReadColor(stream, f.color) || !ReadColor(stream, f.highlight) || !ReadF(stream, f.blurX) ||
            !ReadF(stream, f.blurY) || !ReadF(stream, f.angle) || !ReadF(stream, f.distance) ||
            !ReadF(stream, f.strength) || stream.ReadU8(flags) != 1 || stream.ReadU8(f.passes) != 1) {
            return false;
        }
        f.kind = static_cast<geometry::FilterKind>(kind);
        if (f.kind == geometry::FilterKind::ColorMatrix) {
            for (float& v : f.matrix) {
                if (!ReadF(stream, v)) return false;
            }
        }
        if ((f.kind == geometry::FilterKind::GradientGlow || f.kind == geometry::FilterKind::GradientBevel) &&
            !ReadFilterStops(stream, f)) {
            return false;
        }
        if (f.kind == geometry::FilterKind::Convolution && !ReadConvolution(stream, f)) return false;
        // The flags are applied after the kind-specific tail, which does not read them; the bit
        // layout matches the writer.
        f.inner = (flags & 1) != 0;
        f.knockout = (flags & 2) != 0;
        f.hideObject = (flags & 4) != 0;
        f.onTop = (flags & 8) != 0;
    }
    return true;
}

}  // namespace

// First the count, then for each entry: character id, kind as int32, depth and clip depth as
// little-endian 16-bit values, colour transform, matrix and effects.
void WriteDisplayList(Stream& stream, const std::vector<InstanceDef>& list) {
    stream.WriteInt32(static_cast<int32_t>(list.size()));
    for (const InstanceDef& d : list) {
        stream.WriteInt32(d.characterId);
        stream.WriteInt32(static_cast<int32_t>(d.kind));
        stream.WriteU16LE(d.depth);
        stream.WriteU16LE(d.clipDepth);
        WriteCxform(stream, d.colorTransform);
        WriteMatrix6(stream, d.matrix);
        WriteEffects(stream, d.effects);
    }
}

bool ReadDisplayList(Stream& stream, std::vector<InstanceDef>& list) {
    int32_t count = 0;
    // An instance takes at least 37 bytes.
    if (!ReadCount(stream, 37, count, "display list entry")) return false;
    // The list is cleared only after the count passes, so a bad count leaves the caller's list
    // untouched; a later failure leaves the entries read so far.
    list.clear();
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        InstanceDef d;
        int32_t kind = 0;
        if (!ReadI(stream, d.characterId) || !ReadI(stream, kind) || stream.ReadU16LE(d.depth) != 2 ||
            stream.ReadU16LE(d.clipDepth) != 2 || !ReadCxform(stream, d.colorTransform) ||
            !ReadMatrix6(stream, d.matrix) || !ReadEffects(stream, d.effects)) {
            return false;
        }
        // The kind is checked only after the whole entry is read. Only 1 to 4 are accepted, and
        // anything else fails the whole list.
        if (kind < 1 || kind > 4) {
            log::Error("ReadDisplayList: entry %d has the unknown kind %d", i, kind);
            return false;
        }
        d.kind = static_cast<InstanceKind>(kind);
        list.push_back(d);
    }
    return true;
}

// The sections come in a fixed order that ReadFrameDef follows: shapes, fonts, texts, images,
// sprites, then the root display list and the frame size.
void WriteFrameDef(Stream& stream, const FrameDef& frame) {
    stream.WriteInt32(static_cast<int32_t>(frame.shapes.size()));
    for (const auto& [key, shape] : frame.shapes) {
        stream.WriteInt32(key);
        stream.WriteInt32(shape.id);
        // A shape entry with no geometry is written as an empty Shape2D, so the reader always gets
        // a non-null shape back for that key.
        WriteShapeDef(stream, shape.shape ? *shape.shape : geometry::Shape2D());
        WriteBounds(stream, shape.bounds);
    }
    stream.WriteInt32(static_cast<int32_t>(frame.fonts.size()));
    for (const auto& [key, font] : frame.fonts) {
        stream.WriteInt32(key);
        stream.WriteInt32(static_cast<int32_t>(font.glyphShapes.size()));
        for (const auto& [glyph, shapeId] : font.glyphShapes) {
            stream.WriteInt32(glyph);
            stream.WriteInt32(shapeId);
        }
        stream.WriteInt32(font.fontId);
    }
    stream.WriteInt32(static_cast<int32_t>(frame.texts.size()));
    for (const auto& [key, text] : frame.texts) {
        stream.WriteInt32(key);
        stream.WriteInt32(static_cast<int32_t>(text.glyphs.size()));
        // Text glyphs are copied as raw TextGlyph bytes, so writer and reader must share that
        // struct's layout and size.
        stream.Write(text.glyphs.data(), static_cast<int32_t>(text.glyphs.size() * sizeof(TextGlyph)));
        WriteMatrix6(stream, text.matrix);
        WriteBounds(stream, text.bounds);
        stream.WriteInt32(text.id);
    }
    stream.WriteInt32(static_cast<int32_t>(frame.images.size()));
    for (const auto& [key, image] : frame.images) {
        stream.WriteInt32(key);
        WritePath(stream, image.path);
        stream.WriteInt32(image.width);
        stream.WriteInt32(image.height);
    }
    stream.WriteInt32(static_cast<int32_t>(frame.sprites.size()));
    for (const auto& [key, sprite] : frame.sprites) {
        stream.WriteInt32(key);
        stream.WriteString(sprite.name);
        WriteDisplayList(stream, sprite.displayList);
    }
    WriteDisplayList(stream, frame.displayList);
    stream.WriteFloat(frame.width);
    stream.WriteFloat(frame.height);
}

// Entries are assigned into the existing maps by key: keys already in frame are overwritten and
// others are kept. Within one stream, a repeated key keeps its last entry.
bool ReadFrameDef(Stream& stream, FrameDef& frame) {
    int32_t count = 0;
    // The per-record sizes given to ReadCount are lower bounds on one record. A shape takes at
    // least its key, its id, three style and contour counts and four bounds floats: 36 bytes.
    if (!ReadCount(stream, 36, count, "shape")) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        ShapeDef shape;
        if (!ReadI(stream, key) || !ReadI(stream, shape.id)) return false;
        shape.shape = ReadShapeDef(stream);
        if (!shape.shape || !ReadBounds(stream, shape.bounds)) return false;
        frame.shapes[key] = std::move(shape);
    }
    if (!ReadCount(stream, 12, count, "font")) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0, glyphs = 0;
        FontDef font;
        if (!ReadI(stream, key) || !ReadCount(stream, 8, glyphs, "glyph shape")) return false;
        for (int32_t g = 0; g < glyphs; ++g) {
            int32_t glyph = 0, shapeId = 0;
            if (!ReadI(stream, glyph) || !ReadI(stream, shapeId)) return false;
            // A repeated glyph keeps its last shape id.
            font.glyphShapes[glyph] = shapeId;
        }
        if (!ReadI(stream, font.fontId)) return false;
        frame.fonts[key] = std::move(font);
    }
    if (!ReadCount(stream, 48, count, "text")) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0, glyphs = 0;
        TextDef text;
        // The glyph count is checked against sizeof(TextGlyph), so the raw read below cannot be
        // asked for more bytes than the stream holds.
        if (!ReadI(stream, key) || !ReadCount(stream, sizeof(TextGlyph), glyphs, "text glyph")) return false;
        text.glyphs.resize(static_cast<size_t>(glyphs));
        const auto bytes = static_cast<int32_t>(text.glyphs.size() * sizeof(TextGlyph));
        if (bytes > 0 && stream.Read(text.glyphs.data(), bytes) != bytes) return false;
        if (!ReadMatrix6(stream, text.matrix) || !ReadBounds(stream, text.bounds) || !ReadI(stream, text.id)) {
            return false;
        }
        frame.texts[key] = std::move(text);
    }
    if (!ReadCount(stream, 20, count, "image")) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        ImageDef image;
        if (!ReadI(stream, key) || !ReadPath(stream, image.path) || !ReadI(stream, image.width) ||
            !ReadI(stream, image.height)) {
            return false;
        }
        frame.images[key] = std::move(image);
    }
    if (!ReadCount(stream, 12, count, "sprite")) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        SpriteDef sprite;
        // A string read that yields fewer than 4 bytes counts as failure.
        if (!ReadI(stream, key) || stream.ReadString(sprite.name) < 4 || !ReadDisplayList(stream, sprite.displayList)) {
            return false;
        }
        frame.sprites[key] = std::move(sprite);
    }
    // The root display list, width and height close the frame.
    return ReadDisplayList(stream, frame.displayList) && ReadF(stream, frame.width) && ReadF(stream, frame.height);
}

void WriteLoaderJobInput(Stream& stream, const LoaderJobInput& input) {
    WritePath(stream, input.swfFilePath);
    WritePath(stream, input.imageFolder);
}

bool ReadLoaderJobInput(Stream& stream, LoaderJobInput& input) {
    return ReadPath(stream, input.swfFilePath) && ReadPath(stream, input.imageFolder);
}

void WriteLoaderJobResult(Stream& stream, const LoaderJobResult& result) {
    stream.WriteInt32(result.status);
    if (result.status != 0) return;
    WriteFrameDef(stream, result.frameDef);
    WriteBounds(stream, result.bounds);
}

bool ReadLoaderJobResult(Stream& stream, LoaderJobResult& result) {
    if (!ReadI(stream, result.status)) return false;
    // For a nonzero status nothing else was written, so the read succeeds and leaves frameDef and
    // bounds as the caller had them.
    if (result.status != 0) return true;
    return ReadFrameDef(stream, result.frameDef) && ReadBounds(stream, result.bounds);
}

}  // namespace talvo::xvg::test
