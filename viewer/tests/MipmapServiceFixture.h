#pragma once
// The engine's HTTP service over an in-process transport that answers from a table of URLs when the
// test says so, completing every reply on the main thread as a real transport's would be; the
// metrics events sent meanwhile; and the mipmap service answer fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/http/HTTPService.h"
#include "foundation/http/HTTPServiceBackend.h"
#include "foundation/metrics/Metrics.h"
#include "foundation/scheduler/EngineScheduler.h"

namespace talvo::viewer::testing {

class FakeTransport final : public IHTTPServiceBackend {
public:
    struct Reply {
        int32_t status = 200;
        std::string body;
    };
    struct Call {
        unsigned id = 0;
        HTTPRequest request;
        Path temporaryPath;  // downloads only
        HTTPCompletionCallback callback;
    };

    unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) override {
        return Take(request, Path(), std::move(callback));
    }
    unsigned DownloadFile(const HTTPRequest& request, const Path& temporaryPath, HTTPCompletionCallback callback) override {
        return Take(request, temporaryPath, std::move(callback));
    }
    void Cancel(unsigned id) override {
        std::erase_if(outstanding, [id](const Call& call) { return call.id == id; });
    }
    bool IsOnline() override { return true; }

    // Answers every outstanding call from `routes` (404 for a URL it does not know); a download of a
    // 200 reply gets the body as its file. Returns how many were answered.
    size_t Serve() {
        std::vector<Call> calls = std::move(outstanding);
        outstanding.clear();
        for (Call& call : calls) {
            auto route = routes.find(call.request.GetUrl());
            Reply reply = route != routes.end() ? route->second : Reply{.status = 404, .body = ""};
            HTTPResponse response{.data = {}, .code = HTTPResponseCode(reply.status)};
            if (!call.temporaryPath.IsEmpty()) {
                if (reply.status == 200) {
                    std::ofstream file(call.temporaryPath.GetString(), std::ios::binary);
                    file << reply.body;
                    if (!file) response.code = HTTPResponseCode::FileNotStored;
                }
            } else {
                response.data.assign(reply.body.begin(), reply.body.end());
            }
            call.callback(call.id, std::move(response));
        }
        return calls.size();
    }

    std::map<std::string, Reply> routes;
    std::vector<HTTPRequest> sent;  // every request in order
    std::vector<Call> outstanding;

private:
    unsigned Take(const HTTPRequest& request, const Path& temporaryPath, HTTPCompletionCallback callback) {
        sent.push_back(request);
        outstanding.push_back({.id = ++lastId_, .request = request, .temporaryPath = temporaryPath,
                               .callback = std::move(callback)});
        return lastId_;
    }
    unsigned lastId_ = 0;
};

// One metrics event as text: "name field=value field=value".
inline std::string EventText(const std::string& name, const std::vector<MetricField>& fields) {
    std::ostringstream text;
    text << name;
    for (const MetricField& field : fields) {
        text << " " << field.name << "=";
        std::visit([&](const auto& value) { text << value; }, field.value);
    }
    return text.str();
}

// A file of viewer/tests/data/mipmap.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/viewer/tests/data/mipmap/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The engine's HTTP service on `main` over the fake transport, and the events sent while it lives.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previousService_ = GetHTTPService();
        SetHTTPService(&http);
        http.Init(&main);
        previousBackend_ = SwapHTTPServiceBackend(&transport);
        previousMetrics_ = SetMetricsHandler([this](const std::string& name, const std::string& kind,
                                                    const std::vector<MetricField>& fields) {
            EXPECT_EQ(kind, "machine");
            events.push_back(EventText(name, fields));
        });
    }
    void TearDown() override {
        SetMetricsHandler(previousMetrics_);
        http.Shutdown();
        SwapHTTPServiceBackend(previousBackend_);
        SetHTTPService(previousService_);
        main.Shutdown();
    }
    // Answers what is outstanding and runs the replies on the main thread.
    void Serve() {
        transport.Serve();
        main.Flush();
    }

    EngineScheduler main;
    HTTPService http;
    FakeTransport transport;
    std::vector<std::string> events;

private:
    IHTTPService* previousService_ = nullptr;
    IHTTPServiceBackend* previousBackend_ = nullptr;
    MetricsHandler previousMetrics_;
};

}  // namespace talvo::viewer::testing
