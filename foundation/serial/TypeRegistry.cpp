/*
 * Keeps each registered type's name, tag, factory and enum tables. A tag that is already present
 * is accepted as is, while a new tag whose name is taken or reserved is refused. The Registrar's
 * visit check keeps a pass from entering a type twice, or entering one outside the registry's
 * version.
 */
#include "foundation/serial/TypeRegistry.h"

namespace talvo::serial {

// "_x_" and a lone "_" are reserved, because one character is both front and back; "_x" is not.
bool IsReservedName(std::string_view name) {
    return !name.empty() && name.front() == '_' && name.back() == '_';
}

bool TypeRegistry::EnterName(std::string_view name, TypeTag tag) {
    if (names_.find(name) != names_.end() || IsReservedName(name)) {
        return false;
    }
    names_.emplace(std::string(name), tag);
    tags_.insert(tag);
    return true;
}

bool TypeRegistry::AddType(std::string_view name, TypeTag tag, std::unique_ptr<FactoryBase> factory) {
    // An already registered tag counts as success without touching its name or factory, so a type
    // reached along several fields can be added again harmlessly.
    if (HasTag(tag)) {
        return true;
    }
    if (!EnterName(name, tag)) {
        return false;
    }
    if (factory) {
        factories_.emplace(std::string(name), std::move(factory));
    }
    return true;
}

bool TypeRegistry::AddEnum(TypeTag tag, const EnumDescription& description) {
    if (HasTag(tag)) {
        return true;
    }
    if (!EnterName(description.name, tag)) {
        return false;
    }
    // The two tables map value to name and name to value; emplace keeps the first entry when a
    // value or a name repeats.
    EnumTables& tables = enums_[tag];
    for (const auto& [value, name] : description.values) {
        tables.names.emplace(value, name);
        tables.values.emplace(name, value);
    }
    return true;
}

std::unique_ptr<ReferableBase> TypeRegistry::CreateObject(std::string_view name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        return nullptr;
    }
    return it->second->Create();
}

TypeTag TypeRegistry::FindTypeByName(std::string_view name) const {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

const std::string* TypeRegistry::FindEnumName(TypeTag enumTag, int64_t value) const {
    auto tables = enums_.find(enumTag);
    if (tables == enums_.end()) {
        return nullptr;
    }
    auto it = tables->second.names.find(value);
    return it == tables->second.names.end() ? nullptr : &it->second;
}

std::optional<int64_t> TypeRegistry::FindEnumValue(TypeTag enumTag, std::string_view name) const {
    auto tables = enums_.find(enumTag);
    if (tables == enums_.end()) {
        return std::nullopt;
    }
    auto it = tables->second.values.find(name);
    if (it == tables->second.values.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool TypeRegistry::Registrar::BeginVisit(TypeTag tag, int32_t from, int32_t to) {
    // The tag is marked visited only when all three checks pass, so an out-of-range type is not
    // recorded and is checked again each time it is reached.
    if (!ok_ || visited_.count(tag) != 0 || !VersionInRange(registry_.GetVersion(), from, to)) {
        return false;
    }
    visited_.insert(tag);
    return true;
}

}  // namespace talvo::serial
