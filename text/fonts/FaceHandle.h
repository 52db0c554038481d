#pragma once
// The identity of one loaded font face (a kind in the top four bits, an index below) and of one
// glyph of a face. Plain values, copied freely.

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace talvo::text {

enum class FaceKind : uint32_t { Invalid = 0, Default = 1, GlyphMap = 2, User = 3 };

class FaceHandle {
public:
    static constexpr uint32_t kIndexMask = 0x0FFFFFFFu;

    constexpr FaceHandle() = default;
    constexpr explicit FaceHandle(uint32_t word) : word_(word) {}

    // The face built from the font compiled into the program.
    static constexpr FaceHandle Default() { return FaceHandle(Make(FaceKind::Default, 0)); }
    // A face loaded from a file or from memory.
    static constexpr FaceHandle UserFont(uint32_t index) { return FaceHandle(Make(FaceKind::User, index)); }
    // A table of ready-made glyph outlines.
    static constexpr FaceHandle GlyphMap(uint32_t index) { return FaceHandle(Make(FaceKind::GlyphMap, index)); }

    constexpr uint32_t GetWord() const { return word_; }
    constexpr uint32_t GetIndex() const { return word_ & kIndexMask; }
    constexpr uint32_t GetKindBits() const { return word_ >> 28; }
    constexpr bool IsDefault() const { return GetKindBits() == static_cast<uint32_t>(FaceKind::Default); }
    constexpr bool IsGlyphMap() const { return GetKindBits() == static_cast<uint32_t>(FaceKind::GlyphMap); }
    constexpr bool IsUserFont() const { return GetKindBits() == static_cast<uint32_t>(FaceKind::User); }
    constexpr bool IsValid() const { return word_ != 0; }
    constexpr explicit operator bool() const { return IsValid(); }

    constexpr auto operator<=>(const FaceHandle&) const = default;

    uint32_t Hash() const;
    struct Hasher {
        std::size_t operator()(FaceHandle face) const { return face.Hash(); }
    };

private:
    static constexpr uint32_t Make(FaceKind kind, uint32_t index) {
        return (static_cast<uint32_t>(kind) << 28) | (index & kIndexMask);
    }

    uint32_t word_ = 0;
};

// "InvalidFont", "DefaultFont", "GlyphMap_1", "UserFont_3"; other kinds "_<index>".
std::ostream& operator<<(std::ostream& out, FaceHandle face);

struct GlyphKey {
    FaceHandle face;
    uint32_t glyph = 0;  // glyph index of a FreeType face, table key of a glyph-map face

    constexpr GlyphKey() = default;
    constexpr GlyphKey(FaceHandle face, uint32_t glyph) : face(face), glyph(glyph) {}

    constexpr auto operator<=>(const GlyphKey&) const = default;

    uint32_t Hash() const;
    struct Hasher {
        std::size_t operator()(const GlyphKey& key) const { return key.Hash(); }
    };
};

// The face, then "[glyph]": "UserFont_0[36]".
std::ostream& operator<<(std::ostream& out, const GlyphKey& key);

}  // namespace talvo::text
