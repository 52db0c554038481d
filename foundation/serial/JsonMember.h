#pragma once
// Member lookup that never throws: jsoncpp throws when a member is looked up in a value that is
// not an object, and outside documents can hold anything anywhere.

#include <cstring>

#include <json/value.h>

namespace talvo::serial {

namespace detail {

// The member `key` of `node`, or nullptr when `node` is not an object or has no such member.
inline const Json::Value* FindMember(const Json::Value& node, const char* key) {
    if (!node.isObject()) {
        return nullptr;
    }
    return node.find(key, key + std::strlen(key));
}

}  // namespace detail

// The member `key` of `node`, read as null when it is missing or `node` is not an object, so a
// wrong shape fails the type check that reads it.
inline const Json::Value& JsonMember(const Json::Value& node, const char* key) {
    static const Json::Value kNull;
    const Json::Value* member = detail::FindMember(node, key);
    return member != nullptr ? *member : kNull;
}

}  // namespace talvo::serial
