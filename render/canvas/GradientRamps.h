#pragma once
// The ramp atlas: every gradient the canvas draws with more than a plain two-colour blend is sampled
// once into a 256-entry colour ramp (render/geometry/GradientRamp.h) kept as one row of a shared
// RGBA texture. Equal gradients (the same stops and interpolation) share a row across shapes and
// frames. A new ramp takes a free row, else the row not drawn with for longest once that is more
// than kIdleFrames ago, else the atlas grows, else any row not drawn with this frame. The atlas is
// a set of pages, each its own texture: the first doubles from kInitialRows to kPageRows, then
// pages of kPageRows rows are added up to kMaxRows in all, so that a frame of thousands of distinct
// gradients draws each with its own stops. Only when every one of kMaxRows rows is drawn with this
// frame does a gradient get no row (logged once); its draw then falls back to one colour.
//
// A row written while passes of earlier frames still sample it is safe: texture updates reach the
// GPU in order after those passes. Rows drawn with in the current frame are never rewritten.
// Main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "geometry/FillStyle.h"
#include "geometry/GradientRamp.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

class Image;
class Renderer;
class TextureObject;

// Where a gradient's ramp lies: its page's texture and the v coordinate of its row's texel centres
// there.
struct GradientRampRow {
    TextureObject* texture = nullptr;  // null: no row
    float v = 0.0f;
    int32_t row = -1;  // over all pages
};

class GradientRamps final : public RendererHook, NonCopyable {
public:
    static constexpr int32_t kInitialRows = 32;
    static constexpr int32_t kPageRows = 1024;
    static constexpr int32_t kMaxPages = 16;
    static constexpr int32_t kMaxRows = kPageRows * kMaxPages;
    static constexpr int32_t kIdleFrames = 60;

    explicit GradientRamps(Renderer& renderer);
    ~GradientRamps() override;

    // The process-wide atlas of the process-wide renderer.
    static GradientRamps& Get();

    // The row holding the gradient's ramp, filled now when the gradient has none; stamps it as
    // drawn with this frame.
    GradientRampRow Acquire(const Gradient& gradient);

    // Rows over all pages.
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetPageCount() const { return static_cast<int32_t>(pages_.size()); }
    // Rows holding a ramp.
    int32_t GetRowCount() const { return static_cast<int32_t>(rowsByKey_.size()); }

    // The texture goes with the device (the image manager lets it go) and is made again on first use.
    void OnShutdown() override;

private:
    struct Key {
        std::vector<GradientStop> stops;
        GradientInterpolation interpolation = GradientInterpolation::Srgb;
    };
    // A gradient looked up as it is, without copying its stops into a key: every draw looks up.
    struct KeyView {
        const std::vector<GradientStop>& stops;
        GradientInterpolation interpolation;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const Key& key) const { return (*this)(KeyView{key.stops, key.interpolation}); }
        size_t operator()(const KeyView& key) const;
    };
    struct KeyEqual {
        using is_transparent = void;
        static KeyView View(const Key& key) { return {key.stops, key.interpolation}; }
        static KeyView View(const KeyView& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const KeyView x = View(a), y = View(b);
            return x.interpolation == y.interpolation && x.stops == y.stops;
        }
    };
    struct Row {
        const Key* key = nullptr;  // into rowsByKey_; null while free
        int32_t lastFrame = -1;
    };

    // One texture of the atlas and its texels, kept for a new texture after growth or device loss.
    struct Page {
        Image* image = nullptr;
        int32_t rows = 0;
        std::vector<uint8_t> texels;
    };

    // The row for a new ramp (see above), growing the atlas when that is the choice; -1 when every
    // row is drawn with this frame.
    int32_t FindRow(int32_t frame);
    // Makes the page's texture at its current size and writes every row into it.
    bool MakeTexture(int32_t page);
    void WriteRow(int32_t row, const GradientRamp& ramp);

    Renderer& renderer_;
    bool reportedFull_ = false;
    int32_t capacity_ = 0;
    std::vector<Page> pages_;
    std::vector<Row> rows_;
    std::unordered_map<Key, int32_t, KeyHash, KeyEqual> rowsByKey_;
};

}  // namespace talvo::render
