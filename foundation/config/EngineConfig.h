#pragma once
// The engine's settings: one process-wide JSON object whose member names are dotted keys
// ("core.renderer.swapinterval" is one member with exactly that name, not a nested path).
// Readers ask for one key with a typed getter and keep their own default when the answer is
// empty, so a missing or mistyped setting never fails anything. Written during engine start-up
// on the main thread only; the store takes no lock.

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "foundation/path/Path.h"

namespace talvo {

class EngineConfig {
public:
    using IntMap = std::unordered_map<std::string, int32_t>;
    using StringMap = std::unordered_map<std::string, std::string>;

    // The process-wide store; null (every getter empty) until something is loaded.
    static EngineConfig& Get();

    // Replace the whole store with the JSON object in the file / text (comments allowed). On
    // failure the store keeps what it held.
    [[nodiscard]] bool LoadFile(const Path& path);
    [[nodiscard]] bool LoadString(std::string_view text);
    // Copies every member of `overrides` over the store's member of the same name (whole values,
    // nested objects are not merged). False when `overrides` is not an object.
    bool Merge(const Json::Value& overrides);
    // Back to the null store.
    void Clear();
    const Json::Value& GetRoot() const { return root_; }

    std::optional<bool> GetBool(std::string_view key) const;
    // A JSON integer, or a real without fractional part, inside the signed 32-bit range.
    std::optional<int32_t> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::optional<double> GetDouble(std::string_view key) const;
    // An array of exactly two numbers.
    std::optional<glm::vec2> GetVec2(std::string_view key) const;
    std::optional<glm::dvec2> GetVec2d(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    bool GetString(std::string_view key, std::string& out) const;
    // An object whose every member passes the integer (string) test; one failing member gives nothing.
    std::optional<IntMap> GetIntMap(std::string_view key) const;
    bool GetIntMap(std::string_view key, IntMap& out) const;
    std::optional<StringMap> GetStringMap(std::string_view key) const;

    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, const std::string& value);
    void SetString(std::string_view key, const char* value);
    void SetVec2(std::string_view key, const glm::vec2& value);
    void SetVec2d(std::string_view key, const glm::dvec2& value);

    // The override text handed to engine start-up as a JSON value: an empty object for empty or
    // unparsable text (the latter with a warning).
    static Json::Value ParseConfigData(std::string_view text);

private:
    // The member named `key`; nullptr when the store is null or the member is missing or null.
    const Json::Value* Find(std::string_view key) const;
    Json::Value& Member(std::string_view key);

    Json::Value root_;
};

}  // namespace talvo
