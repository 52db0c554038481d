#include "foundation/serial/JsonText.h"

#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>
#include <nlohmann/json.hpp>

namespace talvo::serial {

namespace {

constexpr int kMaxDepth = 1000;

// jsoncpp's own grammar is lenient (leading zeros, "+1", "2.", raw control characters in
// strings), so the text is first checked against the exact grammar; jsoncpp then builds the
// value and enforces what the grammar allows but the engine does not (duplicate keys, depth).
class GrammarCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override {
        error = ex.what();
        return false;
    }

    std::string error;
};

Json::CharReaderBuilder MakeStrictBuilder(JsonComments comments) {
    Json::CharReaderBuilder b;
    Json::CharReaderBuilder::strictMode(&b.settings_);
    b["strictRoot"] = false;  // the grammar allows any value at the top
    b["stackLimit"] = kMaxDepth;
    b["allowComments"] = comments == JsonComments::Allowed;
    return b;
}

const Json::CharReaderBuilder& StrictBuilder(JsonComments comments) {
    static const Json::CharReaderBuilder refused = MakeStrictBuilder(JsonComments::Refused);
    static const Json::CharReaderBuilder allowed = MakeStrictBuilder(JsonComments::Allowed);
    return comments == JsonComments::Allowed ? allowed : refused;
}

}  // namespace

bool ParseJsonStrict(std::string_view text, Json::Value& out, std::string& error, JsonComments comments) {
    // The grammar check stops at a NUL byte as at the end of the text; no JSON text holds one.
    if (text.find('\0') != std::string_view::npos) {
        error = "NUL byte in JSON text";
        return false;
    }
    GrammarCheck grammar;
    if (!nlohmann::json::sax_parse(text, &grammar, nlohmann::json::input_format_t::json, true,
                                  comments == JsonComments::Allowed)) {
        error = grammar.error.empty() ? "invalid JSON" : grammar.error;
        return false;
    }
    std::unique_ptr<Json::CharReader> reader(StrictBuilder(comments).newCharReader());
    Json::Value value;
    std::string message;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &value, &message);
    } catch (const std::exception& ex) {
        // jsoncpp reports a nesting deeper than its limit by throwing.
        message = ex.what();
    }
    if (!ok) {
        error = message;
        return false;
    }
    out = std::move(value);
    return true;
}

std::string PrintJsonCompact(const Json::Value& value) {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        return b;
    }();
    return Json::writeString(builder, value);
}

}  // namespace talvo::serial
