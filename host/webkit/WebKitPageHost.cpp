#include "host/webkit/WebKitPageHost.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "foundation/log/Log.h"
#include "host/browser/ClientHandler.h"
#include "host/browser/PageAddresses.h"
#include "host/webkit/BrowserFatalErrors.h"
#include "host/webkit/BrowserThread.h"
#include "host/webkit/SandboxNotes.h"
#include "host/webkit/PageKeys.h"

namespace talvo::host {

namespace {

// Defines what the pages call before any of their own scripts runs.
constexpr const char* kBridgeScript =
    "window.nativePlayerStateChanged = function (s) {"
    " window.webkit.messageHandlers.playerState.postMessage(s | 0); };"
    "window.nativePlayerPositionChanged = function (ms) {"
    " window.webkit.messageHandlers.playerPosition.postMessage(ms | 0); };"
    "window.nativePlayerFailed = function (what) {"
    " window.webkit.messageHandlers.playerFailed.postMessage(String(what)); };";

// How often a page whose web process ended is made again before it is given up.
constexpr int kMaxPageRestarts = 3;

struct Page;

}  // namespace

// What the host's session on the browser's thread owns; shared with the views so that a call after
// the end is harmless.
struct WebKitPageHost::Core : std::enable_shared_from_this<WebKitPageHost::Core> {
    WebKitPageHostSettings settings;
    std::function<void(bool)> started;
    std::promise<void> finished;  // set when the session has ended

    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool accepting = true;  // false once the host ends: posts are dropped
    bool running = false;   // the session's loop runs: posted tasks are drained by it
    std::atomic<unsigned long> parentWindow{0};
    std::atomic<int32_t> bottomBand{0};  // the program's bar, below a shown page
    bool failed = false;
    bool toldStarted = false;  // `started` has run; browser thread, or before the session could run

    // Browser thread only.
    GMainLoop* loop = nullptr;
    WebKitWebContext* context = nullptr;
    std::set<std::shared_ptr<Page>> pages;

    void Post(std::function<void()> task);
    // Has `run` called on the browser thread once the loop turns, with the core kept until then.
    // Under mutex.
    void AddIdleLocked(gint priority, GSourceFunc run);
    void Run();
    // The browser thread was given up, during this session or before it could run: the host fails
    // from here on, its open pages say so, and its end waits for nothing.
    void Lose();
    static gboolean Drain(gpointer data);
};

namespace {

struct Page {
    MediaPlayerKind kind{};
    PageCallbacks callbacks;
    std::atomic<bool> closed{false};
    WebKitPageHost::Core* core = nullptr;
    int restarts = 0;  // browser thread only
    // Browser thread only.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string address;  // the address last asked for, as the handler knows it
    unsigned long shownIn = 0;  // the X11 window the page was put into
};

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    ok = static_cast<bool>(file);
    return text.str();
}

// The file address of one of the program's pages, or empty.
std::string LocalPageAddress(const std::string& pagesFolder, const std::string& address) {
    static const std::string kFilePrefix = "file:///";
    if (address.compare(0, kFilePrefix.size(), kFilePrefix) != 0) return {};
    const std::string rest = address.substr(kFilePrefix.size());
    const size_t end = rest.find_first_of("?#");
    const std::string name = rest.substr(0, end);
    if (name != "audio.html" && name != "video.html" && name != "error.html") return {};
    gchar* uri = g_filename_to_uri((pagesFolder + "/" + name).c_str(), nullptr, nullptr);
    if (uri == nullptr) return {};
    std::string full = uri;
    g_free(uri);
    if (end != std::string::npos) full += rest.substr(end);
    return full;
}

void OnStateMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->closed.load() || !page->callbacks.state) return;
    page->callbacks.state(jsc_value_to_int32(webkit_javascript_result_get_js_value(result)));
}

void OnPositionMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->closed.load() || !page->callbacks.position) return;
    page->callbacks.position(jsc_value_to_int32(webkit_javascript_result_get_js_value(result)));
}

void OnFailedMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->closed.load() || !page->callbacks.failed) return;
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    page->callbacks.failed(text != nullptr ? text : "");
    g_free(text);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (event != WEBKIT_LOAD_FINISHED || page->closed.load() || !page->callbacks.loadFinished) return;
    page->callbacks.loadFinished();
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    log::Warn("WebKitPageHost: a page did not load: %s", error != nullptr ? error->message : "");
    if (!page->closed.load() && page->callbacks.loadFailed) page->callbacks.loadFailed(page->address);
    return TRUE;  // the handler shows the program's own error page
}

void OpenOutside(const char* uri) {
    if (uri == nullptr || !IsOpenableAddress(uri)) {
        log::Warn("WebKitPageHost: a page asked to open an address that is not a web address; ignored");
        return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        log::Warn("WebKitPageHost: could not open a link: %s", error != nullptr ? error->message : "");
        g_clear_error(&error);
    }
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        OpenOutside(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // pages never show a menu
}

// Keys over a shown page go to the program as well; the page gets them too.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->closed.load() || !page->callbacks.input.key) return FALSE;
    const int32_t keyCode = SdlKeyCodeFromGdkKey(event->keyval);
    if (keyCode == 0) return FALSE;
    page->callbacks.input.key(
        PageKey{keyCode, SdlModifiersFromGdkState(event->state), event->type == GDK_KEY_PRESS});
    return FALSE;
}

// The pointer's moves over a shown page, in the coordinates of the window the page lies in (it
// fills that window from its corner).
gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->closed.load() || !page->callbacks.input.mouseMove || page->window == nullptr) return FALSE;
    GdkWindow* window = gtk_widget_get_window(page->window);
    if (window == nullptr) return FALSE;
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    page->callbacks.input.mouseMove(static_cast<int32_t>(event->x_root) - originX,
                                    static_cast<int32_t>(event->y_root) - originY);
    return FALSE;
}

void LoadPage(WebKitPageHost::Core& core, Page& page, const std::string& address);

// A page whose web process died is made again a few times: its address loads anew in a new process,
// and its handler waits for the page to say it is ready.
void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* page = static_cast<Page*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED            ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it ran out of memory"
                                                                           : "it was ended";
    if (page->closed.load() || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        log::Warn("WebKitPageHost: a page's web process ended (%s)", why);
        return;
    }
    if (page->restarts >= kMaxPageRestarts) {
        log::Error("WebKitPageHost: the %s page's web process ended (%s) again; the page is given up",
                   PlayerKindName(page->kind), why);
        return;
    }
    ++page->restarts;
    log::Error("WebKitPageHost: the %s page's web process ended (%s); making the page again (%d of %d)",
               PlayerKindName(page->kind), why, page->restarts, kMaxPageRestarts);
    if (page->callbacks.restarted) page->callbacks.restarted();
    // Not from inside WebKit's own notice; the page may be closed meanwhile.
    WebKitPageHost::Core* core = page->core;
    for (const std::shared_ptr<Page>& kept : core->pages) {
        if (kept.get() != page) continue;
        core->Post([core, kept] {
            if (!kept->closed.load() && kept->view != nullptr && !kept->address.empty()) {
                LoadPage(*core, *kept, kept->address);
            }
        });
        break;
    }
}

