#pragma once
// A transport that answers each request with what the test's function says and records it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "host/net/HttpTransport.h"

namespace talvo::test {

inline host::HttpReply Reply(int32_t status, std::string body) { return host::HttpReply{true, status, std::move(body), {}}; }

class ScriptedTransport final : public host::HttpTransport {
public:
    using Script = std::function<host::HttpReply(const host::HttpRequest&)>;
    explicit ScriptedTransport(Script script) : script_(std::move(script)) {}

    host::HttpReply Send(const host::HttpRequest& request, const std::atomic<bool>*) override {
        const host::HttpReply reply = script_(request);
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        return reply;
    }
    // Waits until `done` holds for the requests so far (at most 5 s).
    bool WaitFor(const std::function<bool(const std::vector<host::HttpRequest>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return done(requests_); });
    }
    std::vector<host::HttpRequest> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    Script script_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<host::HttpRequest> requests_;
};

}  // namespace talvo::test
