#pragma once
// The one thread of the process that runs GTK and WebKit. Both make the first thread that runs them
// their main thread for good: WebKit later waits for that thread to do work of its own (making a
// web context does), so once it has ended no other thread can run them again, and a second page
// host on a thread of its own would wait forever. The browser thread is made once and kept; page
// hosts take turns on it, each running its session (its main loop) from start to end, and between
// sessions it waits, running nothing.

#include <functional>

namespace talvo::host {

// Runs `session` on the browser thread after the sessions given before it have returned.
void RunOnBrowserThread(std::function<void()> session);

}  // namespace talvo::host
