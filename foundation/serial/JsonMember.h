#pragma once
// Member lookup that never throws: jsoncpp throws when a member is looked up in a value that is
// not an object, and outside documents can hold anything anywhere.

#include <cstring>

#include <json/value.h>

namespace talvo::serial::detail {

// The member `key` of `node`, or nullptr when `node` is not an object or has no such member.
inline const Json::Value* FindMember(const Json::Value& node, const char* key) {
    if (!node.isObject()) {
        return nullptr;
    }
    return node.find(key, key + std::strlen(key));
}

}  // namespace talvo::serial::detail
