#include "vector/load/SwfLoader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "vector/display/DisplayLists.h"
#include "vector/io/CoreReaderAdapter.h"
#include "vector/io/StreamReader.h"
#include "vector/io/ZStream.h"
#include "vector/load/BitmapFiles.h"
#include "vector/shape/ShapeConverter.h"
#include "vector/shape/SWFShapeExporter.h"
#include "vector/swf/Conversions.h"
#include "vector/swf/JpegData.h"
#include "vector/swf/LosslessBitmap.h"
#include "vector/swf/SwfReader.h"
#include "vector/swf/Tags.h"

namespace talvo::xvg {
namespace {

using namespace swf;

// A bounds rectangle in twips with each pair in order.
TBounds2D<float> OrderedBounds(const RECT& r) {
    const float x0 = static_cast<float>(r.xmin.GetRaw()), x1 = static_cast<float>(r.xmax.GetRaw());
    const float y0 = static_cast<float>(r.ymin.GetRaw()), y1 = static_cast<float>(r.ymax.GetRaw());
    TBounds2D<float> b(glm::vec2(std::min(x0, x1), std::min(y0, y1)));
    b.Extend(glm::vec2(std::max(x0, x1), std::max(y0, y1)));
    return b;
}

// What a text needs of a font: its outlines and whether its em square is the 20-times larger one.
struct LoadedFont {
    std::vector<std::vector<uint8_t>> outlines;
    int32_t version = 0;
};

class Loader {
public:
    explicit Loader(const SwfLoadParams& params) : params_(params) {}

    SwfLoadResult Run(IStreamReader& source) {
        SwfLoadResult result;
        SwfReader reader = OpenSwfReader(source, nullptr);
        if (!reader.IsValid()) {
            result.status = SwfLoadStatus::NotSwf;
            return result;
        }
        const TBounds2D<float> stage = OrderedBounds(reader.GetFrameSize());
        frame_.width = stage.max.x - stage.min.x;
        frame_.height = stage.max.y - stage.min.y;
        ReserveDisplayList(reader.GetLength());
        while (true) {
            if (Cancelled()) {
                result.status = SwfLoadStatus::NotRun;
                return result;
            }
            // The reader's common road is inlined here, and so are the shapes and placements a
            // file holds by the thousand; every other tag is handled out of line.
            const TagView next = reader.NextTagView([this](const PlainPlacement& placement) {
                AppendPlainPlacement(placement, frame_, frame_.displayList, lastShapeId_);
            });
            if (next.tag == nullptr) {
                // A placement, placed.
                if (reader.IsAtEnd()) {
                    result.status = SwfLoadStatus::EndsEarly;
                    return result;
                }
                continue;
            }
            Tag& tag = *next.tag;
            switch (tag.code) {
                case TagCode::End:
                case TagCode::ShowFrame:
                    SortByDepth(frame_.displayList);
                    // An END the data did not hold: it ran out on the way (cut, or a tag longer
                    // than what follows it).
                    result.cut = tag.code == TagCode::End && reader.GetStream().CameUpShort();
                    result.status = SwfLoadStatus::Ok;
                    result.frameDef = std::move(frame_);
                    return result;
                case TagCode::DefineShape:
                case TagCode::DefineShape2:
                case TagCode::DefineShape3:
                case TagCode::DefineShape4:
                    if (auto* shape = As<DEFINESHAPE>(tag)) {
                        lastShapeId_ = shape->ID;
                        AddShape(*shape, *next.stream);
                    }
                    break;
                case TagCode::PlaceObject:
                case TagCode::PlaceObject2:
                case TagCode::PlaceObject3:
                    if (auto* place = As<PLACEOBJECT>(tag)) {
                        AppendInstanceFromPlacement(*place, frame_, frame_.displayList);
                    }
                    break;
                default:
                    if (const SwfLoadStatus status = HandleOther(tag, *next.stream); status != SwfLoadStatus::Ok) {
                        result.status = Cancelled() ? SwfLoadStatus::NotRun : status;
                        return result;
                    }
                    break;
            }
            if (reader.IsAtEnd()) {
                result.status = SwfLoadStatus::EndsEarly;
                return result;
            }
        }
    }

private:
    // Room for as many placements as the file can hold, so that a stage of thousands of them is
    // not moved again and again as it grows. Only the room used is ever touched; the length comes
    // from the file, so the room is capped and a longer list grows as its placements arrive.
    void ReserveDisplayList(uint32_t fileLength) {
        constexpr uint32_t kSmallestPlacementBytes = 5;  // tag header, flags and depth
        constexpr uint32_t kMaxReservedPlacements = 1u << 18;
        frame_.displayList.reserve(std::min(fileLength / kSmallestPlacementBytes, kMaxReservedPlacements));
    }

