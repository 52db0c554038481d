#include "host/ViewerHost.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Foundation.h"
#include "engine/media/MediaServices.h"
#include "foundation/fs/Confinement.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "foundation/metrics/Metrics.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "foundation/sync/ThreadsLeftRunning.h"
#include "host/BundleCheck.h"
#include "host/EngineStartParams.h"
#include "host/OutputCheck.h"
#include "host/RenderServices.h"
#include "host/RunDeadline.h"
#include "host/app/MediaBackEnd.h"
#include "host/cli/HostFolders.h"
#include "host/crash/CrashReporting.h"
#include "host/crash/CrashStart.h"
#include "host/info/PresentationInfo.h"
#include "host/log/ProgramLog.h"
#include "host/usage/SystemIdentity.h"
#include "image/codecs/ImageWriter.h"
#include "mam/manager/ErrorCode.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "viewer/app/Screenshot.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerMetrics.h"

namespace talvo::host {

namespace {

constexpr int kExitFailure = 1;

// "0.5 s", "60 s".
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

class ViewerHost final : public platform::ApplicationDelegate {
public:
    ViewerHost(const HostCommand& command, std::string bundle, const PresentationInfo& info, std::string mediaFolder,
               const std::string& logPath)
        : command_(command),
          bundle_(std::move(bundle)),
          info_(info),
          mediaFolder_(std::move(mediaFolder)),
          seeTheLog_("; the reason is in " + logPath) {}

    bool Init() override {
        platform::SDLApplication& application = platform::GetApplication();
        if (!Engine::Get().Init(EngineStartParams(), application.GetRunLoop())) {
            log::Error("talvo-viewer: the engine did not start");
            TellUser("the viewer did not start" + seeTheLog_);
            Engine::Get().Shutdown();
            return false;
        }
        // A one-shot picture is read back from the capture's target: nobody sees the window.
        viewer_.SetShowsFrames(command_.mode == HostMode::Window);
        if (!viewer_.Init(application.GetWindow())) {
            TellUser("the viewer did not start" + seeTheLog_);
            viewer_.Shutdown();
            Engine::Get().Shutdown();
            return false;
        }
        if (!OpenPresentation() || !StartOutput()) {
            Shutdown();
            return false;
        }
        return true;
    }

    void Shutdown() override {
        viewer_.Shutdown();
        if (mediaAssets_ != nullptr) mediaAssets_->Shutdown();
        Engine::Get().Shutdown();
    }

private:
    bool OpenPresentation() {
        viewer_.SetKeepsState(command_.mode == HostMode::Window);
        // The presentation's media asset manager keeps what is known of its media in the media folder.
        mediaAssets_ = mam::CreateMediaAssetManager(GetEngineScheduler());
        StartMediaAssets();
        const viewer::ViewerOpenResult result = viewer_.OpenFromFileLocal(
            Path(Root::None, bundle_ + "/talvo.xml"), info_.oid, std::string(), *mediaAssets_, info_.logo_type);
        if (result != viewer::ViewerOpenResult::Opened) {
            log::Error("talvo-viewer: the presentation in %s did not open (result %d)", bundle_,
                       static_cast<int32_t>(result));
            TellUser("the presentation in " + bundle_ + " did not open" + seeTheLog_);
            return false;
        }
        return true;
    }

    // The registry of what is known of the media lives in the bundle's "mediaAssets" folder, never
    // where a link from there leads. A one-shot picture only reads a registry that is there already.
    void StartMediaAssets() {
        const std::string& folder = mediaFolder_;
        // The sample's registry lies in the user's data folder; a bundle's must stay inside the bundle.
        if (folder == bundle_ + "/mediaAssets" && !LiesInsideFolder(folder, bundle_)) {
            log::Error("talvo-viewer: %s leads out of the bundle; media known from the bundle only", folder);
            return;
        }
        if (command_.mode != HostMode::Window && !FileSystem::Get().Exists(Path(Root::None, folder + "/assetRegistry.db"))) {
            log::Info("talvo-viewer: no media registry in the bundle; a picture is taken without one");
            return;
        }
        if (const mam::ErrorCode code = mediaAssets_->Init(Path(Root::None, folder)); code != mam::ErrorCode::kNoError) {
            log::Warn("talvo-viewer: the media asset manager did not start (%s); media known from the bundle only",
                      mam::ErrorCodeToString(code));
        }
    }

