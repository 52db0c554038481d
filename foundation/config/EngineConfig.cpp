/*
 * Loads, queries and edits the JSON settings object held in root_. Text goes through ParseJson,
 * which cuts it at the first zero byte and parses it strictly with comments allowed; LoadString
 * keeps the result only when it is an object. Each typed getter starts from Find, which treats a
 * null store or a null member as absent, then checks the JSON type itself and gives an empty
 * optional on any mismatch. Setters and Merge write through Member, which creates the named
 * top-level member when it is missing.
 */
#include "foundation/config/EngineConfig.h"

#include <cstring>
#include <memory>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"

namespace talvo {
namespace {

// Parses text up to its first zero byte by the strict reading (depth limit, errors returned,
// never thrown); comments are allowed in settings.
bool ParseJson(std::string_view text, Json::Value& out) {
    // Without a zero byte, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::string error;
    if (!serial::ParseJsonStrict(text, out, error, serial::JsonComments::Allowed)) {
        log::Warn("EngineConfig: the settings text is not JSON: %s", error);
        return false;
    }
    return true;
}

// Shared by GetInt and GetIntMap, so a map member passes exactly when GetInt would accept it.
std::optional<int32_t> ToInt(const Json::Value& v) {
    // isInt() also accepts a real with no fractional part inside the range.
    if (v.isInt()) return v.asInt();
    return std::nullopt;
}

std::optional<std::string> ToString(const Json::Value& v) {
    if (v.isString()) return v.asString();
    return std::nullopt;
}

// An object whose every member converts; one that does not gives nothing.
template <class Map, class Convert>
std::optional<Map> ToMap(const Json::Value* v, Convert convert) {
    // A missing key, a null member or a non-object gives nothing, not an empty map.
    if (v == nullptr || !v->isObject()) return std::nullopt;
    Map map;
    for (auto it = v->begin(); it != v->end(); ++it) {
        auto value = convert(*it);
        // One failing member discards the whole map: {"a": 1, "b": "x"} under ToInt gives nullopt,
        // not {a: 1}.
        if (!value) return std::nullopt;
        map.emplace(it.name(), std::move(*value));
    }
    return map;
}

template <class T>
bool AssignIfPresent(std::optional<T> value, T& out) {
    // Leaves out untouched when value is empty, so the caller keeps its default; the return says
    // whether it was written.
    if (value) out = std::move(*value);
    return value.has_value();
}

template <class Vec>
std::optional<Vec> ToPair(const Json::Value* v) {
    // Exactly two numeric elements are needed: [1, 2, 3] or [1, "2"] gives nothing.
    if (v == nullptr || !v->isArray() || v->size() != 2 || !(*v)[0].isNumeric() || !(*v)[1].isNumeric()) {
        return std::nullopt;
    }
    using T = typename Vec::value_type;
    // Both elements are read as double and cast to the vector's element type, so GetVec2 narrows
    // them to float.
    return Vec(static_cast<T>((*v)[0].asDouble()), static_cast<T>((*v)[1].asDouble()));
}

}  // namespace

EngineConfig& EngineConfig::Get() {
    // Built on the first call; its root_ starts as a null Json::Value.
    static EngineConfig config;
    return config;
}

bool EngineConfig::LoadFile(const Path& path) {
    FileSystem& fs = FileSystem::Get();
    // Checked apart from the read so the two failures log different messages.
    if (!fs.Exists(path)) {
        log::Error("Config file doesn't exist (%s)", fs.ToNativePath(path));
        return false;
    }
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fs.ReadFile(path, size);
    if (!bytes) {
        log::Error("Can't read config file contents (%s)", fs.ToNativePath(path));
        return false;
    }
    // The bytes are viewed in place as text for size bytes; the buffer outlives LoadString, which
    // keeps only the parsed value.
    return LoadString(std::string_view(reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size)));
}

bool EngineConfig::LoadString(std::string_view text) {
    Json::Value parsed;
    // Lookups and merges need an object at the top level.
    if (!ParseJson(text, parsed) || !parsed.isObject()) {
        log::Error("Config file parsing failed");
        return false;
    }
    // Assigned only after success, so a failed load leaves the previous store intact.
    root_ = std::move(parsed);
    return true;
}

bool EngineConfig::Merge(const Json::Value& overrides) {
    if (!overrides.isObject()) return false;
    // Each member is replaced whole: a nested object in overrides replaces the stored one, and
    // members absent from overrides stay as they were.
    for (const std::string& name : overrides.getMemberNames()) Member(name) = overrides[name];
    return true;
}

