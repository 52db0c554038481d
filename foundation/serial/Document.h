#pragma once
// A document owns one object graph of a document type (doctype, current schema version and
// root type), reads it from and writes it to object-graph JSON, and is the one place that logs
// a failure.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/serial/ErrorCode.h"
#include "foundation/serial/Reader.h"
#include "foundation/serial/Referable.h"
#include "foundation/serial/ReferableBase.h"
#include "foundation/serial/TypeRegistry.h"

namespace talvo::serial {

class Document {
public:
    explicit Document(const char* doctype) : doctype_(doctype) {}
    virtual ~Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const char* GetDoctype() const { return doctype_; }
    bool HasNoRoot() const { return root_ == nullptr; }
    ReferableBase* GetRootObject() const { return root_; }
    int32_t GetVersion() const { return version_; }
    void SetVersion(int32_t version) { version_ = version; }
    // Every object of the graph, the root among them.
    const ObjectList& GetObjects() const { return objects_; }

    // Forgets the root, destroys every object and sets the version to 0.
    void Clear();

    // Hands an object of the graph to the document, which owns it from then on.
    template <class T>
    T* Adopt(std::unique_ptr<T> object) {
        T* raw = object.get();
        objects_.push_back(std::move(object));
        return raw;
    }

    // Logs a failure at ERROR ("serial::Document(<doctype>): <code name>[: <detail>]") and
    // returns the code; ErrorCode::NoError is returned without a line.
    ErrorCode Report(ErrorCode code) const;
    ErrorCode Report(ErrorCode code, const std::string& detail) const;

protected:
    // What a document type tells about its root type.
    struct RootType {
        TypeTag tag;
        void (*registerTypes)(TypeRegistry::Registrar& registrar);
    };

    // A failed read leaves the document as it was.
    ErrorCode ReadAs(const Json::Value& input, int32_t currentVersion, const RootType& rootType);
    // On failure `output` is left untouched.
    ErrorCode WriteAs(Json::Value& output, const RootType& rootType) const;
    void SetRootObject(ReferableBase* root) { root_ = root; }

private:
    const char* doctype_;
    int32_t version_ = -1;
    ReferableBase* root_ = nullptr;
    ObjectList objects_;
};

// A document whose root is of type Root.
template <class Root>
class TypedDocument : public Document {
public:
    TypedDocument(const char* doctype, int32_t currentVersion)
        : Document(doctype), currentVersion_(currentVersion) {}

    int32_t GetCurrentVersion() const { return currentVersion_; }
    Root* GetRoot() const { return static_cast<Root*>(GetRootObject()); }
    // Adopts `root` and makes it the root.
    Root* SetRoot(std::unique_ptr<Root> root) {
        Root* raw = Adopt(std::move(root));
        SetRootObject(raw);
        return raw;
    }

    // Reads documents of any version up to the current one; the document keeps the version read.
    ErrorCode Read(const Json::Value& input) { return ReadAs(input, currentVersion_, kRootType); }
    ErrorCode Write(Json::Value& output) const { return WriteAs(output, kRootType); }

private:
    static void RegisterRoot(TypeRegistry::Registrar& registrar) {
        registrar.Register<Root>(detail::TypeFrom<Root>(), detail::TypeTo<Root>());
    }
    static constexpr RootType kRootType{TagOf<Root>(), &RegisterRoot};

    int32_t currentVersion_;
};

}  // namespace talvo::serial
