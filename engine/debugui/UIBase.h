#pragma once
// The base of objects that draw a panel into a debug UI context. An element is registered from
// its construction to its destruction (or until its context goes) and drawn while visible.

#include "foundation/base/IntrusiveList.h"

namespace talvo {

class UIContext;

namespace gui {

class UIBase : public IntrusiveListNode {
public:
    // Registers with the default context of the engine's debug UI manager.
    UIBase();
    explicit UIBase(UIContext& context);
    virtual ~UIBase();
    UIBase(const UIBase&) = delete;
    UIBase& operator=(const UIBase&) = delete;

    // Called inside the context's frame while the element is visible.
    virtual void Draw() = 0;

    bool IsVisible() const { return visible_; }
    // Null once the context is gone.
    UIContext* GetContext() const { return context_; }

protected:
    bool visible_ = false;

private:
    friend class talvo::UIContext;
    UIContext* context_ = nullptr;
};

}  // namespace gui
}  // namespace talvo
