/*
 * Registers each UIBase with a context when it is built, the engine's default one when present,
 * and unregisters it on destruction while context_ is set.
 */
#include "foundation/engine/debugui/UIBase.h"

#include "foundation/engine/Engine.h"
#include "foundation/engine/debugui/UIContext.h"
#include "foundation/engine/debugui/UIManager.h"

namespace talvo::gui {

UIBase::UIBase() {
    if (UIContext* context = Engine::Get().GetUIManager().GetDefaultContext()) context->Register(*this);
}

UIBase::UIBase(UIContext& context) { context.Register(*this); }

UIBase::~UIBase() {
    if (context_ != nullptr) context_->Unregister(*this);
}

}  // namespace talvo::gui
