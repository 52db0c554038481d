#include "host/ViewerHost.h"

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "assets/manager/ErrorCode.h"
#include "assets/manager/MediaAssetManager.h"
#include "engine/Engine.h"
#include "engine/Foundation.h"
#include "engine/media/MediaServices.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "foundation/metrics/Metrics.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "host/cli/HostFolders.h"
#include "host/info/PresentationInfo.h"
#include "image/codecs/ImageWriter.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "render/core/RenderSystemService.h"
#include "viewer/app/Screenshot.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerMetrics.h"

namespace talvo::host {

namespace {

constexpr int kExitFailure = 1;

class ViewerHost final : public platform::ApplicationDelegate {
public:
    ViewerHost(const HostCommand& command, std::string bundle) : command_(command), bundle_(std::move(bundle)) {}

    bool Init() override {
        platform::SDLApplication& application = platform::GetApplication();
        if (!Engine::Get().Init(EngineInitParams{}, application.GetRunLoop())) {
            log::Error("talvo-viewer: the engine did not start");
            Engine::Get().Shutdown();
            return false;
        }
        if (!viewer_.Init(application.GetWindow())) {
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
        // The bundle's presentation info is read now, when the program starts, never before main.
        const PresentationInfo info(bundle_ + "/talvo.json");
        viewer_.SetKeepsState(command_.mode == HostMode::Window);
        // The presentation's media asset manager keeps what is known of its media in the bundle's media folder.
        mediaAssets_ = mam::CreateMediaAssetManager(GetEngineScheduler());
        if (const mam::ErrorCode code = mediaAssets_->Init(Path(ROOT_NONE, bundle_ + "/mediaAssets"));
            code != mam::kNoError) {
            log::Warn("talvo-viewer: the media asset manager did not start (%s); media known from the bundle only",
                      mam::ErrorCodeToString(code));
        }
        const viewer::ViewerOpenResult result = viewer_.OpenFromFileLocal(
            Path(ROOT_NONE, bundle_ + "/talvo.xml"), info.oid, std::string(), *mediaAssets_, info.logo_type);
        if (result != viewer::ViewerOpenResult::kOpened) {
            log::Error("talvo-viewer: the presentation in %s did not open (result %d)", bundle_,
                       static_cast<int32_t>(result));
            return false;
        }
        return true;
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
        const Path output(ROOT_NONE, command_.output);
        const bool started = viewer_.TakeScreenshot(
            output,
            [output](bool written) {
                if (!written) log::Error("talvo-viewer: the screenshot %s was not written", output.GetString());
                platform::GetApplication().Quit(written ? 0 : kExitFailure);
            },
            command_.timeoutSeconds * 1000.0);
        if (!started) log::Error("talvo-viewer: the screenshot did not start");
        return started;
    }

    bool StartThumbnail() {
        const viewer::PathPosition position{command_.step, command_.action};
        if (!viewer_.HasPathPosition(position)) {
            log::Error("talvo-viewer: the path has no position %s", position);
            return false;
        }
        pixels_.assign(static_cast<size_t>(command_.width) * static_cast<size_t>(command_.height) * 4u, 0);
        viewer_.GenerateThumbnail(position, pixels_.data(), command_.width, command_.height, [this](bool captured) {
            const Path output(ROOT_NONE, command_.output);
            const bool written =
                captured && image::WriteImage(command_.width * 4, pixels_.data(), 3, command_.width, command_.height,
                                              output, viewer::ScreenshotFileFormat(output), 0);
            if (!written) log::Error("talvo-viewer: the thumbnail %s was not written", command_.output);
            platform::GetApplication().Quit(written ? 0 : kExitFailure);
        });
        // Thumbnails have no time-out of their own.
        GetEngineScheduler()->PostDelayedTask(MakeLambdaOperation([seconds = command_.timeoutSeconds] {
                                                  log::Error("talvo-viewer: no thumbnail after %s seconds", seconds);
                                                  platform::GetApplication().Quit(kExitFailure);
                                              }),
                                              2, command_.timeoutSeconds * 1000.0);
        return true;
    }

    const HostCommand& command_;
    const std::string bundle_;
    // Outlives the viewer, which keeps a reference to it.
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets_;
    viewer::ViewerApp viewer_;
    std::vector<uint8_t> pixels_;
};

// The media back end this program carries: none yet, so every sound and external video logs that its
// player could not be made, and nothing pretends to play. The media module's services go here.
MediaServices MediaBackEnd() { return {}; }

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

int RunViewer(const HostCommand& command, const std::string& bundle) {
    const bool headless = command.mode == HostMode::Screenshot || command.mode == HostMode::Thumbnail;
    if (!StartPlatform(headless)) {
        log::Error("talvo-viewer: no display to show the presentation on");
        platform::Shutdown();
        return kExitFailure;
    }
    int exitCode = kExitFailure;
    {
        const PrivateTempFolder temporary(ProcessEnvironment);
        Foundation::Init(
            GetHostFolders(ProcessEnvironment, PosixFileSystemBackend().GetExecutableFolder(), temporary.GetPath()));
        render::RegisterRenderSystem();
        InstallMediaServices(MediaBackEnd());
        // No usage service here: the viewer's usage events go to the log at DEBUG.
        SetMetricsHandler(viewer::LogMetricsHandler());
        ViewerHost host(command, bundle);
        platform::SDLApplication& application = platform::GetApplication();
        application.SetDelegate(&host);
        const int32_t width = headless ? command.width : 1280;
        const int32_t height = headless ? command.height : 720;
        exitCode = application.Run(platform::RunParams{.width = width, .height = height});
        application.SetDelegate(nullptr);
        SetMetricsHandler(nullptr);
        InstallMediaServices({});
        Foundation::Shutdown();
    }
    platform::Shutdown();
    return exitCode < 0 ? kExitFailure : exitCode;
}

}  // namespace talvo::host
