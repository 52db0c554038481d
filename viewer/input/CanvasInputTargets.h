#pragma once
// What the canvas interaction asks of the entity views it hands input to or reads links from,
// beyond the text views: the views implement these next to their own bases, and the interaction
// finds them on a scene object's view by dynamic_cast, so a view with none of them takes no part.

#include <string>

#include <glm/vec2.hpp>

#include "viewer/input/InputEvent.h"

namespace talvo::viewer {

// A view that takes raw pointer events itself (the on-canvas video player): button and move events
// over it, and the pointer entering (1027) and leaving (1028) it.
class IInputEventView {
public:
    virtual ~IInputEventView() = default;
    virtual bool HandleInputEvent(const InputEvent& event) = 0;
};

// A view whose content carries links, other than the text views (vector graphics).
class ILinkView {
public:
    virtual ~ILinkView() = default;
    virtual bool HasLinks() const = 0;
    // The link under a point in the object's own coordinates; empty when none.
    virtual std::string GetLinkAt(glm::vec2 localPoint) const = 0;
};

}  // namespace talvo::viewer