    bool StartOutput() {
        switch (command_.mode) {
            case HostMode::Screenshot:
                return StartScreenshot();
            case HostMode::Thumbnail:
                return StartThumbnail();
            default:
                return true;
        }
    }

    bool StartScreenshot() {
        const Path output(Root::None, command_.output);
        // The run's clock started with the program: the viewer gets what is left of it.
        const double seconds = std::min(command_.timeoutSeconds, SecondsUntilDeadline());
        const auto start = std::chrono::steady_clock::now();
        const bool started = viewer_.TakeScreenshot(
            output,
            [this, output, start, seconds](bool written) {
                if (written) {
                    Finish(0, std::string());
                    return;
                }
                // The viewer gives up on a picture only at the time-out; any earlier failure is the file's.
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                Finish(kExitFailure, took.count() >= seconds ? PictureTimeOutLine(command_)
                                                             : WhyOutputWasNotWritten("the screenshot", output.GetString(),
                                                                                      PictureBytes()));
            },
            seconds * 1000.0);
        if (!started) {
            log::Error("talvo-viewer: the screenshot did not start");
            TellUser("the screenshot " + output.GetString() + " was not written" + seeTheLog_);
        }
        return started;
    }

    bool StartThumbnail() {
        const viewer::PathPosition position{command_.step, command_.action};
        if (!viewer_.HasPathPosition(position)) {
            log::Error("talvo-viewer: the path has no position %s", position);
            TellUser("the presentation's path has no position " + std::to_string(position.step) + "," +
                     std::to_string(position.action) + "; give one of its positions to --position");
            return false;
        }
        pixels_.assign(static_cast<size_t>(command_.width) * static_cast<size_t>(command_.height) * 4u, 0);
        viewer_.GenerateThumbnail(position, pixels_.data(), command_.width, command_.height, [this](bool captured) {
            if (!captured) {
                Finish(kExitFailure, "the thumbnail was not drawn" + seeTheLog_);
                return;
            }
            const Path output(Root::None, command_.output);
            const bool written = image::WriteImage(command_.width * 4, pixels_.data(), 3, command_.width,
                                                   command_.height, output, viewer::ScreenshotFileFormat(output), 0);
            Finish(written ? 0 : kExitFailure,
                   written ? std::string() : WhyOutputWasNotWritten("the thumbnail", command_.output, PictureBytes()));
        });
        // Thumbnails have no time-out of their own; the run's clock started with the program.
        const double seconds = std::min(command_.timeoutSeconds, SecondsUntilDeadline());
        GetEngineScheduler()->PostDelayedTask(
            MakeLambdaOperation([&command = command_] { Finish(kExitFailure, PictureTimeOutLine(command)); }), 2, seconds * 1000.0);
        return true;
    }

    // Ends the run with `exitCode`; a failure's line goes to the log and standard error, unless the
    // run's deadline has ended it already.
    static void Finish(int exitCode, const std::string& line) {
        if (SettleRun(exitCode) && !line.empty()) {
            log::Error("talvo-viewer: %s", line);
            TellUser(line);
        }
        platform::GetApplication().Quit(exitCode);
    }

    // About what the picture's file takes at most.
    uint64_t PictureBytes() const {
        return static_cast<uint64_t>(command_.width) * static_cast<uint64_t>(command_.height) * 4u;
    }

