#pragma once
// JSON text in and out for object-graph documents and other JSON the engine receives.
//
// Parsing is strict: the text must be exactly one JSON value by the JSON grammar (RFC 8259)
// with nothing after it but white space, in valid UTF-8, with no comments, no raw NUL byte, no
// key twice in one object and at most 1000 levels of nesting. Any value may stand at the top;
// callers that need an object check for it (the object-graph reader reports ErrorCode::InvalidDocument).

#include <string>
#include <string_view>

#include <json/value.h>

namespace talvo::serial {

// Whether "//" and "/* */" comments may stand between tokens (hand-written settings files).
enum class JsonComments { Refused, Allowed };

// On success replaces `out` and returns true; otherwise leaves `out` as it was, puts a
// description of the fault into `error` and returns false. Never throws.
[[nodiscard]] bool ParseJsonStrict(std::string_view text, Json::Value& out, std::string& error,
                                   JsonComments comments = JsonComments::Refused);

// The value as compact JSON text: no white space between tokens and no trailing newline.
std::string PrintJsonCompact(const Json::Value& value);

}  // namespace talvo::serial
