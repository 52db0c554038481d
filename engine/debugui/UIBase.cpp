/*
 * Each constructor registers the element with a context, the default one only if it exists; the
 * destructor unregisters only while a context remains.
 */
#include "engine/debugui/UIBase.h"

#include "engine/Engine.h"
#include "engine/debugui/UIContext.h"
#include "engine/debugui/UIManager.h"

namespace talvo::gui {

UIBase::UIBase() {
    if (UIContext* context = Engine::Get().GetUIManager().GetDefaultContext()) context->Register(*this);
}

UIBase::UIBase(UIContext& context) { context.Register(*this); }

UIBase::~UIBase() {
    if (context_ != nullptr) context_->Unregister(*this);
}

}  // namespace talvo::gui
