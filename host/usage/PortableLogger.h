#pragma once
// The program's usage reporter. Any thread hands it usage events (action, object, trigger and typed
// fields) and analytics events; each becomes its JSON text at once and goes into one of two bounded
// queues. An upload thread wakes every 2 seconds, takes up to 5 texts of each queue and posts them as
// a JSON array: analytics to the batch address, structured events to the address, with the method and
// the authorization that the token endpoint's reply names. A batch the service does not accept goes
// back into its queue.
//
// Hostile or broken answers are refused: a token reply is used only when its address is https or on
// the token endpoint's own origin, its method is POST or PUT and no value holds a line break; the
// authorization goes only to the address it came with. Stop waits at most about a second and a half
// for the last batches; what is still queued then is dropped, logged.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/net/HttpTransport.h"
#include "host/usage/EventQueue.h"
#include "host/usage/UsageEvents.h"
#include "host/usage/UsageSettings.h"

namespace talvo::host {

// What a token reply gives, once checked.
struct LogToken {
    std::string header;
    std::string method;
    std::string url;
};

// The token endpoint's reply: an object with string members "header", "method" and "url", each
// without line breaks, the method POST or PUT, the address https or on `token_endpoint`'s origin.
// False, with `error` saying why, for anything else.
[[nodiscard]] bool ParseLogTokenReply(const std::string& reply, const std::string& token_endpoint, LogToken& token,
                                      std::string& error);

// Whether a structured batch's reply says it was taken: an object whose "success" is true.
[[nodiscard]] bool IsAcceptedBatchReply(const std::string& reply);

class PortableLogger {
public:
    struct Timing {
        std::chrono::milliseconds passInterval{2000};
        // How long Stop lets the upload thread send what is left before it cancels.
        std::chrono::milliseconds stopBudget{1500};
        std::chrono::seconds tokenLifetime{3600};
        int32_t requestTimeoutMs = 3000;
    };
    static constexpr size_t kBatchSize = 5;

    // Starts the upload thread when `settings` names an address; without one nothing is kept.
    PortableLogger(UsageSource source, UsageSettings settings, std::shared_ptr<HttpTransport> transport,
                   Timing timing);
    PortableLogger(UsageSource source, UsageSettings settings, std::shared_ptr<HttpTransport> transport)
        : PortableLogger(std::move(source), std::move(settings), std::move(transport), Timing{}) {}
    ~PortableLogger();
    PortableLogger(const PortableLogger&) = delete;
    PortableLogger& operator=(const PortableLogger&) = delete;

    void LogEvent(const std::string& action, const std::string& object, const std::string& trigger,
                  const LogFields& fields = {});
    void LogAnalyticsEvent(const std::string& event_type, int32_t schema_id, const std::string& event_name,
                           const AnalyticsBody& body);

    // Sends what it can within the stop budget, then ends the upload thread; a second call does
    // nothing. Not from the upload thread.
    void Stop();

    [[nodiscard]] const UsageSource& GetSource() const { return source_; }
    [[nodiscard]] size_t PendingStructured() const { return structured_.Size(); }
    [[nodiscard]] size_t PendingAnalytics() const { return analytics_.Size(); }

private:
    void UploadLoop();
    // One pass; false when the thread should end.
    bool UploadPass();
    bool SendBatch(const std::string& url, const std::string& method, const std::string& authorization,
                   std::vector<std::string> batch, EventQueue& queue, bool check_reply);
    bool RequestLogToken();

    const UsageSource source_;
    const UsageSettings settings_;
    const std::shared_ptr<HttpTransport> transport_;
    const Timing timing_;
    EventQueue structured_;
    EventQueue analytics_;

    // Upload thread only.
    LogToken token_;
    std::chrono::steady_clock::time_point tokenTime_;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace talvo::host
