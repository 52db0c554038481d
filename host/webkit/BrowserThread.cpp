#include "host/webkit/BrowserThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace talvo::host {

namespace {

struct BrowserThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> sessions;
    std::thread thread;

    void Main() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !sessions.empty(); });
                next = std::move(sessions.front());
                sessions.pop_front();
            }
            next();
        }
    }
};

// Never destroyed: the thread waits in it until the process ends.
BrowserThread& TheBrowserThread() {
    static auto* thread = new BrowserThread;
    return *thread;
}

}  // namespace

void RunOnBrowserThread(std::function<void()> session) {
    BrowserThread& browser = TheBrowserThread();
    std::lock_guard lock(browser.mutex);
    browser.sessions.push_back(std::move(session));
    if (!browser.thread.joinable()) browser.thread = std::thread([&browser] { browser.Main(); });
    browser.wake.notify_one();
}

}  // namespace talvo::host
