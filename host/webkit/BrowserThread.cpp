/*
 * Keeps one lazily started thread that runs queued sessions one at a time, first in first out.
 * RunOnBrowserThread queues under `mutex`. Main pops each session, records its ifLost in
 * `runningIfLost` under that lock, and runs it unlocked. GiveUpBrowserThread sets `lost`, calls
 * every pending ifLost and parks the thread.
 */
#include "host/webkit/BrowserThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace talvo::host {

namespace {

struct Session {
    std::function<void()> run;
    std::function<void()> ifLost;
};

thread_local bool onBrowserThread = false;

struct BrowserThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Session> sessions;
    std::function<void()> runningIfLost;  // the running session's
    bool lost = false;
    std::thread thread;

    void Main() {
        onBrowserThread = true;
        for (;;) {
            Session next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !sessions.empty(); });
                next = std::move(sessions.front());
                sessions.pop_front();
                // Held where GiveUpBrowserThread can reach it while `run` executes unlocked.
                runningIfLost = std::move(next.ifLost);
            }
            next.run();
            std::lock_guard lock(mutex);
            runningIfLost = nullptr;
        }
    }
};

// Never destroyed: the thread waits in it until the process ends.
BrowserThread& TheBrowserThread() {
    static auto* thread = new BrowserThread;
    return *thread;
}

}  // namespace

void RunOnBrowserThread(std::function<void()> session, std::function<void()> ifLost) {
    BrowserThread& browser = TheBrowserThread();
    {
        std::lock_guard lock(browser.mutex);
        if (!browser.lost) {
            browser.sessions.push_back({std::move(session), std::move(ifLost)});
            // Started with the first session; the captured reference stays valid since the object
            // is never destroyed.
            if (!browser.thread.joinable()) browser.thread = std::thread([&browser] { browser.Main(); });
            browser.wake.notify_one();
            return;
        }
    }
    if (ifLost) ifLost();
}

bool OnBrowserThread() { return onBrowserThread; }

void GiveUpBrowserThread() {
    BrowserThread& browser = TheBrowserThread();
    std::deque<Session> waiting;
    std::function<void()> running;
    {
        std::lock_guard lock(browser.mutex);
        browser.lost = true;
        waiting.swap(browser.sessions);
        running = std::move(browser.runningIfLost);
    }
    // Called after the lock is released, so an ifLost that calls RunOnBrowserThread gets its own
    // ifLost at once rather than blocking on the mutex.
    if (running) running();
    for (Session& session : waiting) {
        if (session.ifLost) session.ifLost();
    }
    // Whatever GTK and WebKit hold stays held; nothing of the program waits for it.
    std::mutex parked;
    std::unique_lock lock(parked);
    std::condition_variable never;
    // Nothing notifies `never`, and the loop absorbs spurious wakeups, so the thread stays here.
    for (;;) never.wait(lock);
}

}  // namespace talvo::host