    const HostCommand& command_;
    const std::string bundle_;
    const PresentationInfo& info_;
    const std::string mediaFolder_;
    // How a line on standard error ends when the log says more.
    const std::string seeTheLog_;
    // Outlives the viewer, which keeps a reference to it.
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets_;
    viewer::ViewerApp viewer_;
    std::vector<uint8_t> pixels_;
};

bool StartPlatform(bool headless) {
    // Off screen where the video driver allows; a display of its own choosing otherwise.
    const bool forcedOffscreen = headless && ProcessEnvironment("SDL_VIDEODRIVER").empty();
    if (forcedOffscreen) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (platform::Init("talvo-viewer")) return true;
    if (!forcedOffscreen) return false;
    platform::Shutdown();
    ::unsetenv("SDL_VIDEODRIVER");
    return platform::Init("talvo-viewer");
}

}  // namespace

std::string PictureTimeOutLine(const HostCommand& command) {
    const std::string seconds = SecondsText(command.timeoutSeconds);
    return command.mode == HostMode::Thumbnail
               ? "the thumbnail was not written: " + seconds + " time-out reached before it was complete"
               : "the screenshot was not written: " + seconds + " time-out reached before the presentation was complete";
}

int RunViewer(const HostCommand& command, const std::string& bundle) {
    const bool headless = command.mode == HostMode::Screenshot || command.mode == HostMode::Thumbnail;
    FoundationInitParams folders =
        GetHostFolders(ProcessEnvironment, PosixFileSystemBackend().GetExecutableFolder(), std::string());
    // The run's lines go where a window's go, from its first (the temporary folders of killed runs
    // it clears are told there too); a crash report carries this run's lines only.
    const ProgramLog programLog(folders.data_folder, &SetCrashLogRunStart);
    SetCrashLog("talvo.log", programLog.GetPath());
    const PrivateTempFolder temporary(ProcessEnvironment);
    folders.temp_folder = temporary.GetPath();
    if (!StartPlatform(headless)) {
        log::Error("talvo-viewer: no display to show the presentation on");
        TellUser("no display or off-screen graphics to draw the picture with; the reason is in " +
                 programLog.GetPath());
        platform::Shutdown();
        return kExitFailure;
    }
    int exitCode = kExitFailure;
    {
        Foundation::Init(folders);
        // The bundle's presentation info is read now, when the program starts, never before main.
        const PresentationInfo info(bundle + "/talvo.json");
        // A picture's run reports its crash as a window's does.
        static_cast<void>(StartCrashReporting({CrashProcessKind::Main, folders.data_folder, bundle, info.oid, info.lid,
                                               command.sessionId.empty() ? NewUuid() : command.sessionId}));
        // What is learnt of a bundle's media is kept in it; the sample beside the program is not the
        // user's to write into, so its media folder is in the user's data folder.
        const std::string mediaFolder =
            command.bundle.empty() ? folders.data_folder + "/sample/mediaAssets" : bundle + "/mediaAssets";
        auto renderServices = std::make_unique<RenderServices>();
        InstallMediaServices(HostMediaServices());
        // No usage service here: the viewer's usage events go to the log at DEBUG.
        SetMetricsHandler(viewer::LogMetricsHandler());
        ViewerHost host(command, bundle, info, mediaFolder, programLog.GetPath());
        platform::SDLApplication& application = platform::GetApplication();
        application.SetDelegate(&host);
        const int32_t width = headless ? command.width : 1280;
        const int32_t height = headless ? command.height : 720;
        exitCode = application.Run(platform::RunParams{.width = width, .height = height, .title = info.GetWindowTitle()});
        application.SetDelegate(nullptr);
        SetMetricsHandler(nullptr);
        InstallMediaServices({});
        renderServices.reset();
        // A job the job system had to leave running may still use the file system and what else
        // the foundation holds: the process ends here instead of tearing those down under it.
        if (JobSystem::GetAbandonedWorkerCount() > 0) {
            log::Error("talvo-viewer: ending with jobs still running");
            std::fflush(nullptr);
            std::_Exit(exitCode < 0 ? kExitFailure : exitCode);
        }
        // So may a video decoder let go while inside FFmpeg (a huge frame decodes for seconds).
        if (GetThreadsLeftRunning() > 0) {
            log::Info("talvo-viewer: ending with a video decoder still busy");
            std::fflush(nullptr);
            std::_Exit(exitCode < 0 ? kExitFailure : exitCode);
        }
        Foundation::Shutdown();
    }
    platform::Shutdown();
    return exitCode < 0 ? kExitFailure : exitCode;
}

}  // namespace talvo::host
