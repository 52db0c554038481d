#include "host/WindowProgram.h"

#include <SDL2/SDL.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "mam/manager/MediaAssetManager.h"
#include "engine/Engine.h"
#include "engine/Foundation.h"
#include "engine/media/MediaServices.h"
#include "foundation/fs/Confinement.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "foundation/metrics/Metrics.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "foundation/sync/ThreadsLeftRunning.h"
#include "host/analytics/Vitrel.h"
#include "host/app/GraphicsCheck.h"
#include "host/app/SimpleRunLoop.h"
#include "host/app/SleepWatch.h"
#include "host/app/ViewerAppWrapper.h"
#include "host/BrowserMedia.h"
#include "host/BundleCheck.h"
#include "host/EngineStartParams.h"
#include "host/RenderServices.h"
#include "host/app/MediaBackEnd.h"
#include "host/cli/HostFolders.h"
#include "host/cli/HostSettings.h"
#include "host/controls/WindowControls.h"
#include "host/controls/WindowIcon.h"
#include "host/crash/CrashReporting.h"
#include "host/crash/CrashStart.h"
#include "host/crash/CrashUpload.h"
#include "host/info/PresentationInfo.h"
#include "host/log/ActivityCounter.h"
#include "host/log/ProgramLog.h"
#include "host/usage/PortableLogger.h"
#include "host/usage/SystemIdentity.h"
#include "platform/EventProcedure.h"
#include "platform/GLWindow.h"
#include "platform/Platform.h"
#include "platform/Quit.h"
#include "viewer/app/GraphicsApp.h"

namespace talvo::host {

namespace {

constexpr int kExitFailure = 1;
constexpr int32_t kActivityTimerId = 60000;
constexpr int32_t kActivityPeriodMs = 60000;
// How long the reveal waits for the browser's sound pages before it goes ahead without them.
constexpr int32_t kSoundPagesWaitMs = 15000;

// Crash reports of earlier runs go out on a thread of their own while the program starts; the thread
// gives up at once when the program ends.
class CrashReportSender {
public:
    CrashReportSender(const HostSettings& settings, std::shared_ptr<HttpTransport> transport) {
        if (settings.crash_upload_url.empty()) return;
        thread_ = std::thread([this, settings, transport] {
            UploadCrashReports(GetCrashReportFolder(), settings.crash_upload_url, settings.crash_service_key,
                               *transport, &cancel_);
        });
    }
    ~CrashReportSender() {
        cancel_.store(true);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

LogFields MetricFieldsToLogFields(const std::vector<MetricField>& fields) {
    LogFields converted;
    for (const MetricField& field : fields) {
        std::visit([&](const auto& value) { converted.push_back(LogField{field.name, value}); }, field.value);
    }
    return converted;
}

void ShowGraphicsRequiredBox() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "offscreen") return;  // nobody to show it to
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, kGraphicsRequiredTitle, kGraphicsRequiredText, nullptr);
}

// SDL falls back to drivers that show nothing when no display answers; only a user who asked for
// one of those (the tests' off-screen runs) gets a window there.
bool HasRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string name(driver);
    if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
    return !ProcessEnvironment("SDL_VIDEODRIVER").empty();
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

class WindowProgram {
public:
    WindowProgram(const HostCommand& command, std::string bundle) : command_(command), bundle_(std::move(bundle)) {}

    int Run();

private:
    bool StartEngineAndViewer();
    void StartControls();
    void StartBrowserMedia();
    void OnBrowserNotice(BrowserMedia::Notice notice);
    void OpenPresentation();
    void OnLoadingStatus(viewer::LoadingStatus status);
    void QuitOnInitFailure();
    void Loop();
    void Shutdown();