void EngineConfig::Clear() {
    // A default Json::Value is null, so Find then returns nullptr for every key.
    root_ = Json::Value();
}

const Json::Value* EngineConfig::Find(std::string_view key) const {
    if (!root_.isObject()) return nullptr;
    // find takes a pointer range, so the key needs no terminating zero and no string copy.
    const Json::Value* v = root_.find(key.data(), key.data() + key.size());
    // A member set to JSON null counts as missing, like an absent one.
    return v != nullptr && !v->isNull() ? v : nullptr;
}

Json::Value& EngineConfig::Member(std::string_view key) {
    // operator[] inserts a null member when key is missing, and turns a null root into an object
    // first.
    return root_[std::string(key)];
}

std::optional<bool> EngineConfig::GetBool(std::string_view key) const {
    const Json::Value* v = Find(key);
    // Only a JSON boolean counts; 0, 1 or "true" give nothing.
    if (v == nullptr || !v->isBool()) return std::nullopt;
    return v->asBool();
}

std::optional<int32_t> EngineConfig::GetInt(std::string_view key) const {
    const Json::Value* v = Find(key);
    return v != nullptr ? ToInt(*v) : std::nullopt;
}

std::optional<float> EngineConfig::GetFloat(std::string_view key) const {
    // Goes through GetDouble, so any numeric value, integer or real, is accepted and then narrowed
    // to float.
    std::optional<double> d = GetDouble(key);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

std::optional<double> EngineConfig::GetDouble(std::string_view key) const {
    const Json::Value* v = Find(key);
    if (v == nullptr || !v->isNumeric()) return std::nullopt;
    return v->asDouble();
}

std::optional<glm::vec2> EngineConfig::GetVec2(std::string_view key) const {
    return ToPair<glm::vec2>(Find(key));
}

std::optional<glm::dvec2> EngineConfig::GetVec2d(std::string_view key) const {
    return ToPair<glm::dvec2>(Find(key));
}

std::optional<std::string> EngineConfig::GetString(std::string_view key) const {
    const Json::Value* v = Find(key);
    return v != nullptr ? ToString(*v) : std::nullopt;
}

bool EngineConfig::GetString(std::string_view key, std::string& out) const {
    return AssignIfPresent(GetString(key), out);
}

std::optional<EngineConfig::IntMap> EngineConfig::GetIntMap(std::string_view key) const {
    return ToMap<IntMap>(Find(key), ToInt);
}

bool EngineConfig::GetIntMap(std::string_view key, IntMap& out) const {
    return AssignIfPresent(GetIntMap(key), out);
}

std::optional<EngineConfig::StringMap> EngineConfig::GetStringMap(std::string_view key) const {
    return ToMap<StringMap>(Find(key), ToString);
}

void EngineConfig::SetBool(std::string_view key, bool value) { Member(key) = value; }
void EngineConfig::SetInt(std::string_view key, int32_t value) { Member(key) = value; }
// Stored as double, so a later GetFloat reads back the same float.
void EngineConfig::SetFloat(std::string_view key, float value) { Member(key) = static_cast<double>(value); }
void EngineConfig::SetDouble(std::string_view key, double value) { Member(key) = value; }
void EngineConfig::SetString(std::string_view key, const std::string& value) { Member(key) = value; }
// A null pointer is stored as an empty string.
void EngineConfig::SetString(std::string_view key, const char* value) { Member(key) = value != nullptr ? value : ""; }

void EngineConfig::SetVec2(std::string_view key, const glm::vec2& value) {
    // Widened to double and stored as the same two-element array SetVec2d writes.
    SetVec2d(key, glm::dvec2(value));
}

void EngineConfig::SetVec2d(std::string_view key, const glm::dvec2& value) {
    // A two-element array, the form ToPair reads back.
    Json::Value pair(Json::arrayValue);
    pair.append(value.x);
    pair.append(value.y);
    Member(key) = std::move(pair);
}

Json::Value EngineConfig::ParseConfigData(std::string_view text) {
    // Empty text means no overrides; an empty object lets Merge succeed with nothing to copy.
    if (text.empty()) return Json::Value(Json::objectValue);
    Json::Value parsed;
    if (!ParseJson(text, parsed)) {
        log::Warn("Couldn't parse config_data string '%s'", text);
        return Json::Value(Json::objectValue);
    }
    // A parsed non-object is returned as it is; Merge then refuses it and returns false.
    return parsed;
}

}  // namespace talvo
