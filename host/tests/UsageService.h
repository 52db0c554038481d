#pragma once
// A usage service on 127.0.0.1 for a talvo-viewer run in a test's folder: the settings there point
// the run's usage logger at it; it hands out a token and takes every batch.

#include <string>

#include "foundation/testing/TempFolder.h"
#include "host/tests/LoopbackHttpServer.h"

namespace talvo::test {

// Points the runs in `folder` at `server` for tokens and batches.
inline void WriteUsageSettings(const TempFolder& folder, const LoopbackHttpServer& server) {
    folder.WriteFile("data/talvo-viewer/talvo-viewer.json",
                     "{\"usage.token_url\":\"" + server.Url("/api/token/log/json/") + "\",\"usage.batch_url\":\"" +
                         server.Url("/log/json/") + "\"}");
}

class UsageService {
public:
    explicit UsageService(const TempFolder& folder) { WriteUsageSettings(folder, server_); }

    // Every request's body, in the order they came.
    [[nodiscard]] std::string Bodies() const {
        std::string all;
        for (const RecordedRequest& request : server_.Requests()) all += request.body;
        return all;
    }

private:
    LoopbackHttpServer server_{[this](const RecordedRequest& request) -> CannedReply {
        if (request.target == "/api/token/log/json/") {
            return {200, R"({"header":"k","method":"POST","url":")" + server_.Url("/structured/") + R"("})"};
        }
        return {200, R"({"success":true})"};
    }};
};

}  // namespace talvo::test
