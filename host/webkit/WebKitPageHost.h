#pragma once
// The player pages in WebKit, on a thread of their own that runs GTK and its main loop (no GTK call
// is made anywhere else). Pages reach the host through two script message handlers, "playerState"
// and "playerPosition"; the host reaches them by evaluating its commands. Only the program's own
// pages load: "file:///<name>.html" addresses resolve in the pages folder, and the online-video
// page runs on the video service's origin from the local file. Audio pages live in off-screen
// windows; a video page that is shown is put into the program's window (X11), over the canvas.
// WebKit's sandbox stays on; the folders the pages read media from are opened to it read-only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/PageHost.h"

namespace talvo::host {

struct WebKitPageHostSettings {
    // Where audio.html, video.html, youtube.html and error.html lie.
    std::string pagesFolder;
    std::string videoServiceHost;
    // Folders the pages may read media from.
    std::vector<std::string> mediaFolders;
};

class WebKitPageHost final : public PageHost {
public:
    // Starts the browser's thread. `started` runs once on that thread: true when GTK and WebKit
    // run, false when they cannot (no display, for one); pages made after a failure are none.
    WebKitPageHost(WebKitPageHostSettings settings, std::function<void(bool started)> started);
    // Closes every page and ends the thread; no callback comes after it.
    ~WebKitPageHost() override;
    WebKitPageHost(const WebKitPageHost&) = delete;
    WebKitPageHost& operator=(const WebKitPageHost&) = delete;

    std::unique_ptr<PageView> CreatePage(MediaPlayerKind kind, PageCallbacks callbacks) override;
    // The X11 window a shown page takes its place in (the program's window); 0 for none, and then
    // a page asked to show stays hidden (logged).
    void SetParentWindow(unsigned long x11Window);
    // The parent window changed its size: a shown page follows it.
    void ParentWindowResized();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace talvo::host
