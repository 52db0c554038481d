/*
 * Holds the font atlas shared by every context, the atlas's texture in the render system, and the
 * contexts. The first context made, by Init, is the default: it cannot be destroyed and it renders
 * first. Init must come before any upload, since texture work needs the render system it records.
 */
#include "engine/debugui/UIManager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/debugui/UIContext.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"

namespace talvo {

UIManager::UIManager() = default;

// Contexts go before the texture while the render system is still recorded; after Shutdown both
// steps find nothing left to release.
UIManager::~UIManager() {
    contexts_.clear();
    ReleaseFontTexture();
}

void UIManager::Init(IRenderSystem& renderSystem, bool settingsFile) {
    renderSystem_ = &renderSystem;
    // An empty path when settingsFile is false; every context made later is given this same path.
    iniPath_ = settingsFile ? FileSystem::Get().ToNativePath(Path(Root::AppData, "imgui.ini")) : std::string();
    CreateFontTexture();
    // The texture is made first; this context lands at the front of contexts_, which makes it the
    // default.
    CreateContext();
}

void UIManager::Shutdown() {
    contexts_.clear();
    ReleaseFontTexture();
    // From here CreateFontTexture returns at once and ReleaseFontTexture only forgets pointers.
    renderSystem_ = nullptr;
}

void UIManager::CreateFontTexture() {
    // Before Init or after Shutdown nothing is uploaded and the atlas keeps its current texture
    // id.
    if (renderSystem_ == nullptr) return;
    unsigned char* alpha = nullptr;
    int width = 0;
    int height = 0;
    fontAtlas_.GetTexDataAsAlpha8(&alpha, &width, &height);
    // Every channel carries the coverage: the UI pipeline multiplies the texel by the vertex
    // colour with premultiplied alpha.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The multiply copies the coverage byte into all four bytes, e.g. 0x80 gives 0x80808080; the
    // size product is done in size_t so large atlases cannot overflow int.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x01010101u * alpha[i];
    // The previous texture goes first: image names are unique.
    ReleaseFontTexture();
    fontTexture_ = renderSystem_->CreateDataImage("ImGui_Font", pixels.data(), width, height, 3, 0);
    fontAtlas_.SetTexID(fontTexture_);
}

void UIManager::ReleaseFontTexture() {
    // Without a render system the image is not released, only forgotten.
    if (fontTexture_ != nullptr && renderSystem_ != nullptr) renderSystem_->ReleaseImage(fontTexture_);
    fontTexture_ = nullptr;
    // The atlas never keeps the id of an image that has been released.
    fontAtlas_.SetTexID(nullptr);
}

void UIManager::RecreateDeviceObjects() {
    for (auto& context : contexts_) {
        // Models are emptied before the new texture is made, so none keeps draw data that names
        // the old one.
        if (IUIModel* model = context->GetUIModel()) model->Clear();
    }
    CreateFontTexture();
}

UIContext* UIManager::CreateContext() {
    // Each context sits in its own unique_ptr, so the returned pointer stays valid as the vector
    // grows; the manager owns it until DestroyContext, Shutdown or destruction.
    contexts_.push_back(std::make_unique<UIContext>(iniPath_, *this));
    return contexts_.back().get();
}

void UIManager::DestroyContext(UIContext* context) {
    if (context == nullptr) return;
    if (!contexts_.empty() && contexts_.front().get() == context) {
        log::Warn("UIManager::DestroyContext: default context cannot be destroyed");
        return;
    }
    auto found = std::find_if(contexts_.begin(), contexts_.end(),
                              [context](const std::unique_ptr<UIContext>& each) { return each.get() == context; });
    if (found == contexts_.end()) {
        log::Warn("UIManager::DestroyContext: unknown context");
        return;
    }
    // erase keeps the order, so the front stays the default.
    contexts_.erase(found);
}

UIContext* UIManager::GetDefaultContext() { return contexts_.empty() ? nullptr : contexts_.front().get(); }

void UIManager::RenderAll() {
    // In creation order, so the default context renders first.
    for (auto& context : contexts_) context->Render();
}

}  // namespace talvo
