/*
 * Sets the debug look on the given context's style: three corner radii and the colour table, with
 * that context made current only for the call. Colours are RGBA floats from 0 to 1. A few named
 * colours are reused so that related widgets match.
 */
#include "engine/debugui/DebugUIStyle.h"

#include <imgui.h>

#include "engine/debugui/CurrentContext.h"
#include "engine/debugui/UIContext.h"

namespace talvo {

void ApplyDebugUIStyle(UIContext& context) {
    // ImGui::GetStyle works on the current context; without this scope the style would land on
    // whichever context was current.
    detail::ScopedImGuiContext current(context.GetImGuiContext());
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 5.0f;
    style.FrameRounding = 2.3f;
    style.GrabRounding = 2.3f;

    // The accent appears at full alpha on checks, sliders, active tabs and drop targets, and at
    // 0.35 alpha (accentSoft) on selected text and the active resize grip.
    const ImVec4 accent(0.11f, 0.64f, 0.92f, 1.0f);
    const ImVec4 accentSoft(0.11f, 0.64f, 0.92f, 0.35f);
    const ImVec4 window(0.13f, 0.14f, 0.15f, 1.0f);
    // Frames, buttons and headers share this trio, so hovered and pressed states look the same on
    // every widget; the pressed grey is translucent at 0.39 alpha.
    const ImVec4 control(0.25f, 0.25f, 0.25f, 1.0f);
    const ImVec4 controlHovered(0.38f, 0.38f, 0.38f, 1.0f);
    const ImVec4 controlActive(0.67f, 0.67f, 0.67f, 0.39f);
    const ImVec4 title(0.08f, 0.08f, 0.09f, 1.0f);

    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    colours[ImGuiCol_TextDisabled] = ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
    // Windows, child regions and popups share one background.
    colours[ImGuiCol_WindowBg] = window;
    colours[ImGuiCol_ChildBg] = window;
    colours[ImGuiCol_PopupBg] = window;
    colours[ImGuiCol_Border] = ImVec4(0.05f, 0.05f, 0.1f, 0.5f);
    // Zero alpha hides the border shadow; the resize grip below is likewise invisible until
    // hovered.
    colours[ImGuiCol_BorderShadow] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
    colours[ImGuiCol_FrameBg] = control;
    colours[ImGuiCol_FrameBgHovered] = controlHovered;
    colours[ImGuiCol_FrameBgActive] = controlActive;
    // The title bar keeps the same colour whether or not its window is focused.
    colours[ImGuiCol_TitleBg] = title;
    colours[ImGuiCol_TitleBgActive] = title;
    colours[ImGuiCol_TitleBgCollapsed] = ImVec4(0.0f, 0.0f, 0.0f, 0.51f);
    colours[ImGuiCol_MenuBarBg] = ImVec4(0.14f, 0.14f, 0.14f, 1.0f);
    colours[ImGuiCol_ScrollbarBg] = ImVec4(0.02f, 0.02f, 0.02f, 0.53f);
    colours[ImGuiCol_ScrollbarGrab] = ImVec4(0.31f, 0.31f, 0.31f, 1.0f);
    colours[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.41f, 0.41f, 0.41f, 1.0f);
    colours[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.51f, 0.51f, 0.51f, 1.0f);
    colours[ImGuiCol_CheckMark] = accent;
    colours[ImGuiCol_SliderGrab] = accent;
    colours[ImGuiCol_SliderGrabActive] = ImVec4(0.08f, 0.50f, 0.72f, 1.0f);
    colours[ImGuiCol_Button] = control;
    colours[ImGuiCol_ButtonHovered] = controlHovered;
    colours[ImGuiCol_ButtonActive] = controlActive;
    colours[ImGuiCol_Header] = ImVec4(0.22f, 0.22f, 0.22f, 1.0f);
    colours[ImGuiCol_HeaderHovered] = controlHovered;
    colours[ImGuiCol_HeaderActive] = controlActive;
    colours[ImGuiCol_Separator] = ImVec4(0.43f, 0.43f, 0.50f, 0.5f);
    colours[ImGuiCol_SeparatorHovered] = ImVec4(0.41f, 0.42f, 0.44f, 1.0f);
    colours[ImGuiCol_SeparatorActive] = ImVec4(0.26f, 0.59f, 0.98f, 0.95f);
    colours[ImGuiCol_ResizeGrip] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
    colours[ImGuiCol_ResizeGripHovered] = ImVec4(0.29f, 0.30f, 0.31f, 0.67f);
    colours[ImGuiCol_ResizeGripActive] = accentSoft;
    colours[ImGuiCol_Tab] = ImVec4(0.08f, 0.08f, 0.09f, 0.83f);
    colours[ImGuiCol_TabHovered] = ImVec4(0.33f, 0.34f, 0.36f, 0.83f);
    colours[ImGuiCol_TabActive] = accent;
    colours[ImGuiCol_TabUnfocused] = ImVec4(0.08f, 0.08f, 0.09f, 1.0f);
    colours[ImGuiCol_TabUnfocusedActive] = ImVec4(0.13f, 0.14f, 0.15f, 1.0f);
    colours[ImGuiCol_PlotLines] = ImVec4(0.61f, 0.61f, 0.61f, 1.0f);
    colours[ImGuiCol_PlotLinesHovered] = ImVec4(1.0f, 0.43f, 0.35f, 1.0f);
    colours[ImGuiCol_PlotHistogram] = ImVec4(0.90f, 0.70f, 0.0f, 1.0f);
    colours[ImGuiCol_PlotHistogramHovered] = ImVec4(1.0f, 0.60f, 0.0f, 1.0f);
    colours[ImGuiCol_TextSelectedBg] = accentSoft;
    colours[ImGuiCol_DragDropTarget] = accent;
    // Keyboard-navigation highlights and the dimming behind modal windows and the window switcher.
    colours[ImGuiCol_NavHighlight] = ImVec4(0.26f, 0.59f, 0.98f, 1.0f);
    colours[ImGuiCol_NavWindowingHighlight] = ImVec4(1.0f, 1.0f, 1.0f, 0.7f);
    colours[ImGuiCol_NavWindowingDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.2f);
    colours[ImGuiCol_ModalWindowDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.35f);
}

}  // namespace talvo
