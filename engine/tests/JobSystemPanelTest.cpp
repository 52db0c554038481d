// The job-system debug panel, drawn into a headless Dear ImGui frame whose text is captured
// through ImGui's own logging (which also opens every tree node).

#include "engine/debugui/JobSystemPanel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/UnzipJob.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

using testing::PathJob;

// Installs its own job system as the instance and makes a fresh Dear ImGui context; TearDown puts
// the previous instance back.
class JobSystemPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = JobSystem::SetInstance(&jobs);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1024, 768);
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // The font atlas must be built before NewFrame can run; the pixels returned are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Started against the fixture's scheduler, which TearDown shuts down only after the jobs
        // have stopped.
        jobs.Start(&main, {});
    }
    void TearDown() override {
        jobs.Stop();
        main.Shutdown();
        ImGui::DestroyContext();
        // If the previous instance was this fixture's own, null is restored instead, so no pointer
        // to the destroyed member remains.
        JobSystem::SetInstance(previous == &jobs ? nullptr : previous);
    }
    // One frame of the panel; returns the text it showed.
    std::string Draw() {
        ImGui::NewFrame();
        ImGui::Begin("jobs");
        // Capture starts inside the window so that everything the panel draws is logged; 99 is how
        // deep tree nodes are opened.
        ImGui::LogToBuffer(99);
        gui::DrawJobSystemPanel(jobs);
        // Copied before LogFinish, which ends the capture.
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }

    EngineScheduler main;
    JobSystem jobs;
    IJobSystem* previous = nullptr;
};

TEST_F(JobSystemPanelTest, ShowsLevelsQueuesAndWaitingJobs) {
    EXPECT_NE(Draw().find("[ Pause all workers ]"), std::string::npos);
    // With the workers paused, the jobs added next stay in their queues where the panel can list
    // them.
    jobs.PauseWorkers();
    JobHandle probe = jobs.Add<testing::ProbeJob>(jobs.GetDefaultJobQueue(0), {}, [](int32_t, std::string) {});
    JobHandle path = jobs.Add<PathJob>(jobs.GetDefaultJobQueue(0), Path(Root::None, "/data/a.png"), [](int32_t, bool) {});
    JobHandle unzip = jobs.Add<UnzipJob>(jobs.GetDefaultJobQueue(2), {}, [](int32_t, bool) {});
    // Cancelled while still queued, so the panel shows it as canceled rather than gone.
    unzip.Cancel();

    const std::string text = Draw();
    for (const char* expected : {
             "[ Run next job ] [ Resume all workers ]",
             "priority level: 0", "(  2 jobs)", "Default 0 priority queue", "(2 jobs)", " <<",
             "[1] ProbeJob ", "[no ui for the job's input-type]", "[2] PathJob ", "/data/a.png",
             "priority level: 2", "[3] UnzipJob   ..canceled", "next forced run: "}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
    }
    jobs.ResumeWorkers();
    EXPECT_NE(Draw().find("[ Pause all workers ]"), std::string::npos);
}

}  // namespace
}  // namespace talvo
