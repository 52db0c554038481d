#pragma once
// Writes an object graph as one object-graph JSON document. Each object gets an id on first
// sight and is queued, so an object that several others refer to is written once, and cycles
// end at an id already given.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include <json/value.h>

#include "foundation/serial/ErrorCode.h"
#include "foundation/serial/ReferableBase.h"
#include "foundation/serial/TraversalState.h"
#include "foundation/serial/TypeRegistry.h"

namespace talvo::serial {

struct DocumentHeader {
    std::string doctype;
    int32_t version = 0;
};

class Writer : public detail::TraversalState {
public:
    // The registry is not owned and must outlive the writer.
    explicit Writer(const TypeRegistry& registry) : registry_(registry) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // On ErrorCode::NoError assigns the whole document to `output`; on failure leaves it untouched.
    ErrorCode WriteDocument(const DocumentHeader& header, const ReferableBase& root, Json::Value& output);

    // Field level, used by the storable types.

    // The object's id; on first sight a new id is formed and the object queued for writing.
    const std::string& GetObjectId(const ReferableBase& object);

    // Saves the current node and the location depth, and restores both when it ends.
    class Scope {
    public:
        explicit Scope(Writer& writer)
            : writer_(writer), current_(writer.current_), depth_(writer.GetLocationDepth()) {}
        ~Scope() {
            writer_.current_ = current_;
            writer_.RestoreLocationDepth(depth_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Writer& writer_;
        Json::Value* current_;
        size_t depth_;
    };

    Json::Value& Current() { return *current_; }
    // Makes the member `key` of the current node current, creating it empty.
    void Enter(const char* key) { current_ = &(*current_)[key]; }
    // Appends an empty element to the current node (an array) and makes it current.
    void AppendElement() { current_ = &current_->append(Json::Value()); }
    // NaN and the infinities are stored as the strings "nan", "inf" and "-inf".
    void WriteFloat(float value);
    void WriteDouble(double value);

    bool IsVersionInRange(int32_t from, int32_t to) const { return VersionInRange(version_, from, to); }
    int32_t GetVersion() const { return version_; }
    const TypeRegistry& GetRegistry() const { return registry_; }

private:
    const TypeRegistry& registry_;
    int32_t idCounter_ = 0;
    int32_t version_ = 0;
    // Node-based, so the id strings stay where they are while they stand on the location stack.
    std::unordered_map<const ReferableBase*, std::string> objectIds_;
    std::deque<const ReferableBase*> queue_;
    Json::Value document_;
    Json::Value* current_ = &document_;
};

}  // namespace talvo::serial
