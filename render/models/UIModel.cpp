/*
 * Holds a UI mesh that its owner refills every frame. Clear empties the vertices, indices and
 * commands, and each Add call appends count elements from the caller's array. Unless
 * SetFixedBounds was called, the bounds restart at the unit square on Clear and grow by each
 * command's clip rectangle. UIModel forwards to the impl it wraps.
 */
#include "render/models/UIModel.h"

#include "render/models/ModelManager.h"

namespace talvo::render {

void UIModelImpl::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    if (!fixedBounds_) bounds_ = TBounds2D<float>(glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 1.0f));
}

void UIModelImpl::AddVertices(uint32_t count, const UIVertex* vertices) {
    vertices_.insert(vertices_.end(), vertices, vertices + count);
}

void UIModelImpl::AddIndices(uint32_t count, const uint16_t* indices) {
    indices_.insert(indices_.end(), indices, indices + count);
}

void UIModelImpl::AddDrawCommands(uint32_t count, const UIDrawCommand* commands) {
    if (!fixedBounds_) {
        for (uint32_t i = 0; i < count; ++i) {
            const UIDrawCommand& command = commands[i];
            const float x = static_cast<float>(command.clipX);
            const float y = static_cast<float>(command.clipY);
            // Example: a clip at (10, 20) that is 100 wide and 50 high adds the rectangle (10, 20)
            // to (110, 70).
            bounds_.Extend(TBounds2D<float>(glm::vec2(x, y), glm::vec2(x + static_cast<float>(command.clipWidth),
                                                                        y + static_cast<float>(command.clipHeight))));
        }
    }
    commands_.insert(commands_.end(), commands, commands + count);
}

void UIModelImpl::SetFixedBounds(const TBounds2D<float>& bounds) {
    bounds_ = bounds;
    fixedBounds_ = true;
}

// impl_ is taken to be the UIModelImpl that CreateUIModel makes.
UIModelImpl* UIModel::GetImpl() { return static_cast<UIModelImpl*>(impl_); }
void UIModel::Clear() { GetImpl()->Clear(); }
bool UIModel::IsEmpty() const { return static_cast<const UIModelImpl*>(impl_)->IsEmpty(); }
void UIModel::SetFixedBounds(const TBounds2D<float>& bounds) { GetImpl()->SetFixedBounds(bounds); }

UIModel* CreateUIModel(ModelManager& models) { return models.Create<UIModelImpl>(); }

}  // namespace talvo::render
