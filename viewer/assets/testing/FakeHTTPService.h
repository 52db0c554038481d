#pragma once
// An HTTP service for tests: it records what is sent and cancelled, publishes itself while it
// lives, and completes a request only when the test replies.

#include <map>
#include <string>
#include <vector>

#include "foundation/http/IHTTPService.h"

namespace talvo::test {

class FakeHTTPService final : public IHTTPService {
public:
    struct Sent {
        HTTPRequest request;
        Path destination;  // downloads only
        HTTPCompletionCallback callback;
    };

    FakeHTTPService() : previous_(GetHTTPService()) { SetHTTPService(this); }
    ~FakeHTTPService() override { SetHTTPService(previous_); }

    unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) override {
        sent[++lastId_] = Sent{request, Path(), std::move(callback)};
        return lastId_;
    }
    unsigned DownloadFile(const HTTPRequest& request, const Path& destination, HTTPCompletionCallback callback) override {
        if (destination.IsEmpty()) return 0;
        sent[++lastId_] = Sent{request, destination, std::move(callback)};
        return lastId_;
    }
    void CancelRequest(unsigned requestId) override {
        cancelled.push_back(requestId);
        sent.erase(requestId);
    }
    bool IsOnline() override { return true; }

    // Completes the request as the real service does on the main thread: once.
    void Reply(unsigned id, int32_t code, const std::string& body) {
        auto found = sent.find(id);
        if (found == sent.end()) return;
        HTTPCompletionCallback callback = std::move(found->second.callback);
        sent.erase(found);
        if (callback) callback(id, HTTPResponse{std::vector<uint8_t>(body.begin(), body.end()), HTTPResponseCode(code)});
    }
    void Reply(unsigned id, HTTPResponseCode code, const std::string& body) {
        Reply(id, static_cast<int32_t>(code), body);
    }
    unsigned LastId() const { return lastId_; }

    std::map<unsigned, Sent> sent;  // outstanding requests
    std::vector<unsigned> cancelled;

private:
    IHTTPService* previous_;
    unsigned lastId_ = 0;
};

}  // namespace talvo::test
