/*
 * Hooks into the renderer while alive; destruction drops every request before unhooking.
 */
#include "render/vector/XVGLoaderService.h"

#include "render/core/Renderer.h"

namespace talvo::render {

XVGLoaderService::XVGLoaderService(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

XVGLoaderService::~XVGLoaderService() {
    Clear();
    renderer_.RemoveHook(this);
}

}  // namespace talvo::render
