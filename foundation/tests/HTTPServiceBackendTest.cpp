/*
 * Tests the process-wide registry that holds one IHTTPServiceBackend. Reading it while empty logs
 * an error, and a second Set is ignored with an error. Swap replaces the stored backend silently
 * and returns the previous one, and unsetting twice logs an error. The test ends with the registry
 * empty, which is the state it starts from.
 */
#include "foundation/http/HTTPServiceBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;

// A backend that does nothing, used only as a distinct pointer to store. Every request returns id
// 1, and it reports itself offline.
class NullTransport : public IHTTPServiceBackend {
public:
    unsigned SendRequest(const HTTPRequest&, HTTPCompletionCallback) override { return 1; }
    unsigned DownloadFile(const HTTPRequest&, const Path&, HTTPCompletionCallback) override { return 1; }
    void Cancel(unsigned) override {}
    bool IsOnline() override { return false; }
};

TEST(HTTPServiceBackend, RegistryKeepsTheFirstTransport) {
    NullTransport first, second;
    LogCapture capture;
    EXPECT_EQ(GetHTTPServiceBackend(), nullptr);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"GetHTTPServiceBackend: HTTP service backend is nullptr"});

    capture.Clear();
    SetHTTPServiceBackend(&first);
    SetHTTPServiceBackend(&second);
    EXPECT_EQ(GetHTTPServiceBackend(), &first);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{
                  "SetHTTPServiceBackend: trying to set http service backend multiple times. Set is omitted."});

    capture.Clear();
    // Swap logs nothing, even when it stores nullptr and so empties the registry.
    EXPECT_EQ(SwapHTTPServiceBackend(&second), &first);
    EXPECT_EQ(SwapHTTPServiceBackend(nullptr), &second);
    EXPECT_TRUE(capture.Lines().empty());

    SetHTTPServiceBackend(&first);
    UnsetHTTPServiceBackend();
    UnsetHTTPServiceBackend();
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"UnsetHTTPServiceBackend: http service backend was already unset"});
}

}  // namespace
}  // namespace talvo