    const HostCommand& command_;
    const std::string bundle_;
    std::string sessionId_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    std::unique_ptr<PrivateTempFolder> temporary_;
    FoundationInitParams folders_;
    std::unique_ptr<PresentationInfo> info_;
    HostSettings settings_;
    std::shared_ptr<HttpTransport> transport_;
    std::shared_ptr<PortableLogger> usage_;
    std::shared_ptr<Vitrel> analytics_;
    std::unique_ptr<ProgramLog> log_;
    ActivityCounter activity_;
    std::unique_ptr<CrashReportSender> crashSender_;
    std::unique_ptr<RenderServices> renderServices_;
    std::unique_ptr<ViewerAppWrapper> wrapper_;
    std::unique_ptr<BrowserMedia> browser_;
    bool browserSettled_ = false;
    std::unique_ptr<WindowControls> controls_;
    std::unique_ptr<platform::GLWindow> window_;
    SDL_Window* sdlWindow_ = nullptr;
    SimpleRunLoop runLoop_;
    bool engineStarted_ = false;
    bool engineInitTried_ = false;
    bool foundationStarted_ = false;
};

int WindowProgram::Run() {
    // Who this run is: the session a parent process named, or a new one.
    sessionId_ = command_.sessionId.empty() ? NewUuid() : command_.sessionId;
    folders_ = GetHostFolders(ProcessEnvironment, PosixFileSystemBackend().GetExecutableFolder(), std::string());
    // From here on every line of the engine's logger goes to the text log, and only there (the
    // temporary folders of killed runs that are cleared next included). A crash report carries
    // this run's lines only: those after what earlier runs left.
    log_ = std::make_unique<ProgramLog>(folders_.data_folder, &SetCrashLogRunStart);
    const std::string& logPath = log_->GetPath();
    temporary_ = std::make_unique<PrivateTempFolder>(ProcessEnvironment);
    folders_.temp_folder = temporary_->GetPath();
    info_ = std::make_unique<PresentationInfo>(bundle_ + "/talvo.json");
    settings_ = ReadHostSettings(folders_.data_folder + "/" + kHostSettingsFileName);

    static_cast<void>(StartCrashReporting(
        {command_.browserProcess ? CrashProcessKind::BrowserProcess : CrashProcessKind::Main, folders_.data_folder,
         bundle_, info_->oid, info_->lid, sessionId_}));
    transport_ = MakeCurlTransport();
    usage_ = std::make_shared<PortableLogger>(UsageSource{*info_, sessionId_, SystemIdentity::Read()},
                                              UsageSettings{settings_.usage_batch_url, settings_.usage_token_url},
                                              transport_);
    analytics_ = std::make_shared<Vitrel>(*info_, usage_);
    if (command_.browserProcess) {
        // WebKit starts helper programs of its own; nothing starts this one as a helper.
        log::Error("talvo-viewer: --portable-talvo-process-type-cef marks a browser helper process, which WebKit "
                   "does not ask this program for");
        TellUser("--portable-talvo-process-type-cef marks a browser helper process, which this program never is");
        usage_->Stop();
        return kExitFailure;
    }

    if (!platform::Init("talvo-viewer") || !HasRealDisplay()) {
        log::Error("talvo-viewer: no display to show the presentation on");
        TellUser(kNoDisplayMessage);
        platform::Shutdown();
        usage_->Stop();
        return static_cast<int>(ExitCode::Usage);
    }
    const GraphicsCheckResult graphics = CheckGraphicsSupport();
    const std::string graphicsReport = std::filesystem::path(logPath).parent_path().string() + "/graphics-report.txt";
    static_cast<void>(WriteTextFile(graphicsReport, graphics.report));
    AddCrashAttachment("graphics_report.txt", graphics.report);
    if (!graphics.supported) {
        usage_->LogEvent("report", "directx", "not_available");
        usage_->Stop();
        log_->Get().WriteError("The graphics check failed:\n" + graphics.report);
        TellUser("this computer's graphics cannot show the presentation (OpenGL 3.3 is needed); the report is in " +
                 graphicsReport);
        ShowGraphicsRequiredBox();
        static_cast<void>(InstallCrashHandler(kCrashCategoryGraphicsCheck));
        platform::Shutdown();
        return kExitFailure;
    }
    usage_->LogEvent("load", "portable_talvo", "machine", {StringLogField("status", "started")});
    log_->Get().WriteInfo(std::string("Engine version: ") + kEngineVersion);

    SetCrashLog("talvo.log", logPath);

    activity_.Start([usage = usage_](int64_t seconds) {
        usage->LogEvent("active_time", "viewer", "machine", {LongLogField("active_time_secs", seconds)});
    });
    runLoop_.SetTimer(kActivityTimerId, kActivityPeriodMs, [this] { activity_.Flush(); });
    crashSender_ = std::make_unique<CrashReportSender>(settings_, transport_);

    Foundation::Init(folders_);
    foundationStarted_ = true;
    renderServices_ = std::make_unique<RenderServices>();
    StartBrowserMedia();
    wrapper_ = std::make_unique<ViewerAppWrapper>(analytics_);
    SetMetricsHandler([usage = usage_](const std::string& action, const std::string& trigger,
                                       const std::vector<MetricField>& fields) {
        usage->LogEvent(action, "engine", trigger, MetricFieldsToLogFields(fields));
    });

    if (StartEngineAndViewer()) {
        OpenPresentation();
        Loop();
    }
    Shutdown();
    return platform::GetQuitCode() < 0 ? kExitFailure : platform::GetQuitCode();
}

bool WindowProgram::StartEngineAndViewer() {
    window_ = std::make_unique<platform::GLWindow>();
    platform::SetEventProcCallback(&platform::WindowEventProc);
    sdlWindow_ = window_->CreateNativeWindow(SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdlWindow_ == nullptr) {
        log::Error("Could not create main window");
        platform::PostQuit(kExitFailure);
        return false;
    }
    SDL_SetWindowTitle(sdlWindow_, info_->GetWindowTitle().c_str());
    if (!SetWindowIcon(sdlWindow_, info_->IsEditionExport() ? WindowIconKind::Edition : WindowIconKind::Standard)) {
        log::Warn("talvo-viewer: the window keeps the system's default icon");
    }
    if (browser_ != nullptr) browser_->SetWindow(sdlWindow_);
    // Small enough for a laptop, large enough for the bottom bar's buttons side by side.
    SDL_SetWindowMinimumSize(sdlWindow_, 900, 675);
    SDL_SetWindowInputFocus(sdlWindow_);
    platform::ResetQuitCode();
    SDL_FlushEvent(SDL_QUIT);
    engineInitTried_ = true;
    if (!Engine::Get().Init(EngineStartParams(), &runLoop_)) {
        log::Error("talvo-viewer: the engine did not start");
        TellUser("the viewer did not start; the reason is in " + DiagnosticsLogPath(folders_.data_folder));
        QuitOnInitFailure();
        return false;
    }
    engineStarted_ = true;
    if (!wrapper_->GetViewerApp().Init(window_.get())) {
        TellUser("the viewer did not start; the reason is in " + DiagnosticsLogPath(folders_.data_folder));
        QuitOnInitFailure();
        return false;
    }
    StartControls();
    return true;
}

// The browser's player pages play the presentation's sounds and videos; the engine gets its players
// from their factory.
void WindowProgram::StartBrowserMedia() {
    BrowserMedia::Setup setup;
    setup.pagesFolder = folders_.resources_folder + "/pages";
    // The pages read media from the bundle, the viewer's own cache and data folders and the temporary
    // folder; the cache root itself holds other programs' folders (WebKit's among them).
    const std::string viewerCache = folders_.cache_folder + "/" + kHostFolderName;
    std::error_code ignored;
    std::filesystem::create_directories(viewerCache, ignored);
    setup.mediaFolders = {bundle_, viewerCache, folders_.data_folder, folders_.temp_folder};
    setup.sandboxNotesFolder = folders_.temp_folder + "/sandbox";
    setup.players.hasBackgroundMusic = info_->has_background_music;
    setup.players.hasVoiceOver = info_->has_voice_over;
    setup.usage = [usage = usage_](const std::string& action, const std::string& object, const std::string& trigger) {
        usage->LogEvent(action, object, trigger);
    };
    // The engine's on-canvas video players, and the browser's players for everything else.
    MediaServices services = HostMediaServices();
    browser_ = std::make_unique<BrowserMedia>(std::move(setup), services.players);
    InstallMediaServices(std::move(services));
}

void WindowProgram::OnBrowserNotice(BrowserMedia::Notice notice) {
    if (notice == BrowserMedia::Notice::Started) return;
    if (notice == BrowserMedia::Notice::PageMouseMove) {
        const BrowserMedia::Point point = browser_->GetPageMousePoint();
        if (controls_ != nullptr) controls_->OnPageMouseMove(point.x, point.y);
        return;
    }
    if (notice == BrowserMedia::Notice::CacheLoaded) log::Info("talvo-viewer: the sound pages are loaded");
    // Loaded, or never to load: the reveal does not wait for the sound pages any longer.
    browserSettled_ = true;
    if (controls_ != nullptr) controls_->OnCacheLoaded();
}

// The on-screen controls over the window, blended over every frame after the scene.
void WindowProgram::StartControls() {
    controls_ = std::make_unique<WindowControls>(
        sdlWindow_, *wrapper_, *info_, runLoop_,
        [usage = usage_](const std::string& action, const std::string& object, const std::string& trigger,
                         const LogFields& fields) { usage->LogEvent(action, object, trigger, fields); });
    viewer::GraphicsApp& graphics = viewer::GraphicsApp::Get();
    controls_->GetLayer().SetChangeCallback([&graphics] { graphics.RequestDraw(); });
    if (!browserSettled_) controls_->WaitForCacheLoaded(kSoundPagesWaitMs);
    if (browser_ != nullptr) {
        controls_->SetMuteListener([this](bool muted) { browser_->SetMuted(muted); });
        controls_->SetBarBandListener([this](int32_t pixels) { browser_->SetPageBottomBand(pixels); });
    }
    graphics.SetOverlayPainter([this](platform::Window& window) {
        auto& glWindow = static_cast<platform::GLWindow&>(window);
        const Size2i size = glWindow.GetDrawableSize();
        controls_->Composite(glWindow.GetBackBufferFramebuffer(), size.width, size.height);
    });
}

void WindowProgram::OpenPresentation() {
    viewer::ViewerApp& viewer = wrapper_->GetViewerApp();
    viewer.SetKeepsState(true);
    // What is learnt of a bundle's media is kept in it; the sample beside the program is not the
    // user's to write into, so its media folder is in the user's data folder.
    const std::string mediaFolder =
        command_.bundle.empty() ? folders_.data_folder + "/sample/mediaAssets" : bundle_ + "/mediaAssets";
    std::string usableMediaFolder = mediaFolder;
    if (mediaFolder == bundle_ + "/mediaAssets" && !LiesInsideFolder(mediaFolder, bundle_)) {
        log::Error("talvo-viewer: %s leads out of the bundle; media known from the bundle only", mediaFolder);
        usableMediaFolder.clear();
    }
    const int32_t logoType = info_->logo_type == 1 || info_->logo_type == 2 ? info_->logo_type : 0;
    const viewer::ViewerOpenResult result =
        wrapper_->OpenPresentation(Path(Root::None, bundle_ + "/talvo.xml"), usableMediaFolder, info_->oid, "-1",
                                   logoType, [] { return mam::CreateMediaAssetManager(GetEngineScheduler()); });
    wrapper_->AddLoadingStatusObserver(
        MakeObserver<viewer::LoadingStatus>([this](const viewer::LoadingStatus& status) { OnLoadingStatus(status); }));
    switch (result) {
        case viewer::ViewerOpenResult::Opened:
            usage_->LogEvent("load", "portable_talvo", "machine", {StringLogField("status", "successful")});
            wrapper_->SetUserActivityCallback([this](viewer::UserActivityType activity) {
                activity_.RecordActivity();
                if (const auto trigger = ViewerAppWrapper::TriggerForActivity(activity)) wrapper_->LogNavigation(*trigger);
            });
            break;
        case viewer::ViewerOpenResult::UnknownElement:
            usage_->LogEvent("report_has_unknown_elements", "document", "machine");
            log::Error("talvo-viewer: the presentation in %s holds elements this viewer does not know", bundle_);
            TellUser(bundle_ + "/talvo.xml holds parts this viewer does not know; export the presentation again");
            platform::PostQuit(kExitFailure);
            break;
        default:
            usage_->LogEvent("load", "portable_talvo", "machine",
                             {StringLogField("status", "failed"),
                              StringLogField("error_code", std::to_string(static_cast<int32_t>(result)))});
            log::Error("talvo-viewer: the presentation in %s did not open (result %d)", bundle_,
                       static_cast<int32_t>(result));
            TellUser("the presentation in " + bundle_ + " did not open; the reason is in " +
                     DiagnosticsLogPath(folders_.data_folder));
            QuitOnInitFailure();
            break;
    }
    if (controls_ != nullptr) controls_->OnDocumentOpened();
}

void WindowProgram::OnLoadingStatus(viewer::LoadingStatus status) {
    if (controls_ != nullptr) controls_->OnLoadingStatus(status);
    if (status == viewer::LoadingStatus::LoadingAssets) {
        analytics_->LogLoadedViewer();
    } else if (status == viewer::LoadingStatus::Loaded) {
        const double loadingMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        usage_->LogEvent("load", "assets", "machine", {DoubleLogField("loading_time", loadingMs)});
    }
}

void WindowProgram::QuitOnInitFailure() {
    usage_->Stop();
    platform::PostQuit(kExitFailure);
}

void WindowProgram::Loop() {
    const auto dispatch = [this](const SDL_Event& event) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
            platform::PostQuit(0);
            return;
        }
        if (BrowserMedia::Notice notice{}; browser_ != nullptr && browser_->TakeNotice(event, notice)) {
            OnBrowserNotice(notice);
            return;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && browser_ != nullptr) {
            browser_->OnWindowResized();
        }
        // What was over the window (a video page that went, another window) leaves its pixels
        // behind until the window is drawn again.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED && engineStarted_) {
            viewer::GraphicsApp::Get().RequestDraw();
        }
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_MOUSEMOTION ||
            event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL) {
            activity_.RecordActivity();
        }
        if (event.type == SDL_MOUSEWHEEL) usage_->LogEvent("scale", "canvas", "scroll");
        // Escape over a shown video page (one that plays, or says it cannot) brings the canvas back.
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE && engineStarted_) {
            viewer::INavigationSystem* navigation = wrapper_->GetViewerApp().GetNavigationSystem();
            if (navigation != nullptr && navigation->IsVideoActive()) {
                navigation->StopVideoPlay();
                return;
            }
        }
        if (controls_ != nullptr && controls_->HandleEvent(event)) return;
        platform::DispatchSDLEvent(event);
    };
    SleepWatch sleepWatch;
    while (PumpEvents(dispatch)) {
        // The viewer only recovers once the engine runs; a sleep before that needs nothing.
        if (sleepWatch.WokeSinceLastLook() && engineStarted_) wrapper_->GetViewerApp().OnSystemResume();
        runLoop_.Step(window_.get());
    }
}