    bool Cancelled() const { return params_.cancelled != nullptr && params_.cancelled->load(std::memory_order_relaxed); }

    // The tag as the record its code stands for. The reader makes that record for the code, so the
    // check is one comparison of types (every record class is final) rather than a search of the
    // class tree for each of a file's thousands of tags.
    template <class Record>
    static Record* As(Tag& tag) {
        static_assert(std::is_final_v<Record>, "an exact type check stands for a cast only for final classes");
        return typeid(tag) == typeid(Record) ? static_cast<Record*>(&tag) : nullptr;
    }

    // The tags other than shapes and placements.
    [[gnu::noinline]] SwfLoadStatus HandleOther(Tag& tag, SWFStream& stream) {
        switch (tag.code) {
            case TagCode::DefineButton:
            case TagCode::DefineButton2:
                if (auto* button = As<DEFINEBUTTON>(tag)) AddButton(*button, frame_);
                break;
            case TagCode::DefineSprite:
                if (auto* sprite = As<DEFINESPRITE>(tag)) AddSprite(*sprite, frame_);
                break;
            case TagCode::DefineFont:
            case TagCode::DefineFont2:
            case TagCode::DefineFont3:
                if (auto* font = As<DEFINEFONT>(tag)) {
                    fonts_[font->ID] = LoadedFont{std::move(font->glyph_shapes), font->version};
                }
                break;
            case TagCode::DefineText:
            case TagCode::DefineText2:
                if (auto* text = As<DEFINETEXT>(tag)) AddText(*text);
                break;
            case TagCode::JPEGTables:
                if (auto* tables = As<JPEGTABLES>(tag)) jpegTables_ = tables->ReadData(stream);
                break;
            case TagCode::DefineBits:
                if (auto* bits = As<DEFINEBITS>(tag)) return AddJpegBits(*bits, stream);
                break;
            case TagCode::DefineBitsJPEG2:
            case TagCode::DefineBitsJPEG3:
            case TagCode::DefineBitsJPEG4:
                if (auto* jpeg = As<DEFINEBITSJPEG>(tag)) return AddJpeg(*jpeg, stream);
                break;
            case TagCode::DefineBitsLossless:
            case TagCode::DefineBitsLossless2:
                if (auto* lossless = As<DEFINEBITSLOSSLESS>(tag)) return AddLossless(*lossless, stream);
                break;
            default:
                break;
        }
        return SwfLoadStatus::Ok;
    }

    // A bitmap file written, or one already there that still decodes, measured into images[id].
    SwfLoadStatus AddJpegBits(const DEFINEBITS& tag, SWFStream& stream) {
        if (!params_.convertContent) {
            frame_.images[tag.ID] = MeasureBitmapInMemory(tag.ReadJPEG(stream, jpegTables_));
            return SwfLoadStatus::Ok;
        }
        const Path path = BitmapFilePath(params_.imageFolder, tag.ID, "jpg");
        ImageDef image;
        if (!ReuseBitmapFile(path, image)) {
            if (!WriteBitmapFile(path, tag.ReadJPEG(stream, jpegTables_))) {
                log::Error("SWFLoader::Load Couldn't save jpeg %d to %s'", int32_t{tag.ID}, path.GetString());
                return SwfLoadStatus::IoError;
            }
            if (!Measure(path, image)) return SwfLoadStatus::IoError;
        }
        frame_.images[tag.ID] = image;
        return SwfLoadStatus::Ok;
    }