void MakePageWidgets(WebKitPageHost::Core& core, Page& page) {
    page.content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(page.content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(page.content, "playerState");
    webkit_user_content_manager_register_script_message_handler(page.content, "playerPosition");
    webkit_user_content_manager_register_script_message_handler(page.content, "playerFailed");
    g_signal_connect(page.content, "script-message-received::playerState", G_CALLBACK(OnStateMessage), &page);
    g_signal_connect(page.content, "script-message-received::playerPosition", G_CALLBACK(OnPositionMessage), &page);
    g_signal_connect(page.content, "script-message-received::playerFailed", G_CALLBACK(OnFailedMessage), &page);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    page.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", core.context, "user-content-manager",
                                             page.content, "settings", settings, "website-policies", policies,
                                             nullptr));
    g_object_unref(settings);
    g_object_unref(policies);
    g_signal_connect(page.view, "load-changed", G_CALLBACK(OnLoadChanged), &page);
    g_signal_connect(page.view, "load-failed", G_CALLBACK(OnLoadFailed), &page);
    g_signal_connect(page.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &page);
    g_signal_connect(page.view, "context-menu", G_CALLBACK(OnContextMenu), &page);
    g_signal_connect(page.view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &page);

    // A top-level window that is never shown: WebKit starts media only in a page that has a window,
    // and takes no off-screen window for one.
    page.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(page.window), 640, 360);
    gtk_container_add(GTK_CONTAINER(page.window), GTK_WIDGET(page.view));
    gtk_widget_show(GTK_WIDGET(page.view));
    g_signal_connect(page.window, "key-press-event", G_CALLBACK(OnKey), &page);
    g_signal_connect(page.window, "key-release-event", G_CALLBACK(OnKey), &page);
    gtk_widget_add_events(GTK_WIDGET(page.view), GDK_POINTER_MOTION_MASK);
    g_signal_connect(page.view, "motion-notify-event", G_CALLBACK(OnMotion), &page);
    gtk_widget_realize(page.window);
}

void DestroyPageWidgets(Page& page) {
    if (page.content != nullptr) {
        g_signal_handlers_disconnect_by_data(page.content, &page);
        g_object_unref(page.content);
        page.content = nullptr;
    }
    if (page.view != nullptr) {
        g_signal_handlers_disconnect_by_data(page.view, &page);
        page.view = nullptr;  // goes with its window
    }
    if (page.window != nullptr) {
        g_signal_handlers_disconnect_by_data(page.window, &page);
        gtk_widget_destroy(page.window);
        page.window = nullptr;
    }
}

void LoadPage(WebKitPageHost::Core& core, Page& page, const std::string& address) {
    if (page.view == nullptr) return;
    page.address = address;
    if (address == YoutubePageAddress(core.settings.videoServiceHost)) {
        bool ok = false;
        const std::string html = ReadFile(core.settings.pagesFolder + "/youtube.html", ok);
        if (!ok) log::Error("WebKitPageHost: youtube.html could not be read; the page stays empty");
        webkit_web_view_load_html(page.view, html.c_str(), address.c_str());
        return;
    }
    const std::string local = LocalPageAddress(core.settings.pagesFolder, address);
    if (local.empty()) {
        log::Error("WebKitPageHost: a page was asked to load an address that is not one of the program's pages");
        return;
    }
    webkit_web_view_load_uri(page.view, local.c_str());
}

// A command that threw in its page is logged, without the command (it may hold a path).
void OnScriptRun(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    // A command's own value is never used: only a script that threw is worth a line.
    if (g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED)) {
        log::Warn("WebKitPageHost: a command failed in its page: %s", error->message);
    }
    g_clear_error(&error);
}

// Puts the page's window into the program's window, filling it above the program's bar, and shows
// it there.
void ShowPage(WebKitPageHost::Core& core, Page& page) {
    if (page.window == nullptr) return;
    const unsigned long parent = core.parentWindow.load();
    GdkDisplay* display = gtk_widget_get_display(page.window);
    if (parent == 0 || !GDK_IS_X11_DISPLAY(display)) {
        log::Warn("WebKitPageHost: no X11 window to show the video page in; it stays hidden");
        return;
    }
    Display* x = gdk_x11_display_get_xdisplay(display);
    Window root = 0;
    int px = 0;
    int py = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    gdk_x11_display_error_trap_push(display);
    const bool known = XGetGeometry(x, parent, &root, &px, &py, &width, &height, &border, &depth) != 0;
    if (!known || gdk_x11_display_error_trap_pop(display) != 0) {
        log::Warn("WebKitPageHost: the program's window is gone; the video page stays hidden");
        return;
    }
    // The bar stays the program's: its buttons and the keys that bring the canvas back stay in reach.
    const auto band = static_cast<unsigned int>(std::max(0, core.bottomBand.load()));
    height = height > band ? height - band : 1;
    gtk_window_set_decorated(GTK_WINDOW(page.window), FALSE);
    gtk_window_resize(GTK_WINDOW(page.window), static_cast<int>(width), static_cast<int>(height));
    gtk_widget_realize(page.window);
    const Window own = gdk_x11_window_get_xid(gtk_widget_get_window(page.window));
    gdk_x11_display_error_trap_push(display);
    if (page.shownIn != parent) XReparentWindow(x, own, parent, 0, 0);
    XMoveResizeWindow(x, own, 0, 0, width, height);
    page.shownIn = parent;
    gtk_widget_show_all(page.window);
    gtk_widget_grab_focus(GTK_WIDGET(page.view));
    XMapRaised(x, own);
    XFlush(x);
    if (gdk_x11_display_error_trap_pop(display) != 0) log::Warn("WebKitPageHost: the video page could not be shown");
}

