// Document fonts are outside input, and the glyph texture cache packs whatever bitmaps their glyphs
// rasterise to: load arbitrary bytes as a face and pack its first glyphs in every size class, with
// the atlases uploaded and flushed as frames would, on the recording back end. Glyph-map faces with
// outlines made from the same bytes add bitmaps of any size the font manager accepts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/log/Log.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/recording/RecordingBackend.h"
#include "render/text/GlyphTextureCache.h"
#include "text/fonts/FontManager.h"

namespace {

using namespace talvo;
using namespace talvo::render;

struct Atlases {
    Atlases() {
        images.SetBackend(&backend);
        images.SetUploadQueue(&uploads);
        images.Init(4096, 64 << 20);
    }
    RecordingBackend backend;
    ImageManager images;
    ImageUploadQueue uploads{images};
    text::FontManager fonts;
    GlyphTextureCache cache{images, uploads, fonts};
};

// A glyph-map face of one polygon per 16 input bytes, eight at most (four points of two int16 coordinates each,
// within 128 glyph units: bitmaps up to about the largest atlas at the largest class).
text::FaceHandle AddPolygonFace(text::FontManager& fonts, const uint8_t* data, size_t size) {
    text::GlyphOutlineMap glyphs;
    for (uint32_t code = 0; size >= 16 && code < 8; ++code, data += 16, size -= 16) {
        int16_t c[8];
        std::memcpy(c, data, sizeof(c));
        GlyphOutline outline;
        outline.MoveTo(c[0] / 256.0, c[1] / 256.0);
        for (int i = 2; i < 8; i += 2) outline.LineTo(c[i] / 256.0, c[i + 1] / 256.0);
        glyphs.emplace(code, std::move(outline));
    }
    return fonts.AddGlyphMapFace(std::move(glyphs));
}

void PackFace(Atlases& atlases, text::FaceHandle face, uint32_t glyphCount) {
    for (int32_t sizeClass = 0; sizeClass < kGlyphSizeClassCount; ++sizeClass) {
        for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
            (void)atlases.cache.GetGlyph(text::GlyphKey(face, glyph), sizeClass);
        }
        atlases.cache.Update();
        atlases.uploads.Process();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Atlases atlases;
    const std::vector<uint8_t> bytes(data, data + size);  // FreeType reads the face in place
    const text::FaceHandle face = atlases.fonts.LoadFontFromMemory(bytes.data(), bytes.size());
    if (face.IsValid()) {
        const text::FaceRecord* record = atlases.fonts.GetFace(face);
        const auto glyphs = static_cast<uint32_t>(std::min<long>(record->GetFTFace()->num_glyphs, 24));
        PackFace(atlases, face, glyphs);
    }
    PackFace(atlases, AddPolygonFace(atlases.fonts, data, size), 8);
    atlases.cache.FlushUploads();
    atlases.cache.Clear();
    // Removed atlases retire their textures until their frame completes: none is drawn here.
    atlases.images.FreeRetired(std::numeric_limits<int32_t>::max());
    atlases.fonts.ClearUserFaces();
    return 0;
}
