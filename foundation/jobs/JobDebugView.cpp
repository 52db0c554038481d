/*
 * Draws job-input widgets for the debug panel with ImGui.
 */
#include "foundation/jobs/JobDebugView.h"

#include <imgui.h>

#include <string>

#include "foundation/fs/FileSystem.h"

namespace talvo {

void DrawFilePathField(const Path& path) {
    std::string native = FileSystem::Get().ToNativePath(path);
    // The buffer size counts the terminating null, and the read-only flag keeps ImGui from writing
    // into the string.
    ImGui::InputText("filepath", native.data(), native.size() + 1, ImGuiInputTextFlags_ReadOnly);
}

namespace detail {

void DrawNoInputView() {
    ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1.0f), "[no ui for the job's input-type]");
}

}  // namespace detail
}  // namespace talvo
