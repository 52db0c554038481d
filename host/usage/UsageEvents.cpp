/*
 * Builds the two event texts from a UsageSource. The structured event is one Json::Value object
 * printed compactly, with the caller's fields written last so they can override. The analytics
 * event prints its envelope the same way but writes the ordered body by hand and splices the two
 * into one object. LogField::ToJson supplies each field's JSON value.
 */
#include "host/usage/UsageEvents.h"

#include <array>

#include "foundation/serial/JsonText.h"

namespace talvo::host {

Json::Value LogField::ToJson() const {
    return std::visit(
        [](const auto& v) -> Json::Value {
            using T = std::decay_t<decltype(v)>;
            // int64_t goes through Json::Int64 so the 64-bit constructor is picked; every other
            // alternative uses Json::Value's own constructor.
            if constexpr (std::is_same_v<T, int64_t>) {
                return Json::Value(static_cast<Json::Int64>(v));
            } else {
                return Json::Value(v);
            }
        },
        value);
}

namespace {

std::string ClientDateTime(std::time_t time) {
    std::tm local{};
    // If the conversion fails, a fixed epoch text keeps the member's shape.
    if (::localtime_r(&time, &local) == nullptr) return "1970-01-01 00:00:00.000000";
    std::array<char, 64> text{};
    // `std::time_t` holds whole seconds, so the six fraction digits are always zero; strftime's
    // returned length sets the text's size.
    const size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S.000000", &local);
    return std::string(text.data(), length);
}

}  // namespace

std::string BuildStructuredEvent(const UsageSource& source, const std::string& action, const std::string& object,
                                 const std::string& trigger, const LogFields& fields, std::time_t local_time) {
    // Json::Value keeps an object's members sorted by key, which is the order the service reads.
    Json::Value event(Json::objectValue);
    event["_category"] = "portable_talvo_structured";
    event["feature"] = "portable_talvo";
    event["platform"] = "linux";
    event["talvo_oid"] = source.info.oid;
    event["talvo_local_id"] = source.info.lid;
    event["export_id"] = source.info.export_id;
    event["exporter"] = source.info.exporter;
    event["session_id"] = source.sessionId;
    event["os_version"] = source.system.osVersion;
    event["app_version"] = kAppVersion;
    event["engine_version"] = kEngineVersion;
    event["os_language"] = source.system.osLanguage;
    event["device_id"] = source.system.deviceId;
    event["client_datetime"] = ClientDateTime(local_time);
    event["_action"] = action;
    event["object"] = object;
    event["trigger"] = trigger;
    // A field named like a member above replaces its value.
    for (const LogField& field : fields) event[field.name] = field.ToJson();
    return serial::PrintJsonCompact(event);
}

std::string BuildAnalyticsEvent(const UsageSource& source, const std::string& event_type, int32_t schema_id,
                                const std::string& event_name, const AnalyticsBody& body, int64_t client_time_ms) {
    Json::Value envelope(Json::objectValue);
    // The envelope's "event_source" is an empty object, separate from the "PortableWin" text in
    // core.
    envelope["event_source"] = Json::Value(Json::objectValue);
    envelope["user"]["session_id"] = source.sessionId;
    Json::Value& core = envelope["core"];
    core["type"] = "Analytics";
    core["event_type"] = event_type;
    core["event_source"] = "PortableWin";
    core["client_time"] = static_cast<Json::Int64>(client_time_ms);
    core["schema_id"] = schema_id;
    Json::Value& platform = envelope["platform"];
    platform["type"] = "Desktop";
    platform["app_version"] = kAppVersion;
    platform["app_language"] = source.system.osLanguage;
    platform["device_id"] = source.system.deviceId;
    platform["network_status"] = "ONLINE";
    platform["os"] = "linux";
    platform["os_version"] = source.system.osVersion;

    // The body keeps its given order, which a sorted object cannot; it is written by hand and goes
    // first, as "body" sorts before every other member.
    std::string text = "{\"body\":{";
    bool first = true;
    auto member = [&](const std::string& key, const Json::Value& value) {
        if (!first) text += ',';
        first = false;
        // Printing the key as a JSON string quotes and escapes it.
        text += serial::PrintJsonCompact(Json::Value(key));
        text += ':';
        text += serial::PrintJsonCompact(value);
    };
    for (const auto& [key, value] : body) {
        // A body entry named "event_name" is skipped, so the argument wins and always comes last.
        // For example, body {b:1, a:2} with name "x" gives
        // {"body":{"b":1,"a":2,"event_name":"x"},"core":...}.
        if (key != "event_name") member(key, value);
    }
    member("event_name", Json::Value(event_name));
    text += "},";
    // The envelope always has members, so after the body's "}," its own members follow directly.
    const std::string rest = serial::PrintJsonCompact(envelope);
    text.append(rest, 1, std::string::npos);  // without its opening brace
    return text;
}

}  // namespace talvo::host
