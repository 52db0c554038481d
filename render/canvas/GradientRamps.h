#pragma once
// The ramp atlas: every gradient the canvas draws with more than a plain two-colour blend is sampled
// once into a 256-entry colour ramp (render/geometry/GradientRamp.h) kept as one row of a shared
// RGBA texture. Equal gradients (the same stops and interpolation) share a row across shapes and
// frames. A new ramp takes a free row, else the row not drawn with for longest once that is more
// than kIdleFrames ago, else the atlas doubles (from kInitialRows up to kMaxRows), else any row not
// drawn with this frame; when every row is drawn with this frame the gradient gets no row (logged
// once) and its draw falls back to one colour.
//
// A row written while passes of earlier frames still sample it is safe: texture updates reach the
// GPU in order after those passes. Rows drawn with in the current frame are never rewritten.
// Main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "render/geometry/FillStyle.h"
#include "render/geometry/GradientRamp.h"

namespace talvo::render {

class Image;
class Renderer;
class TextureObject;

// Where a gradient's ramp lies: the atlas texture and the v coordinate of its row's texel centres.
struct GradientRampRow {
    TextureObject* texture = nullptr;  // null: no row
    float v = 0.0f;
    int32_t row = -1;
};

class GradientRamps final : public RendererHook, NonCopyable {
public:
    static constexpr int32_t kInitialRows = 32;
    static constexpr int32_t kMaxRows = 1024;
    static constexpr int32_t kIdleFrames = 60;

    explicit GradientRamps(Renderer& renderer);
    ~GradientRamps() override;

    // The process-wide atlas of the process-wide renderer.
    static GradientRamps& Get();

    // The row holding the gradient's ramp, filled now when the gradient has none; stamps it as
    // drawn with this frame.
    GradientRampRow Acquire(const Gradient& gradient);

    int32_t GetCapacity() const { return capacity_; }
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

    // The row for a new ramp (see above), growing the atlas when that is the choice; -1 when every
    // row is drawn with this frame.
    int32_t FindRow(int32_t frame);
    // Makes the texture at the current capacity and writes every row into it.
    bool MakeTexture();
    void WriteRow(int32_t row, const GradientRamp& ramp);

    Renderer& renderer_;
    Image* image_ = nullptr;
    bool reportedFull_ = false;
    int32_t capacity_ = 0;
    std::vector<uint8_t> texels_;  // the whole atlas, for new textures after growth or device loss
    std::vector<Row> rows_;
    std::unordered_map<Key, int32_t, KeyHash, KeyEqual> rowsByKey_;
};

}  // namespace talvo::render
