#pragma once
// The one thread of the process that runs GTK and WebKit. Both make the first thread that runs them
// their main thread for good: WebKit later waits for that thread to do work of its own (making a
// web context does), so once it has ended no other thread can run them again, and a second page
// host on a thread of its own would wait forever. The browser thread is made once and kept; page
// hosts take turns on it, each running its session (its main loop) from start to end, and between
// sessions it waits, running nothing.
//
// WebKit ends the whole process on some failures of its own (a helper process that cannot start,
// say). The browser thread is given up instead (GiveUpBrowserThread): it never runs again, and every
// session that was waiting for it, or comes later, is told so through its `ifLost`.

#include <functional>

namespace talvo::host {

// Runs `session` on the browser thread after the sessions given before it have returned; if the
// thread is given up first, runs `ifLost` instead (on the thread that gives it up, or at once).
void RunOnBrowserThread(std::function<void()> session, std::function<void()> ifLost);

// True on the browser thread.
[[nodiscard]] bool OnBrowserThread();

// On the browser thread only: tells the running session and every waiting one that the thread is
// lost, then parks it for good. GTK and WebKit stay where they stood; the program goes on without
// them.
[[noreturn]] void GiveUpBrowserThread();

}  // namespace talvo::host
