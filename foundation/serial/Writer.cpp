/*
 * Writes the header, then drains the queue of objects that have been given ids, writing each entry
 * as a new element of the objects array. Objects first seen while another is written join the end
 * of the queue, so the graph is written breadth-first.
 */
#include "foundation/serial/Writer.h"

#include <cmath>

namespace talvo::serial {

namespace {

Json::Value FloatingValue(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return value;
}

}  // namespace

ErrorCode Writer::WriteDocument(const DocumentHeader& header, const ReferableBase& root, Json::Value& output) {
    document_ = Json::Value(Json::objectValue);
    version_ = header.version;
    Json::Value* savedCurrent = current_;
    size_t savedDepth = GetLocationDepth();

    // Taking the root's id queues it, so the root's entry is written first.
    const std::string& rootId = GetObjectId(root);
    document_["doctype"] = header.doctype;
    document_["version"] = header.version;
    document_["root"] = rootId;
    Json::Value& objects = document_["objects"] = Json::Value(Json::arrayValue);

    while (!queue_.empty()) {
        const ReferableBase* object = queue_.front();
        queue_.pop_front();
        // Each entry starts with an empty location stack, so a failure's location begins at that
        // object.
        ClearLocations();
        current_ = &objects.append(Json::Value(Json::objectValue));
        object->Serialize(*this);
        if (HasError()) {
            break;
        }
    }

    current_ = savedCurrent;
    RestoreLocationDepth(savedDepth);
    if (!HasError()) {
        output = document_;
    }
    return GetErrorCode();
}

const std::string& Writer::GetObjectId(const ReferableBase& object) {
    auto it = objectIds_.find(&object);
    if (it != objectIds_.end()) {
        return it->second;
    }
    // Ids count up from idCounter_; on a fresh writer the third new object gets ref_2.
    std::string id = "ref_" + std::to_string(idCounter_++);
    queue_.push_back(&object);
    return objectIds_.emplace(&object, std::move(id)).first->second;
}

void Writer::WriteFloat(float value) {
    *current_ = FloatingValue(static_cast<double>(value));
}

void Writer::WriteDouble(double value) {
    *current_ = FloatingValue(value);
}

}  // namespace talvo::serial
