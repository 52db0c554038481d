#pragma once
// The debug UI manager: the Dear ImGui font atlas that every context shares, its texture, the
// settings file and the contexts. The engine starts it with graphics and stops it with them.
// Main thread only.

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "engine/RenderSystem.h"

namespace talvo {

class UIContext;

class UIManager : NonCopyable {
public:
    UIManager();
    ~UIManager();

    // Settings file "imgui.ini" in the APPDATA root (none without `settingsFile`), the font
    // texture, then the default context.
    void Init(IRenderSystem& renderSystem, bool settingsFile = true);
    // Destroys every context, the default one included, and releases the font texture.
    void Shutdown();
    // Uploads the atlas as a new "ImGui_Font" image and makes it the atlas's texture.
    void CreateFontTexture();
    void ReleaseFontTexture();
    // After a device re-creation: empties every context's UI model and makes the texture anew.
    void RecreateDeviceObjects();

    UIContext* CreateContext();
    // Refuses the default context and contexts of other managers.
    void DestroyContext(UIContext* context);
    // Null before Init.
    UIContext* GetDefaultContext();
    void RenderAll();

    ImFontAtlas& GetFontAtlas() { return fontAtlas_; }
    render::IRenderImage* GetFontTexture() const { return fontTexture_; }
    const std::string& GetIniPath() const { return iniPath_; }
    IRenderSystem* GetRenderSystem() const { return renderSystem_; }

private:
    ImFontAtlas fontAtlas_;
    render::IRenderImage* fontTexture_ = nullptr;
    std::string iniPath_;
    std::vector<std::unique_ptr<UIContext>> contexts_;
    IRenderSystem* renderSystem_ = nullptr;
};

}  // namespace talvo
