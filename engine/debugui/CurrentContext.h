#pragma once
// Makes a Dear ImGui context current for a scope and restores the previous one at its end.

#include <imgui.h>

namespace talvo::detail {

class ScopedImGuiContext {
public:
    explicit ScopedImGuiContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ScopedImGuiContext() { ImGui::SetCurrentContext(previous_); }
    ScopedImGuiContext(const ScopedImGuiContext&) = delete;
    ScopedImGuiContext& operator=(const ScopedImGuiContext&) = delete;

private:
    ImGuiContext* previous_;
};

}  // namespace talvo::detail
