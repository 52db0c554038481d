/*
 * Reads an object-graph document in stages. ReadDocument first takes the version, because field
 * reads check version ranges against it. ReadObjects then creates each entry through the type
 * registry and lets the object deserialize itself from the entry's "fields" node, while reference
 * fields are only recorded in pending_. ResolveReferences links them once every id is known, and
 * TakeObjects hands out the root and the remaining objects. Field reads test the node's kind
 * before converting it and record a failure through Fail instead of throwing, so callers check
 * HasError or the returned code.
 */
#include "foundation/serial/Reader.h"

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/serial/JsonMember.h"

namespace talvo::serial {

namespace {

using detail::FindMember;

// The largest finite float as a double; a larger magnitude would not fit in a float.
constexpr double kFloatLimit = 3.4028234663852886e38;

// A view into the node's own string, with no copy; the view is empty when getString fails, as for
// a non-string node.
std::string_view StringOf(const Json::Value& node) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!node.getString(&begin, &end)) {
        return {};
    }
    return {begin, static_cast<size_t>(end - begin)};
}

}  // namespace

// The temporary reader's error text is discarded with it; only the code comes back.
ErrorCode ReadHeader(const Json::Value& value, DocumentHeader& header) {
    return Reader(value).ReadHeader(header);
}

// For a newly built reader current_ is the top value. The checks run in a fixed order: presence,
// then kind, then extra members.
ErrorCode Reader::ReadHeader(DocumentHeader& header) {
    const Json::Value& node = *current_;
    if (!node.isObject()) {
        return Fail(ErrorCode::InvalidDocument, "");
    }
    const Json::Value* doctype = FindMember(node, "doctype");
    const Json::Value* version = FindMember(node, "version");
    const Json::Value* root = FindMember(node, "root");
    const Json::Value* objects = FindMember(node, "objects");
    if (doctype == nullptr || version == nullptr || root == nullptr || objects == nullptr) {
        return Fail(ErrorCode::MissingHeaderField, "");
    }
    if (!doctype->isString() || !version->isInt() || !root->isString() || !objects->isArray()) {
        return Fail(ErrorCode::InvalidHeader, "");
    }
    // The four required members are known to be present, so five or more members means at least
    // one unknown member.
    if (node.size() >= 5) {
        return Fail(ErrorCode::UnexpectedHeaderField, "");
    }
    header.doctype = doctype->asString();
    header.version = version->asInt();
    return ErrorCode::NoError;
}

// ClearError drops any failure left by an earlier call. registry_ is set only while entries are
// read, so GetRegistry is null otherwise. root and objects are touched only by TakeObjects, which
// runs after both earlier stages succeed.
ErrorCode Reader::ReadDocument(const TypeRegistry& registry, std::unique_ptr<ReferableBase>& root,
                               ObjectList& objects) {
    if (!value_.isObject()) {
        return Fail(ErrorCode::InvalidDocument, "");
    }
    const Json::Value* version = FindMember(value_, "version");
    if (version == nullptr || !version->isInt()) {
        return Fail(ErrorCode::InvalidHeader, "");
    }
    version_ = version->asInt();
    ClearError();

    registry_ = &registry;
    ErrorCode code = ReadObjects();
    registry_ = nullptr;
    if (code == ErrorCode::NoError) {
        code = ResolveReferences();
    }
    if (code == ErrorCode::NoError) {
        code = TakeObjects(root, objects);
    }
    return code;
}

// An empty "objects" array counts as a missing root, because the root must be one of the entries.
ErrorCode Reader::ReadObjects() {
    const Json::Value* root = FindMember(value_, "root");
    if (root == nullptr || !root->isString()) {
        return Fail(ErrorCode::InvalidHeader, "");
    }
    rootId_ = root->asString();
    const Json::Value* entries = FindMember(value_, "objects");
    if (entries == nullptr || !entries->isArray() || entries->empty()) {
        return Fail(ErrorCode::MissingRootObject, "");
    }
    // The Scope restores current_, the field counter and the location depth after each entry. The
    // loop stops at the first failing entry.
    for (const Json::Value& entry : *entries) {
        Scope scope(*this);
        current_ = &entry;
        ReadObjectEntry();
        if (HasError()) {
            break;
        }
    }
    return GetErrorCode();
}

