#pragma once
// One of the scene's two layer records, which the view modes animate and the scene view draws.
// Setters follow the entity rule (nothing on an equal value) but raise the layer's own flag.

#include <cstdint>

#include "foundation/types/Color.h"
#include <glm/vec2.hpp>

namespace talvo::viewer {

class SceneLayer {
public:
    SceneLayer(glm::vec2 position, glm::vec2 size) : position_(position), size_(size) {}

#define TALVO_SCENE_LAYER_FIELD(Type, Name, member)       \
    const Type& Get##Name() const { return member; }       \
    void Set##Name(const Type& value) {                     \
        if (value == member) return;                        \
        member = value;                                     \
        changed_ = true;                                    \
    }
    TALVO_SCENE_LAYER_FIELD(glm::vec2, Position, position_)
    TALVO_SCENE_LAYER_FIELD(glm::vec2, Size, size_)
    TALVO_SCENE_LAYER_FIELD(float, Opacity, opacity_)
    TALVO_SCENE_LAYER_FIELD(float, Value, value_)
    TALVO_SCENE_LAYER_FIELD(int32_t, Order, order_)
    TALVO_SCENE_LAYER_FIELD(glm::vec2, Anchor, anchor_)
    TALVO_SCENE_LAYER_FIELD(bool, Flag, flag_)
    TALVO_SCENE_LAYER_FIELD(int32_t, Mode, mode_)
    TALVO_SCENE_LAYER_FIELD(Color, Colour, colour_)
    TALVO_SCENE_LAYER_FIELD(bool, Visible, visible_)
#undef TALVO_SCENE_LAYER_FIELD

    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    void MarkChanged() { changed_ = true; }
    bool IsShown() const { return visible_ && opacity_ > 0.0f; }

private:
    glm::vec2 position_;
    glm::vec2 size_;
    float opacity_ = 1.0f;
    float value_ = 0.0f;
    int32_t order_ = 0;
    glm::vec2 anchor_{0.5f, 0.5f};
    bool flag_ = false;
    int32_t mode_ = 0;
    Color colour_{0.0f, 0.0f, 0.0f, 1.0f};
    bool visible_ = true;
    bool changed_ = true;
};

}  // namespace talvo::viewer
