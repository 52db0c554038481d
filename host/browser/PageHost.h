#pragma once
// The browser under the player pages, as the pages' client handlers see it: a host that makes
// page views, and views that load an address, run a script and show or hide their window. Every
// call returns at once; the browser does the work on its own thread, in the order of the calls, and
// reports back through the callbacks on that thread. The WebKit host implements it; the tests
// drive the handlers through a scripted fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/MediaPlayer.h"

namespace talvo::host {

// A key pressed or let go over a page, as SDL's key code and modifier bits.
struct PageKey {
    int32_t keyCode = 0;
    uint16_t modifiers = 0;
    bool pressed = true;
};

// What the user does over a shown page, for the program (on the browser's thread): keys, and the
// pointer's moves in the program window's coordinates.
struct PageInput {
    std::function<void(const PageKey& key)> key;
    std::function<void(int32_t x, int32_t y)> mouseMove;
};

// What a page tells its handler (on the browser's thread).
struct PageCallbacks {
    // A page state number (PlayerPageState).
    std::function<void(int32_t state)> state;
    // The media's position in milliseconds.
    std::function<void(int32_t positionMs)> position;
    // A load of the page ended (after success or after a failure).
    std::function<void()> loadFinished;
    // A load failed for another reason than being cancelled.
    std::function<void(const std::string& failedAddress)> loadFailed;
    // The page could not play what it was given and says so on itself; `what` is its reason.
    std::function<void(const std::string& what)> failed;
    // The page's web process ended and the page loads its address again: it is not ready until it
    // says so anew.
    std::function<void()> restarted;
    // Keys and pointer moves over the page; empty for pages that keep them.
    PageInput input;
};

class PageView {
public:
    virtual ~PageView() = default;
    virtual void Load(const std::string& address) = 0;
    virtual void RunScript(const std::string& code) = 0;
    // The page's window in place of the canvas, or hidden again.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Ends the page; later calls do nothing and no callback comes after it returns.
    virtual void Close() = 0;
};

class PageHost {
public:
    virtual ~PageHost() = default;
    // A new page of that kind, or none when the browser cannot make pages.
    virtual std::unique_ptr<PageView> CreatePage(MediaPlayerKind kind, PageCallbacks callbacks) = 0;
};

// A browser that puts a shown page into the program's window.
class WindowPageHost : public PageHost {
public:
    // The X11 window a shown page takes its place in (the program's window); 0 for none, and then
    // a page asked to show stays hidden (logged).
    virtual void SetParentWindow(unsigned long x11Window) = 0;
    // The parent window changed its size: a shown page follows it.
    virtual void ParentWindowResized() = 0;
    // The band at the bottom of the parent window that a shown page leaves to the program (its
    // bar); a shown page follows a change.
    virtual void SetBottomBand(int32_t pixels) = 0;
};

struct PageHostSettings {
    // Where audio.html, video.html, youtube.html and error.html lie.
    std::string pagesFolder;
    std::string videoServiceHost;
    // Folders the pages may read media from.
    std::vector<std::string> mediaFolders;
    // A private folder for the notes the browser's sandbox keeps while the program runs, used where
    // the user has no runtime folder and the cache folder, where they go then, takes no file (a full
    // disk). Empty: none.
    std::string sandboxNotesFolder;
};

// The browser lives in a module of its own that the program loads when it first needs pages; the
// module offers one C entry of this name and type. `started` runs once on the browser's thread:
// true when it runs, false when it cannot.
inline constexpr const char* kMakeWindowPageHostEntry = "talvo_make_window_page_host";
using MakeWindowPageHostFunction = WindowPageHost* (*)(const PageHostSettings* settings,
                                                       std::function<void(bool started)>* started);

}  // namespace talvo::host