void WindowProgram::Shutdown() {
    if (controls_ != nullptr) {
        viewer::GraphicsApp::Get().SetOverlayPainter(nullptr);
        controls_->ReleaseGraphics();
        controls_.reset();
    }
    if (engineStarted_) wrapper_->GetViewerApp().Shutdown();
    if (wrapper_ != nullptr && wrapper_->GetMediaAssetManager() != nullptr) wrapper_->GetMediaAssetManager()->Shutdown();
    if (window_ != nullptr) {
        window_->Detach();
        window_.reset();
    }
    if (sdlWindow_ != nullptr) {
        SDL_DestroyWindow(sdlWindow_);
        sdlWindow_ = nullptr;
    }
    if (engineInitTried_) Engine::Get().Shutdown();
    renderServices_.reset();
    SetMetricsHandler(nullptr);
    // The pages' news ends before the factory it reaches goes.
    browser_.reset();
    InstallMediaServices({});
    crashSender_.reset();
    runLoop_.KillTimer(kActivityTimerId);
    // A job the job system had to leave running may still use what the foundation holds: the
    // process ends here instead of tearing that down under it.
    if (JobSystem::GetAbandonedWorkerCount() > 0) {
        log::Error("talvo-viewer: ending with jobs still running");
        activity_.Stop();
        usage_->Stop();
        std::fflush(nullptr);
        std::_Exit(kExitFailure);
    }
    // A video decoder let go while inside FFmpeg may still write to the log: the same, with the
    // run's own code.
    if (GetThreadsLeftRunning() > 0) {
        log::Info("talvo-viewer: ending with a video decoder still busy");
        activity_.Stop();
        usage_->Stop();
        std::fflush(nullptr);
        std::_Exit(platform::GetQuitCode() < 0 ? kExitFailure : platform::GetQuitCode());
    }
    // The last active time still reaches the usage logger, which then sends what it can in its
    // bounded stop time; both go before the foundation, which takes the log with it.
    activity_.Stop();
    usage_->Stop();
    wrapper_.reset();
    if (foundationStarted_) Foundation::Shutdown();
    platform::Shutdown();
    log_.reset();
}

}  // namespace

int RunWindowProgram(const HostCommand& command, const std::string& bundle) {
    WindowProgram program(command, bundle);
    return program.Run();
}

}  // namespace talvo::host