void HidePage(Page& page) {
    if (page.window != nullptr) gtk_widget_hide(page.window);
}

class WebKitPageView final : public PageView {
public:
    WebKitPageView(std::shared_ptr<WebKitPageHost::Core> core, std::shared_ptr<Page> page)
        : core_(std::move(core)), page_(std::move(page)) {}
    ~WebKitPageView() override { Close(); }

    void Load(const std::string& address) override {
        core_->Post([core = core_.get(), page = page_, address] { LoadPage(*core, *page, address); });
    }
    void RunScript(const std::string& code) override {
        core_->Post([page = page_, code] {
            if (page->view == nullptr) return;
            webkit_web_view_evaluate_javascript(page->view, code.c_str(), static_cast<gssize>(code.size()), nullptr,
                                                nullptr, nullptr, &OnScriptRun, nullptr);
        });
    }
    void Show() override {
        core_->Post([core = core_.get(), page = page_] { ShowPage(*core, *page); });
    }
    void Hide() override {
        core_->Post([page = page_] { HidePage(*page); });
    }
    void Close() override {
        if (page_->closed.exchange(true)) return;
        core_->Post([core = core_.get(), page = page_] {
            DestroyPageWidgets(*page);
            core->pages.erase(page);
        });
    }

private:
    std::shared_ptr<WebKitPageHost::Core> core_;
    std::shared_ptr<Page> page_;
};

}  // namespace

void WebKitPageHost::Core::Post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (!accepting) return;
    tasks.push_back(std::move(task));
    // Before its turn on the browser's thread the host's tasks wait; its session drains them.
    if (running) AddIdleLocked(G_PRIORITY_DEFAULT, &Core::Drain);
}

void WebKitPageHost::Core::AddIdleLocked(gint priority, GSourceFunc run) {
    g_idle_add_full(priority, run, new std::shared_ptr<Core>(shared_from_this()),
                    [](gpointer kept) { delete static_cast<std::shared_ptr<Core>*>(kept); });
}

gboolean WebKitPageHost::Core::Drain(gpointer data) {
    Core& core = **static_cast<std::shared_ptr<Core>*>(data);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(core.mutex);
        tasks.swap(core.tasks);
    }
    for (auto& task : tasks) task();
    return G_SOURCE_REMOVE;
}

void WebKitPageHost::Core::Lose() {
    {
        std::lock_guard lock(mutex);
        accepting = false;
        running = false;
        failed = true;
        tasks.clear();
    }
    for (const std::shared_ptr<Page>& page : pages) {
        if (!page->closed.load() && page->callbacks.failed) page->callbacks.failed("the browser stopped");
    }
    if (!toldStarted) {
        toldStarted = true;
        if (started) started(false);
    }
    finished.set_value();
}

