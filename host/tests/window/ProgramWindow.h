#pragma once
// The window of a talvo-viewer run on the test's virtual X display, seen as a user sees it: found by
// its title, its pixels read from the X server, keys pressed and the pointer moved and clicked
// through the XTest extension.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/testing/TempFolder.h"

namespace talvo::test {

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A copy of the bundle at `source` (relative to the source tree) in the test's folder, as "bundle".
inline std::string CopyOfBundle(const TempFolder& folder, const std::string& source) {
    const std::string copy = folder.File("bundle");
    std::filesystem::copy(std::string(TALVO_SOURCE_DIR) + "/" + source, copy,
                          std::filesystem::copy_options::recursive);
    return copy;
}

// Polls `done` every 50 ms until it holds or `limit` passes.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class ProgramWindow {
public:
    ProgramWindow() : display_(XOpenDisplay(nullptr)) {
        // Windows come and go while the tree is read (the program's own, the browser's): a request
        // about one that has gone fails, and the test reads that as "not there".
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~ProgramWindow() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Waits for a shown top-level window titled `title`.
    bool Find(const std::string& title, std::chrono::milliseconds limit) {
        if (display_ == nullptr) return false;
        return WaitUntil([&] { return (window_ = Search(DefaultRootWindow(display_), title)) != 0; }, limit);
    }
    // The window's size now; 0 x 0 once it is gone.
    [[nodiscard]] std::pair<int, int> Size() const {
        XWindowAttributes attributes{};
        if (window_ == 0 || XGetWindowAttributes(display_, window_, &attributes) == 0) return {0, 0};
        return {attributes.width, attributes.height};
    }
    // The window's top-left corner on the screen.
    [[nodiscard]] std::pair<int, int> Origin() const {
        int x = 0;
        int y = 0;
        Window child = 0;
        if (window_ != 0) XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // The window's pixels, row by row; empty when it cannot be read.
    [[nodiscard]] std::vector<Rgb> Grab(int& width, int& height) const {
        std::tie(width, height) = Size();
        std::vector<Rgb> pixels;
        if (width <= 0 || height <= 0) return pixels;
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pixels.push_back(Decode(image, XGetPixel(image, x, y)));
        }
        XDestroyImage(image);
        return pixels;
    }
    // Every 8th pixel of the rows above the bottom bar: enough to see the camera move. `part` keeps
    // to the top-left part of that area, as fractions of its width and height (away from the
    // toast in the middle and the menus and buttons at the right and bottom).
    [[nodiscard]] std::vector<Rgb> Canvas(float part = 1.0f) const {
        int width = 0;
        int height = 0;
        const std::vector<Rgb> all = Grab(width, height);
        std::vector<Rgb> sampled;
        const int right = static_cast<int>(static_cast<float>(width) * part);
        const int bottom = static_cast<int>(static_cast<float>(height - 50) * part);
        for (int y = 0; y < bottom; y += 8) {
            for (int x = 0; x < right; x += 8) sampled.push_back(all[static_cast<size_t>(y) * width + x]);
        }
        return sampled;
    }
    // Waits until the canvas looks the same in two grabs in a row; the last grab.
    std::vector<Rgb> Settled(std::chrono::milliseconds limit) const {
        std::vector<Rgb> last = Canvas();
        WaitUntil([&] {
            std::vector<Rgb> now = Canvas();
            const bool still = now == last;
            last = std::move(now);
            return still;
        }, limit);
        return last;
    }
    // The pixels of `area` (window coordinates, inside the window), row by row; empty when the
    // window cannot be read.
    [[nodiscard]] std::vector<Rgb> PixelsOf(const Area& area) const {
        int width = 0;
        int height = 0;
        const std::vector<Rgb> all = Grab(width, height);
        std::vector<Rgb> pixels;
        if (all.empty()) return pixels;
        for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); ++y) {
            for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); ++x) {
                pixels.push_back(all[static_cast<size_t>(y) * width + x]);
            }
        }
        return pixels;
    }
    // Waits until `area` has looked the same for `quiet` (however many frames a loaded machine
    // draws meanwhile), and gives that picture; false when it still changes after `limit`.
    bool Still(const Area& area, std::chrono::milliseconds quiet, std::chrono::milliseconds limit,
               std::vector<Rgb>& picture) const {
        picture = PixelsOf(area);
        auto since = std::chrono::steady_clock::now();
        return WaitUntil([&] {
            std::vector<Rgb> now = PixelsOf(area);
            if (now.empty() || now != picture) {
                picture = std::move(now);
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        }, limit);
    }
    // The bottom bar's own colour shows at its left end once the presentation is revealed.
    [[nodiscard]] bool Revealed() const {
        const auto [width, height] = Size();
        return height > 0 && Pixel(5, height - 5) == Rgb{1, 1, 1};
    }
    // Where a window shown inside the program's own lies (a video page in place of the canvas);
    // none while there is none.
    [[nodiscard]] std::optional<Area> ShownChild() const {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<Area> found;
        if (window_ != 0 && XQueryTree(display_, window_, &root, &up, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                    found = Area{attributes.x, attributes.y, attributes.width, attributes.height};
                }
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }
    // How many of every `step`th pixel of `area` (window coordinates) hold.
    [[nodiscard]] int CountIn(const Area& area, const std::function<bool(const Rgb&)>& holds, int step = 4) const {
        int width = 0;
        int height = 0;
        const std::vector<Rgb> all = Grab(width, height);
        int count = 0;
        for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); y += step) {
            for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); x += step) {
                count += holds(all[static_cast<size_t>(y) * width + x]) ? 1 : 0;
            }
        }
        return count;
    }
    [[nodiscard]] Rgb Pixel(int x, int y) const {
        XImage* image = window_ != 0 ? XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
        if (image == nullptr) return {};
        const Rgb pixel = Decode(image, XGetPixel(image, 0, 0));
        XDestroyImage(image);
        return pixel;
    }

    // A key pressed and let go, with the pointer over the window so that it has the focus.
    void Press(KeySym key) {
        MovePointer(Size().first / 2, Size().second / 2);
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }
    // A key held down for `held`, with a press every `repeat` meanwhile as a system's key repeat
    // sends them, then let go.
    void Hold(KeySym key, std::chrono::milliseconds held, std::chrono::milliseconds repeat) {
        MovePointer(Size().first / 2, Size().second / 2);
        const KeyCode code = XKeysymToKeycode(display_, key);
        const auto end = std::chrono::steady_clock::now() + held;
        while (std::chrono::steady_clock::now() < end) {
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XFlush(display_);
            std::this_thread::sleep_for(repeat);
        }
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }
    // The pointer to a point of the window.
    void MovePointer(int x, int y) {
        const auto [left, top] = Origin();
        XTestFakeMotionEvent(display_, DefaultScreen(display_), left + x, top + y, CurrentTime);
        XFlush(display_);
    }
    void Click(int x, int y) {
        MovePointer(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    [[nodiscard]] int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
    [[nodiscard]] int ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

private:
    Window Search(Window parent, const std::string& title) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
                continue;
            }
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                if (title == name) found = children[i];
                XFree(name);
            }
            // Under a window manager the program's window sits in a frame.
            if (found == 0) found = Search(children[i], title);
        }
        if (children != nullptr) XFree(children);
        return found;
    }
    static uint8_t Channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
    }
    static Rgb Decode(const XImage* image, unsigned long pixel) {
        return {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask), Channel(pixel, image->blue_mask)};
    }

    Display* display_;
    Window window_ = 0;
};

}  // namespace talvo::test
