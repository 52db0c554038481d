#pragma once
// Reads an object-graph JSON document into objects of registered types, in three passes:
// create and read every entry, resolve the references between them, hand the objects out.
// Every read of the JSON checks the node's kind first, so a malformed document ends in an
// error code, never in an exception.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "foundation/serial/ErrorCode.h"
#include "foundation/serial/ReferableBase.h"
#include "foundation/serial/TraversalState.h"
#include "foundation/serial/TypeRegistry.h"
#include "foundation/serial/Writer.h"

namespace talvo::serial {

// Completes one reference field once every entry is read.
class ReferenceResolver {
public:
    virtual ~ReferenceResolver() = default;
    // True when `target` is acceptable for the field; the link is then stored.
    virtual bool Resolve(int32_t version, ReferableBase& target) = 0;
};

struct PendingReference {
    std::unique_ptr<ReferenceResolver> resolver;
    std::string targetId;
};

using ObjectList = std::vector<std::unique_ptr<ReferableBase>>;

// Reads only the header of `value`, so a caller can look at the version before reading.
ErrorCode ReadHeader(const Json::Value& value, DocumentHeader& header);

class Reader : public detail::TraversalState {
public:
    // The value is not owned and must outlive the reader.
    explicit Reader(const Json::Value& value) : current_(&value), value_(value) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ErrorCode ReadHeader(DocumentHeader& header);
    // On success the root object replaces `root` and every other object read replaces the
    // contents of `objects`; on failure both are left as they were.
    ErrorCode ReadDocument(const TypeRegistry& registry, std::unique_ptr<ReferableBase>& root, ObjectList& objects);

    // Field level, used by the storable types.

    // Saves the current node, the field counter and the location depth; restores them when it ends.
    class Scope {
    public:
        explicit Scope(Reader& reader)
            : reader_(reader),
              current_(reader.current_),
              fieldCount_(reader.fieldCount_),
              depth_(reader.GetLocationDepth()) {}
        ~Scope() {
            reader_.current_ = current_;
            reader_.fieldCount_ = fieldCount_;
            reader_.RestoreLocationDepth(depth_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reader& reader_;
        const Json::Value* current_;
        int32_t fieldCount_;
        size_t depth_;
    };

    const Json::Value& Current() const { return *current_; }
    void SetCurrent(const Json::Value& node) { current_ = &node; }
    // Makes the member `key` of the current node current (a null node when there is none).
    void Enter(const char* key);

    bool IsVersionInRange(int32_t from, int32_t to) const { return VersionInRange(version_, from, to); }
    int32_t GetVersion() const { return version_; }
    // Empty outside ReadDocument.
    const TypeRegistry* GetRegistry() const { return registry_; }

    void ResetFieldCount() { fieldCount_ = 0; }
    void CountField() { ++fieldCount_; }
    int32_t GetFieldCount() const { return fieldCount_; }

    // Typed reads of the current node; on a mismatch they record the failure and leave
    // `out` unchanged.
    void ReadBool(bool& out);
    void ReadInt(int32_t& out);
    void ReadInt64(int64_t& out);
    void ReadUInt(uint32_t& out);
    void ReadUInt64(uint64_t& out);
    void ReadFloat(float& out);
    void ReadDouble(double& out);
    void ReadString(std::string& out);
    // True when the current node is an object with exactly a string "type" and a "value".
    bool CheckVariantHeader();
    // Records a reference to the entry `targetId`, completed after every entry is read.
    void AddPendingReference(std::unique_ptr<ReferenceResolver> resolver, std::string targetId);

private:
    ErrorCode ReadObjects();
    void ReadObjectEntry();
    ErrorCode ResolveReferences();
    ErrorCode TakeObjects(std::unique_ptr<ReferableBase>& root, ObjectList& objects);
    // Reads a number node into a floating value; `limit` is the largest magnitude accepted.
    [[nodiscard]] bool ReadFloating(double& out, double limit);

    const Json::Value* current_;
    const Json::Value& value_;
    const TypeRegistry* registry_ = nullptr;
    int32_t fieldCount_ = 0;
    int32_t version_ = 0;
    std::string rootId_;
    std::unordered_map<std::string, std::unique_ptr<ReferableBase>> objects_;
    std::vector<PendingReference> pending_;
};

}  // namespace talvo::serial
