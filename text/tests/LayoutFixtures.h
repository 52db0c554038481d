#pragma once
// Fonts, a font registry and styles shared by the font, shaping and layout tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "text/fonts/FontManager.h"
#include "text/fonts/IFontRegistry.h"
#include "text/styles/CharacterStyleContainer.h"

namespace talvo::test {

inline const std::string kFontFolder = "/usr/share/fonts/truetype/";
inline const std::string kArimo = kFontFolder + "croscore/Arimo-Regular.ttf";
inline const std::string kNotoSans = kFontFolder + "noto/NotoSans-Regular.ttf";
inline const std::string kNotoArabic = kFontFolder + "noto/NotoSansArabic-Regular.ttf";
inline const std::string kNotoHebrew = kFontFolder + "noto/NotoSansHebrew-Regular.ttf";
inline const std::string kNotoThai = kFontFolder + "noto/NotoSansThai-Regular.ttf";

#define TALVO_REQUIRE_FONT(path) \
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font not installed: " << (path)

// Exact-key lookups only: the registry's own fallbacks are tested with the registry.
class FakeFontRegistry final : public text::IFontRegistry {
public:
    void Add(const text::FontFaceId& key, const std::string& file, const text::LegacyFontMetrics* legacy = nullptr) {
        entries_[key.ToString()] = text::FontRegistryEntry{.faceId = {}, .fontPath = Path(Root::None, file),
                                                           .legacyMetrics = legacy};
    }
    text::FontRegistryEntry* Find(const text::FontFaceId& key, text::FontFaceId& matchedKey) override {
        ++finds;
        const auto found = entries_.find(key.ToString());
        if (found == entries_.end()) {
            matchedKey = text::FontFaceId("default", 0, 0);
            return nullptr;
        }
        matchedKey = key;
        return &found->second;
    }
    void SetFaceId(const text::FontFaceId& key, text::FaceHandle face) override { entries_[key.ToString()].faceId = face; }

    int finds = 0;

private:
    std::map<std::string, text::FontRegistryEntry> entries_;
};

// A style of one family and size; every other attribute comes from the layout's default.
inline CharacterStyleContainer FontStyle(const std::string& family, float size = 24.0f) {
    CharacterStyleContainer style;
    style.SetFont(family);
    style.SetFontSize(size);
    return style;
}

}  // namespace talvo::test
