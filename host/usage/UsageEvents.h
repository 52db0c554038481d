#pragma once
// The two kinds of event text the usage log service takes, each one compact JSON object whose members
// come in ascending key order: the structured usage event (the program's ids and the session, what was
// done to what and why, then the event's own fields) and the analytics envelope (core, platform,
// user and a body that keeps the order it was given, "event_name" last).

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "host/info/PresentationInfo.h"
#include "host/usage/LogField.h"
#include "host/usage/SystemIdentity.h"

namespace talvo::host {

inline constexpr const char* kAppVersion = "1.0.0.0";
inline constexpr const char* kEngineVersion = "1.0.0-build_1";

// Who reports: the presentation, the session and the machine.
struct UsageSource {
    PresentationInfo info{std::string()};
    std::string sessionId;
    SystemIdentity system;
};

using AnalyticsBody = std::vector<std::pair<std::string, Json::Value>>;

// `local_time` is the time of the call in the local time zone ("client_datetime").
std::string BuildStructuredEvent(const UsageSource& source, const std::string& action, const std::string& object,
                                 const std::string& trigger, const LogFields& fields, std::time_t local_time);

// `client_time_ms` is milliseconds since 1970 in UTC.
std::string BuildAnalyticsEvent(const UsageSource& source, const std::string& event_type, int32_t schema_id,
                                const std::string& event_name, const AnalyticsBody& body, int64_t client_time_ms);

}  // namespace talvo::host
