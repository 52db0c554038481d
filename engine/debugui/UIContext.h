#pragma once
// One Dear ImGui context: it takes the platform's input events, runs one UI frame at a time over
// its registered elements and hands the draw data to its UI model, which the owner draws.
// Every operation makes this context current and restores the previous one before returning.
// Main thread only.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "engine/RenderSystem.h"
#include "platform/Events.h"

struct ImGuiContext;

namespace talvo {

namespace gui {
class UIBase;
}

class UIManager;

class UIContext : NonCopyable {
public:
    static constexpr int kKeyCount = 512;

    UIContext(const std::string& iniPath, UIManager& manager);
    // Unlinks the registered elements (they stay alive) and releases the UI model.
    ~UIContext();

    void SetDisplaySize(float width, float height);
    glm::vec2 GetDisplaySize();
    void SetScaleFactor(float scale);
    // Applied to the mouse position (the translation in elements 12 and 13).
    void SetInputTransform(const glm::mat4& transform) { inputTransform_ = transform; }
    // Drawn over everything in the next frame, then dropped; colour bytes are red, green, blue, alpha.
    void AddDebugText(glm::vec2 position, float size, const uint8_t colour[4], std::string text);

    // True when Dear ImGui wants the event (as its capture flags stood after the last frame);
    // the caller then stops routing it.
    bool HandleEvent(const platform::Event& event);
    // One UI frame: input, the visible elements, the debug texts, then the draw data to the model.
    void Render();

    IUIModel* GetUIModel() const { return model_; }
    ImGuiContext* GetImGuiContext() const { return context_; }

    // Links the element at the end of the list (unless it is last already); Unregister unlinks it.
    void Register(gui::UIBase& element);
    void Unregister(gui::UIBase& element);

    // The bit of a platform key code: the code itself for character keys, 256 + the usage id for
    // the others; -1 when it falls outside the 512 bits.
    static int KeyIndex(int64_t keyCode);

private:
    struct DebugText {
        std::string text;
        uint8_t colour[4];
        float size;
        glm::vec2 position;
    };

    void NewFrame();
    void DrawDebugTexts();
    void SubmitDrawData();

    UIManager& manager_;
    std::string iniPath_;  // Dear ImGui keeps a pointer to it
    double lastFrameTime_;
    bool mouseInside_ = false;
    uint32_t buttonsPressed_ = 0;
    uint32_t buttonsHeld_ = 0;
    int32_t mouseX_ = 0;
    int32_t mouseY_ = 0;
    ImGuiContext* context_ = nullptr;
    std::bitset<kKeyCount> keysPressed_;
    std::bitset<kKeyCount> keysHeld_;
    IUIModel* model_ = nullptr;
    glm::mat4 inputTransform_{1.0f};
    IntrusiveListNode elements_;
    std::vector<DebugText> debugTexts_;
};

}  // namespace talvo