void WebKitPageHost::Core::Run() {
    {
        std::lock_guard lock(mutex);
        if (!accepting) {
            finished.set_value();  // the host ended before its turn came
            return;
        }
    }
    static bool gtkPrepared = false;
    if (!gtkPrepared) {
        gtkPrepared = true;
        gtk_disable_setlocale();
        // A shown video page goes into the program's X11 window, so GTK speaks X11 wherever it can
        // (also in a Wayland session, through its X server).
        gdk_set_allowed_backends("x11,*");
        CatchBrowserFatalErrors();
        KeepSandboxNotesWhereTheyFit(settings.sandboxNotesFolder);
        SweepEndedRunsSandboxNotes(g_get_user_runtime_dir());
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        log::Error("WebKitPageHost: GTK did not start (no display?); sounds and videos will not play");
        {
            std::lock_guard lock(mutex);
            accepting = false;
            failed = true;
            tasks.clear();
        }
        toldStarted = true;
        if (started) started(false);
        finished.set_value();
        return;
    }
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    webkit_cookie_manager_set_accept_policy(webkit_website_data_manager_get_cookie_manager(data),
                                            WEBKIT_COOKIE_POLICY_ACCEPT_NEVER);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // The sandbox takes only absolute paths of folders that exist.
    std::vector<std::string> folders = settings.mediaFolders;
    folders.push_back(settings.pagesFolder);
    for (const std::string& folder : folders) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::canonical(folder, error);
        if (folder.empty() || error || !std::filesystem::is_directory(path, error)) continue;
        webkit_web_context_add_path_to_sandbox(context, path.c_str(), TRUE);
    }
    loop = g_main_loop_new(nullptr, FALSE);
    bool go = false;
    {
        std::lock_guard lock(mutex);
        go = accepting;
        running = go;
        if (go && !tasks.empty()) AddIdleLocked(G_PRIORITY_DEFAULT, &Core::Drain);
    }
    if (go) {
        toldStarted = true;
        if (started) started(true);
        g_main_loop_run(loop);
    }

    // The end: every page goes, then WebKit.
    for (const std::shared_ptr<Page>& page : pages) DestroyPageWidgets(*page);
    pages.clear();
    {
        std::lock_guard lock(mutex);
        tasks.clear();
    }
    g_object_unref(context);
    context = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(loop);
    loop = nullptr;
    RemoveSandboxNotes();
    finished.set_value();
}

WebKitPageHost::WebKitPageHost(WebKitPageHostSettings settings, std::function<void(bool)> started)
    : core_(std::make_shared<Core>()) {
    core_->settings = std::move(settings);
    std::error_code error;
    const std::filesystem::path pages = std::filesystem::absolute(core_->settings.pagesFolder, error);
    if (!error) core_->settings.pagesFolder = pages.lexically_normal().string();
    core_->started = std::move(started);
    RunOnBrowserThread([core = core_] { core->Run(); }, [core = core_] { core->Lose(); });
}

WebKitPageHost::~WebKitPageHost() {
    {
        std::lock_guard lock(core_->mutex);
        core_->accepting = false;
        // The quit runs on the browser's thread, after what was posted before it.
        if (core_->running) {
            core_->AddIdleLocked(G_PRIORITY_LOW, [](gpointer data) -> gboolean {
                Core::Drain(data);
                Core& core = **static_cast<std::shared_ptr<Core>*>(data);
                if (core.loop != nullptr) g_main_loop_quit(core.loop);
                return G_SOURCE_REMOVE;
            });
        }
    }
    core_->finished.get_future().wait();
}

void WebKitPageHost::SetParentWindow(unsigned long x11Window) { core_->parentWindow.store(x11Window); }

void WebKitPageHost::SetBottomBand(int32_t pixels) {
    if (core_->bottomBand.exchange(pixels) != pixels) ParentWindowResized();
}

void WebKitPageHost::ParentWindowResized() {
    core_->Post([core = core_.get()] {
        for (const std::shared_ptr<Page>& page : core->pages) {
            if (page->shownIn != 0 && page->window != nullptr && gtk_widget_get_visible(page->window)) {
                ShowPage(*core, *page);
            }
        }
    });
}

std::unique_ptr<PageView> WebKitPageHost::CreatePage(MediaPlayerKind kind, PageCallbacks callbacks) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->failed || !core_->accepting) return nullptr;
    }
    auto page = std::make_shared<Page>();
    page->kind = kind;
    page->callbacks = std::move(callbacks);
    page->core = core_.get();
    core_->Post([core = core_.get(), page] {
        core->pages.insert(page);
        MakePageWidgets(*core, *page);
    });
    return std::make_unique<WebKitPageView>(core_, page);
}

}  // namespace talvo::host
