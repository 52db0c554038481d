#pragma once
// The job-system debug panel: the pause and single-step controls, then per priority level its
// queues and their waiting jobs, drawn from the job system's statistics snapshot. The controls call
// the job system's own pause, step and resume.

#include "engine/debugui/UIBase.h"
#include "foundation/jobs/IJobSystem.h"

namespace talvo::gui {

// Draws the panel's contents into the current Dear ImGui window.
void DrawJobSystemPanel(IJobSystem& jobs);

// The panel in a window of its own, "Job System", hidden until shown.
class JobSystemPanel final : public UIBase {
public:
    explicit JobSystemPanel(IJobSystem& jobs) : jobs_(jobs) {}
    JobSystemPanel(UIContext& context, IJobSystem& jobs) : UIBase(context), jobs_(jobs) {}

    void SetVisible(bool visible) { visible_ = visible; }
    void Draw() override;

private:
    IJobSystem& jobs_;
};

}  // namespace talvo::gui
