/*
 * Turns logged events into JSON texts in two queues and uploads them from one background thread.
 * Every interval, UploadLoop runs a pass: it pops up to kBatchSize texts from each queue, posts
 * analytics to the batch address and structured texts to the address of a token that
 * RequestLogToken fetches and caches, and requeues failed batches unless stopping. Stop sets
 * `stopping_`, which makes passes run back to back until the queues are empty, and sets `cancel_`
 * when that outlasts the stop budget.
 */
#include "host/usage/PortableLogger.h"

#include <ctime>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"

namespace talvo::host {

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

int64_t NowMsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// `token` is written only after every check passes; on failure it keeps its old value.
bool ParseLogTokenReply(const std::string& reply, const std::string& token_endpoint, LogToken& token,
                        std::string& error) {
    Json::Value value;
    if (!serial::ParseJsonStrict(reply, value, error)) return false;
    if (!value.isObject()) {
        error = "not an object";
        return false;
    }
    LogToken parsed;
    // Each pair names a required member and the field of `parsed` it fills; a missing, non-text or
    // empty member fails the whole reply.
    for (auto [key, out] : {std::pair{"header", &parsed.header}, std::pair{"method", &parsed.method},
                            std::pair{"url", &parsed.url}}) {
        const Json::Value& member = value[key];
        if (!member.isString() || member.asString().empty()) {
            error = std::string("no text \"") + key + "\"";
            return false;
        }
        *out = member.asString();
        if (HasLineBreak(*out) || out->find('\0') != std::string::npos) {
            error = std::string("\"") + key + "\" holds a line break";
            return false;
        }
    }
    if (parsed.method != "POST" && parsed.method != "PUT") {
        error = "method " + parsed.method + " is not POST or PUT";
        return false;
    }
    const std::string origin = UrlOrigin(parsed.url);
    // An http address is taken only on the token endpoint's origin; one on another host is
    // refused.
    if (origin.empty() || (!IsHttpsUrl(parsed.url) && origin != UrlOrigin(token_endpoint))) {
        error = "the address is neither https nor on the token endpoint's origin";
        return false;
    }
    token = std::move(parsed);
    return true;
}

bool IsAcceptedBatchReply(const std::string& reply) {
    Json::Value value;
    std::string error;
    // Only an object whose "success" is the boolean true counts; a string "true", the number 1 or
    // unparsable text give false.
    if (!serial::ParseJsonStrict(reply, value, error) || !value.isObject()) return false;
    const Json::Value& success = value["success"];
    return success.isBool() && success.asBool();
}

PortableLogger::PortableLogger(UsageSource source, UsageSettings settings, std::shared_ptr<HttpTransport> transport,
                               Timing timing)
    : source_(std::move(source)), settings_(std::move(settings)), transport_(std::move(transport)), timing_(timing) {
    // Without the thread nothing is queued, since both Log methods test `thread_.joinable()`
    // first; after Stop joins it, they drop new events too.
    if (transport_ != nullptr && (settings_.SendsAnalytics() || settings_.SendsStructured())) {
        thread_ = std::thread([this] { UploadLoop(); });
    }
}

PortableLogger::~PortableLogger() { Stop(); }

void PortableLogger::LogEvent(const std::string& action, const std::string& object, const std::string& trigger,
                              const LogFields& fields) {
    if (!thread_.joinable() || !settings_.SendsStructured()) return;
    structured_.Push(BuildStructuredEvent(source_, action, object, trigger, fields, std::time(nullptr)));
}

void PortableLogger::LogAnalyticsEvent(const std::string& event_type, int32_t schema_id,
                                       const std::string& event_name, const AnalyticsBody& body) {
    if (!thread_.joinable() || !settings_.SendsAnalytics()) return;
    analytics_.Push(BuildAnalyticsEvent(source_, event_type, schema_id, event_name, body, NowMsSinceEpoch()));
}

void PortableLogger::Stop() {
    // Only the first call goes on; later ones, such as the destructor after an explicit Stop,
    // return at once.
    if (stopping_.exchange(true)) return;
    const auto start = std::chrono::steady_clock::now();
    if (thread_.joinable()) {
        // The notify ends the interval wait. UploadLoop sets `finished_` under this same mutex, so
        // its notification cannot fall between the predicate check and the wait.
        std::unique_lock lock(wakeMutex_);
        wake_.notify_all();
        if (!wake_.wait_for(lock, timing_.stopBudget, [this] { return finished_.load(); })) {
            // The request in flight gives up, and the thread ends after it.
            cancel_.store(true);
        }
        lock.unlock();
        thread_.join();
    }
    // Counts and discards what is left, including texts queued after the last pass.
    const size_t dropped = structured_.Clear() + analytics_.Clear();
    if (dropped > 0) log::Warn("PortableLogger::Stop: %s usage events were not sent and are dropped", dropped);
    if (thread_.joinable() || settings_.SendsAnalytics() || settings_.SendsStructured()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        log::Info("PortableLogger::Stop: the upload ended after %s ms", took.count());
    }
}

void PortableLogger::UploadLoop() {
    for (;;) {
        {
            std::unique_lock lock(wakeMutex_);
            // While stopping, the predicate is already true, so passes follow each other with no
            // pause.
            wake_.wait_for(lock, timing_.passInterval, [this] { return stopping_.load(); });
        }
        // For example, stopping with 12 analytics texts and no structured ones queued: passes take
        // 5, 5 and 2, then an empty pass returns false.
        if (!UploadPass()) break;
    }
    std::lock_guard lock(wakeMutex_);
    finished_.store(true);
    wake_.notify_all();
}

bool PortableLogger::UploadPass() {
    std::vector<std::string> analytics = analytics_.PopUpTo(kBatchSize);
    std::vector<std::string> structured = structured_.PopUpTo(kBatchSize);
    if (cancel_.load()) return false;
    // Empty queues end the loop only while stopping.
    if (analytics.empty() && structured.empty()) return !stopping_.load();
    if (settings_.SendsAnalytics()) {
        SendBatch(settings_.batch_url, "POST", std::string(), std::move(analytics), analytics_, false);
    }
    if (settings_.SendsStructured() && RequestLogToken()) {
        SendBatch(token_.url, token_.method, token_.header, std::move(structured), structured_, true);
    }
    return true;
}

bool PortableLogger::SendBatch(const std::string& url, const std::string& method, const std::string& authorization,
                               std::vector<std::string> batch, EventQueue& queue, bool check_reply) {
    if (batch.empty()) return true;
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeoutMs = timing_.requestTimeoutMs;
    request.contentType = "text/plain; charset=utf-8";
    if (!authorization.empty()) request.headers.emplace_back("authorization", authorization);
    // Texts are joined as a JSON array: {"a":1} and {"b":2} give [{"a":1},{"b":2}].
    request.body = "[";
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i > 0) request.body += ',';
        request.body += batch[i];
    }
    request.body += ']';
    // Passing `cancel_` lets Stop end a request in flight.
    const HttpReply reply = transport_->Send(request, &cancel_);
    const bool delivered = reply.IsSuccess() && (!check_reply || IsAcceptedBatchReply(reply.body));
    // While stopping a refused batch is not tried again: Stop must not wait on a service that says no.
    if (!delivered && !stopping_.load()) queue.PushAll(std::move(batch));
    return delivered;
}

bool PortableLogger::RequestLogToken() {
    const auto now = std::chrono::steady_clock::now();
    // A token is reused while all three values are set and it is younger than `tokenLifetime`
    // (3600 seconds by default), counted from before the request that fetched it.
    const bool held = !token_.header.empty() && !token_.method.empty() && !token_.url.empty();
    if (held && now - tokenTime_ < timing_.tokenLifetime) return true;
    HttpRequest request;
    request.method = "POST";
    request.url = settings_.token_url;
    request.timeoutMs = timing_.requestTimeoutMs;
    const HttpReply reply = transport_->Send(request, &cancel_);
    if (!reply.IsSuccess()) return false;
    LogToken token;
    std::string error;
    if (!ParseLogTokenReply(reply.body, settings_.token_url, token, error)) {
        log::Warn("PortableLogger::RequestLogToken: the token reply is refused: %s", error);
        return false;
    }
    token_ = std::move(token);
    tokenTime_ = now;
    return true;
}

}  // namespace talvo::host
