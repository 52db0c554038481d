#pragma once
// Member access for answers from outside: a missing member, or any member of a value that is not
// an object, reads as null, so a wrong shape fails the type check that reads it.

#include <json/value.h>

#include "foundation/serial/JsonMember.h"

namespace talvo::viewer {

inline const Json::Value& JsonMember(const Json::Value& node, const char* key) {
    static const Json::Value kNull;
    const Json::Value* member = serial::detail::FindMember(node, key);
    return member != nullptr ? *member : kNull;
}

}  // namespace talvo::viewer