    SwfLoadStatus AddJpeg(const DEFINEBITSJPEG& tag, SWFStream& stream) {
        if (tag.format == ImageFormat::Unknown) return SwfLoadStatus::Ok;
        if (tag.ImageDataLength() < 0) {
            log::Error("Loader::AddJpeg: bitmap %d: its alpha data offset lies beyond the tag", int32_t{tag.ID});
            return SwfLoadStatus::Ok;
        }
        if (!params_.convertContent) {
            frame_.images[tag.ID] = MeasureBitmapInMemory(tag.ReadImageData(stream));
            return SwfLoadStatus::Ok;
        }
        const char* extension = tag.HasAlpha() || tag.format == ImageFormat::PNG ? "png"
                                : tag.format == ImageFormat::GIF                 ? "gif"
                                                                                 : "jpg";
        const Path path = BitmapFilePath(params_.imageFolder, tag.ID, extension);
        ImageDef image;
        if (!ReuseBitmapFile(path, image)) {
            const std::vector<uint8_t> data = tag.ReadImageData(stream);
            if (tag.HasAlpha()) {
                // Decoded from memory: a JPEG file of its own under a shared name would be
                // deleted under a concurrent load of the same file that still reads it.
                BufferedStreamReader compressed(&stream);
                ZStreamReader alpha(&compressed);
                if (!SavePNGFromJpegWithAlpha(data, path, alpha)) return SwfLoadStatus::NotSwf;
            } else if (!WriteBitmapFile(path, data)) {
                log::Error("SWFLoader::Load Couldn't save %d to %s'", int32_t{tag.ID}, path.GetString());
                return SwfLoadStatus::IoError;
            }
            if (!Measure(path, image)) return SwfLoadStatus::IoError;
        }
        frame_.images[tag.ID] = image;
        return SwfLoadStatus::Ok;
    }

    SwfLoadStatus AddLossless(const DEFINEBITSLOSSLESS& tag, SWFStream& stream) {
        ImageDef image;
        image.width = tag.width;
        image.height = tag.height;
        if (params_.convertContent) {
            const Path path = BitmapFilePath(params_.imageFolder, tag.ID, "png");
            ImageDef existing;
            if (!ReuseBitmapFile(path, existing)) {
                BufferedStreamReader compressed(&stream);
                ZStreamReader pixels(&compressed);
                LosslessBitmapStream decoder(&pixels, tag.width, tag.height, tag.format, tag.has_alpha,
                                             tag.format == 3 ? tag.max_col_index + 1u : 0u);
                if (!SaveLosslessBitmapAsPNG(decoder, path, tag.width, tag.height, tag.has_alpha, params_.cancelled)) {
                    return SwfLoadStatus::IoError;
                }
            }
            image.path = path;
        }
        frame_.images[tag.ID] = image;
        return SwfLoadStatus::Ok;
    }

    static bool Measure(const Path& path, ImageDef& image) {
        if (MeasureBitmapFile(path, image)) return true;
        log::Error("SWFLoader::Load Couldn't get image info from %s'", path.GetString());
        return false;
    }

    void AddShape(DEFINESHAPE& tag, SWFStream& stream) {
        // Built where it is kept: a file of thousands of shapes moves none of them. A later
        // definition of the same id replaces every field of the earlier one.
        ShapeDef& def = frame_.shapes[tag.ID];
        def.id = tag.ID;
        def.bounds = OrderedBounds(tag.shape_bounds);
        def.shape = frame_.shapes.NewShape();
        if (params_.convertContent) {
            const ShapeFillRule fillRule =
                tag.version >= 4 && tag.fill_winding_rule ? ShapeFillRule::NonZero : ShapeFillRule::EvenOdd;
            SWFShapeExporter exporter(def.shape.get(), &frame_.images, kShapeUnitsPerPixel, fillRule);
            converter_.Convert(tag.shape, stream, exporter);
        }
    }

