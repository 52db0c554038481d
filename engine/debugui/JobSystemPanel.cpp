/*
 * Draws one frame of the job-system panel from a fresh statistics snapshot. First come buttons
 * that pause, single-step or resume the workers. Then comes a tree of priority levels, their
 * queues and their waiting jobs, with a green marker on the level and queue a worker takes from
 * next. Ids are pushed per level, queue and job, so tree nodes keep their open state even though
 * the snapshot is rebuilt each frame.
 */
#include "engine/debugui/JobSystemPanel.h"

#include <imgui.h>

#include <string>

#include "foundation/jobs/JobSystemStats.h"

namespace talvo::gui {
namespace {

const ImVec4 kNextColor(0.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 kNoInputColor(0.5f, 0.5f, 0.5f, 1.0f);

void DrawControls(IJobSystem& jobs, const JobSystemStats& stats) {
    if (stats.paused) {
        // Stepping and resuming are offered only while the workers are paused; otherwise only the
        // pause button shows.
        if (ImGui::Button("Run next job")) jobs.RunNextJob();
        ImGui::SameLine();
        if (ImGui::Button("Resume all workers")) jobs.ResumeWorkers();
    } else if (ImGui::Button("Pause all workers")) {
        jobs.PauseWorkers();
    }
}

void DrawInput(const JobInputDescription& input) {
    if (input.IsEmpty()) {
        ImGui::TextColored(kNoInputColor, "[no ui for the job's input-type]");
        return;
    }
    // A read-only field, so that the text can be selected and copied.
    std::string text = input.text;
    // InputText wants a writable buffer, so it gets a copy with room for the terminator; the
    // read-only flag keeps the copy unchanged.
    ImGui::InputText(input.label.c_str(), text.data(), text.size() + 1, ImGuiInputTextFlags_ReadOnly);
}

// The green marker, on the same line, of the level and the queue a worker takes from next.
void MarkIfNext(bool isNext, const char* marker) {
    if (!isNext) return;
    ImGui::SameLine();
    ImGui::TextColored(kNextColor, "%s", marker);
}

void DrawJobs(const JobQueueStats& queue) {
    for (const WaitingJobStats& job : queue.jobs) {
        // Keyed by job id, so a job keeps its open state while jobs ahead of it leave the queue.
        ImGui::PushID(job.id);
        // Cancelled jobs are greyed; the colour is popped after the node whether or not it opened.
        if (job.cancelled) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(160, 160, 160, 255));
        if (ImGui::TreeNode("job", "[%d] %s %s", job.id, job.name.c_str(), job.cancelled ? "  ..canceled" : "")) {
            ImGui::Indent();
            DrawInput(job.input);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        if (job.cancelled) ImGui::PopStyleColor();
        ImGui::PopID();
    }
}

void DrawLevel(int index, const JobLevelStats& level) {
    // Ids by position: the snapshot is new every frame, the tree's open state must not be.
    ImGui::PushID(index);
    // The node's id is the fixed "level" under the pushed index; only its shown text carries the
    // number.
    const bool open = ImGui::TreeNode("level", "priority level: %d", index);
    ImGui::SameLine();
    ImGui::Text("(%3d jobs)", level.jobCount);
    ImGui::SameLine();
    ImGui::Text("next forced run: %.2f ms", level.nextForcedRunMs);
    MarkIfNext(level.isNext, "<");
    if (open) {
        int queueIndex = 0;
        for (const JobQueueStats& queue : level.queues) {
            ImGui::PushID(queueIndex++);
            const bool queueOpen = ImGui::TreeNode("queue", "%s", queue.name.c_str());
            ImGui::SameLine();
            ImGui::Text("(%d jobs)", queue.jobCount);
            MarkIfNext(queue.isNext, " <<");
            if (queueOpen) {
                DrawJobs(queue);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

}  // namespace

void DrawJobSystemPanel(IJobSystem& jobs) {
    const JobSystemStats stats = jobs.GetStats();
    DrawControls(jobs, stats);
    // Each level's position becomes its id in DrawLevel.
    for (size_t i = 0; i < stats.levels.size(); ++i) DrawLevel(static_cast<int>(i), stats.levels[i]);
}

void JobSystemPanel::Draw() {
    // End is called whatever Begin returns; the window's close button clears visible_.
    if (ImGui::Begin("Job System", &visible_)) DrawJobSystemPanel(jobs_);
    ImGui::End();
}

}  // namespace talvo::gui