// As in the header check, the three required members come first, so four or more members means an
// extra one.
void Reader::ReadObjectEntry() {
    // An entry that is not an object has none of its members.
    const Json::Value* fields = FindMember(*current_, "fields");
    const Json::Value* type = FindMember(*current_, "type");
    const Json::Value* id = FindMember(*current_, "id");
    if (fields == nullptr || type == nullptr || id == nullptr) {
        Fail(ErrorCode::MissingHeaderField, "");
        return;
    }
    if (!fields->isObject() || !type->isString() || !id->isString()) {
        Fail(ErrorCode::InvalidObjectHeader, "");
        return;
    }
    if (current_->size() >= 4) {
        Fail(ErrorCode::UnexpectedHeaderField, "");
        return;
    }
    std::string_view idText = StringOf(*id);
    std::string_view typeName = StringOf(*type);
    // Id, then type name, become the location that prefixes error messages about this entry's
    // fields.
    PushLocation(idText);
    PushLocation(typeName);
    std::string key(idText);
    // A duplicate id fails before any object is created, so the first entry with that id is kept.
    if (objects_.count(key) != 0) {
        Fail(ErrorCode::DuplicateObjectId, idText);
        return;
    }
    std::unique_ptr<ReferableBase> object = registry_->CreateObject(typeName);
    if (!object) {
        Fail(ErrorCode::UnregisteredType, typeName);
        return;
    }
    // The reference is taken before the unique_ptr moves into the map. The object itself does not
    // move, so `created` stays valid.
    ReferableBase& created = *object;
    objects_.emplace(std::move(key), std::move(object));
    current_ = fields;
    created.Deserialize(*this);
}

// Pending references are handled in the order they were recorded, and the first failure ends the
// pass. A target that exists can still be refused by the resolver, for example for its type under
// version_.
ErrorCode Reader::ResolveReferences() {
    for (PendingReference& pending : pending_) {
        auto it = objects_.find(pending.targetId);
        if (it == objects_.end()) {
            return Fail(ErrorCode::UnresolvableReference, pending.targetId);
        }
        if (!pending.resolver->Resolve(version_, *it->second)) {
            return Fail(ErrorCode::InvalidReferenceType, "referencing " + pending.targetId);
        }
    }
    return ErrorCode::NoError;
}

// The remaining objects come out in unordered_map iteration order, not in document order.
ErrorCode Reader::TakeObjects(std::unique_ptr<ReferableBase>& root, ObjectList& objects) {
    auto it = objects_.find(rootId_);
    if (it == objects_.end()) {
        return Fail(ErrorCode::MissingRootObject, "");
    }
    root = std::move(it->second);
    objects_.erase(it);
    ObjectList rest;
    rest.reserve(objects_.size());
    for (auto& [id, object] : objects_) {
        rest.push_back(std::move(object));
    }
    objects_.clear();
    objects = std::move(rest);
    return ErrorCode::NoError;
}

// A missing member becomes the shared null value, so the next typed read fails its kind check
// instead of dereferencing a null pointer.
void Reader::Enter(const char* key) {
    const Json::Value* member = FindMember(*current_, key);
    current_ = member != nullptr ? member : &Json::Value::nullSingleton();
}

namespace {

// A typed read: `accepts` tells whether the node is of the kind, `get` converts it.
template <class T>
void ReadChecked(Reader& reader, bool (Json::Value::*accepts)() const, T (Json::Value::*get)() const, T& out,
                 const char* message) {
    // On a kind mismatch `out` is not assigned, so it keeps its previous value.
    const Json::Value& node = reader.Current();
    if (!(node.*accepts)()) {
        reader.Fail(ErrorCode::InvalidObjectField, message);
        return;
    }
    out = (node.*get)();
}

}  // namespace