    void AddText(const DEFINETEXT& tag) {
        TextDef& text = frame_.texts[tag.ID];
        text.id = tag.ID;
        text.bounds = OrderedBounds(tag.bounds);
        text.matrix = Matrix3FromSWFMatrix(tag.matrix, 20.0f);
        if (!params_.convertContent) return;
        float x = 0.0f, y = 0.0f;
        uint32_t colour = 0x000000FF;
        float height = 1.0f;
        int32_t fontId = 0;
        for (const TEXTRECORD& record : tag.records) {
            if (record.HasXOffset()) x = record.x_offset;
            if (record.HasYOffset()) y = record.y_offset;
            if (record.HasColour()) colour = record.colour.ToRGBA32();
            if (record.HasFont()) {
                fontId = record.font;
                height = record.height;
            }
            const auto font = fonts_.find(fontId);
            if (font == fonts_.end()) {
                log::Warn("Could not find definefont id #%d", fontId);
                continue;
            }
            FontDef& fontDef = frame_.fonts[fontId];
            fontDef.fontId = fontId;
            const float scale = height / (font->second.version == 3 ? 400.0f : 20.0f);
            for (const GLYPHENTRY& glyph : record.glyphs) {
                if (!fontDef.glyphShapes.contains(glyph.index)) AddGlyphShape(fontDef, font->second, glyph.index);
                text.glyphs.push_back({x / 20.0f, y / 20.0f, scale, fontId, glyph.index, colour});
                x += static_cast<float>(glyph.advance);
            }
        }
    }

    void AddGlyphShape(FontDef& fontDef, const LoadedFont& font, int32_t index) {
        const int32_t id = nextGlyphShapeId_++;
        fontDef.glyphShapes[index] = id;
        if (index < 0 || static_cast<size_t>(index) >= font.outlines.size()) return;
        ShapeDef def;
        def.id = id;
        def.shape = geometry::Shape2D::Create();
        SWFShapeExporter exporter(def.shape.get(), &frame_.images, kGlyphUnitsPerPixel);
        converter_.ConvertGlyph(font.outlines[index], exporter);
        frame_.shapes[id] = std::move(def);
    }

    const SwfLoadParams& params_;
    FrameDef frame_;
    std::map<int32_t, LoadedFont> fonts_;
    std::vector<uint8_t> jpegTables_;
    ShapeConverter converter_;
    int32_t nextGlyphShapeId_ = kFirstGlyphShapeId;
    // The id of the shape defined last (-1 before the first): a definition is never dropped, so a
    // placement of it places a shape.
    int32_t lastShapeId_ = -1;
};

SwfLoadResult SaidIfCut(SwfLoadResult result, const Path& swfFile) {
    if (result.cut) {
        log::Warn("LoadSwf: %s ends before its first frame does; only what came before it is drawn",
                  swfFile.GetString());
    }
    return result;
}

}  // namespace

SwfLoadResult LoadSwf(const SwfLoadParams& params, IStreamReader& source) {
    return Loader(params).Run(source);
}

SwfLoadResult LoadSwf(const SwfLoadParams& params, const Path& swfFile) {
    FileSystem& fs = FileSystem::Get();
    // A file up to this size is read whole first: a compressed body is then inflated in one call
    // and every tag is read where it lies. A larger one, or one that cannot be read whole, is read
    // piece by piece.
    constexpr int64_t kMostBytesReadWhole = 64 << 20;
    if (const int64_t size = fs.GetFileSize(swfFile); size > 0 && size <= kMostBytesReadWhole) {
        int32_t read = 0;
        if (const std::unique_ptr<uint8_t[]> bytes = fs.ReadFile(swfFile, read); bytes != nullptr && read >= 0) {
            InputMemoryStream memory(bytes.get(), static_cast<uint32_t>(read));
            return SaidIfCut(LoadSwf(params, memory), swfFile);
        }
    }
    std::unique_ptr<File> file = fs.OpenFile(swfFile, FileOpenMode::FS_READ);
    if (!file) {
        log::Error("SWFLoader::Load Could not open %s", swfFile.GetString());
        return {};
    }
    CoreReaderAdapter<File> reader(*file);
    return SaidIfCut(LoadSwf(params, reader), swfFile);
}

}  // namespace talvo::xvg
