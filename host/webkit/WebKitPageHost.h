#pragma once
// The player pages in WebKit, on the browser's thread (BrowserThread.h), where the host's session
// runs GTK's main loop (no GTK call is made anywhere else). Pages reach the host through script
// message handlers ("playerState", "playerPosition", "playerFailed"); the host reaches them by
// evaluating its commands. Only the program's own
// pages load: "file:///<name>.html" addresses resolve in the pages folder, and the online-video
// page runs on the video service's origin from the local file. Audio pages live in off-screen
// windows; a video page that is shown is put into the program's window (X11), over the canvas.
// WebKit's sandbox stays on; the folders the pages read media from are opened to it read-only.

#include <functional>
#include <memory>

#include "host/browser/PageHost.h"

namespace talvo::host {

using WebKitPageHostSettings = PageHostSettings;

class WebKitPageHost final : public WindowPageHost {
public:
    // Starts the host's session on the browser's thread, after any earlier host's session has ended.
    // `started` runs once on that thread: true when GTK and WebKit run, false when they cannot (no
    // display, for one); pages made after a failure are none. GTK keeps the display it first
    // opened for the life of the process.
    WebKitPageHost(WebKitPageHostSettings settings, std::function<void(bool started)> started);
    // Closes every page and ends the session; no callback comes after it.
    ~WebKitPageHost() override;
    WebKitPageHost(const WebKitPageHost&) = delete;
    WebKitPageHost& operator=(const WebKitPageHost&) = delete;

    std::unique_ptr<PageView> CreatePage(MediaPlayerKind kind, PageCallbacks callbacks) override;
    void SetParentWindow(unsigned long x11Window) override;
    void ParentWindowResized() override;
    void SetBottomBand(int32_t pixels) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace talvo::host