void Reader::ReadBool(bool& out) {
    ReadChecked(*this, &Json::Value::isBool, &Json::Value::asBool, out, "{loc}: expected bool");
}

void Reader::ReadInt(int32_t& out) {
    ReadChecked(*this, &Json::Value::isInt, &Json::Value::asInt, out, "{loc}: expected int");
}

void Reader::ReadInt64(int64_t& out) {
    ReadChecked(*this, &Json::Value::isInt64, &Json::Value::asInt64, out, "{loc}: expected int64");
}

void Reader::ReadUInt(uint32_t& out) {
    ReadChecked(*this, &Json::Value::isUInt, &Json::Value::asUInt, out, "{loc}: expected uint");
}

void Reader::ReadUInt64(uint64_t& out) {
    ReadChecked(*this, &Json::Value::isUInt64, &Json::Value::asUInt64, out, "{loc}: expected uint64");
}

void Reader::ReadString(std::string& out) {
    ReadChecked(*this, &Json::Value::isString, &Json::Value::asString, out, "{loc}: expected string");
}

// JSON numbers cannot hold NaN or infinity, so those are spelled as the exact strings "nan", "inf"
// and "-inf"; any other string fails. For a float, 3e38 passes the limit, while 1e39 exceeds
// kFloatLimit and fails with a range error.
bool Reader::ReadFloating(double& out, double limit) {
    if (current_->isString()) {
        std::string_view text = StringOf(*current_);
        if (text == "nan") {
            out = std::numeric_limits<double>::quiet_NaN();
        } else if (text == "inf") {
            out = std::numeric_limits<double>::infinity();
        } else if (text == "-inf") {
            out = -std::numeric_limits<double>::infinity();
        } else {
            Fail(ErrorCode::InvalidObjectField, "{loc}: expected float");
            return false;
        }
        return true;
    }
    // isDouble() holds for every number node, integral ones included.
    if (!current_->isDouble()) {
        Fail(ErrorCode::InvalidObjectField, "{loc}: expected float");
        return false;
    }
    double value = current_->asDouble();
    if (!std::isfinite(value) || std::fabs(value) > limit) {
        Fail(ErrorCode::InvalidObjectField, "{loc}: range error");
        return false;
    }
    out = value;
    return true;
}

// The result is narrowed only after the range check. On failure `out` stays unchanged.
void Reader::ReadFloat(float& out) {
    double value = 0;
    if (ReadFloating(value, kFloatLimit)) {
        out = static_cast<float>(value);
    }
}

void Reader::ReadDouble(double& out) {
    double value = 0;
    if (ReadFloating(value, std::numeric_limits<double>::max())) {
        out = value;
    }
}

// Checks run in order: object, both members present, string type, then exactly two members. For
// example {"type":"A","value":1,"x":0} passes the first three and fails as UnexpectedObjectField.
bool Reader::CheckVariantHeader() {
    if (!current_->isObject()) {
        Fail(ErrorCode::InvalidObjectField, "{loc}: expected object");
        return false;
    }
    const Json::Value* type = FindMember(*current_, "type");
    if (type == nullptr || FindMember(*current_, "value") == nullptr) {
        Fail(ErrorCode::MissingObjectField, "{loc}");
        return false;
    }
    if (!type->isString()) {
        Fail(ErrorCode::InvalidObjectField, "{loc}: invalid variant type");
        return false;
    }
    if (current_->size() != 2) {
        Fail(ErrorCode::UnexpectedObjectField, "{loc}");
        return false;
    }
    return true;
}

void Reader::AddPendingReference(std::unique_ptr<ReferenceResolver> resolver, std::string targetId) {
    pending_.push_back({std::move(resolver), std::move(targetId)});
}

}  // namespace talvo::serial
