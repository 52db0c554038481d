/*
 * Reads and writes a document's object graph. Each direction builds a TypeRegistry for one schema
 * version from the root type's registration function and hands it to a Reader or Writer. Every
 * failure passes through Report, which logs it with the doctype.
 */
#include "foundation/serial/Document.h"

#include "foundation/log/Log.h"
#include "foundation/serial/Writer.h"

namespace talvo::serial {

void Document::Clear() {
    root_ = nullptr;
    objects_.clear();
    version_ = 0;
}

ErrorCode Document::Report(ErrorCode code) const {
    return Report(code, std::string());
}

ErrorCode Document::Report(ErrorCode code, const std::string& detail) const {
    // NoError passes through without a log line, so any result can be handed to Report.
    if (code == ErrorCode::NoError) {
        return code;
    }
    if (detail.empty()) {
        log::Error("serial::Document(%s): %s", doctype_, ErrorCodeName(code));
    } else {
        log::Error("serial::Document(%s): %s: %s", doctype_, ErrorCodeName(code), detail);
    }
    return code;
}

ErrorCode Document::ReadAs(const Json::Value& input, int32_t currentVersion, const RootType& rootType) {
    Reader reader(input);
    DocumentHeader header;
    if (ErrorCode code = reader.ReadHeader(header); code != ErrorCode::NoError) {
        return Report(code, reader.GetErrorMessage());
    }
    if (header.doctype != doctype_) {
        return Report(ErrorCode::UnexpectedDocType, header.doctype + ": expected " + doctype_);
    }
    // Older versions are accepted and read with the schema of their own version; only newer ones
    // are refused.
    if (header.version > currentVersion) {
        return Report(ErrorCode::UnexpectedDocVersion, std::to_string(header.version));
    }
    // Built for the version read, so types and fields outside that version are unknown to the
    // reader.
    TypeRegistry registry(header.version);
    TypeRegistry::Registrar registrar(registry);
    rootType.registerTypes(registrar);
    if (!registrar.IsOk()) {
        return Report(ErrorCode::InvalidSchema);
    }
    std::unique_ptr<ReferableBase> root;
    ObjectList objects;
    if (ErrorCode code = reader.ReadDocument(registry, root, objects); code != ErrorCode::NoError) {
        return Report(code, reader.GetErrorMessage());
    }
    if (root->GetTypeId() != rootType.tag) {
        return Report(ErrorCode::InvalidRootType);
    }
    // The document is replaced only after every check has passed; the root goes into objects_
    // last.
    Clear();
    version_ = header.version;
    root_ = root.get();
    objects_ = std::move(objects);
    objects_.push_back(std::move(root));
    return ErrorCode::NoError;
}

ErrorCode Document::WriteAs(Json::Value& output, const RootType& rootType) const {
    if (root_ == nullptr) {
        return Report(ErrorCode::MissingRootObject);
    }
    // Written with the document's own version, which may be older than the type's current one.
    TypeRegistry registry(version_);
    TypeRegistry::Registrar registrar(registry);
    rootType.registerTypes(registrar);
    if (!registrar.IsOk()) {
        return Report(ErrorCode::InvalidSchema);
    }
    Writer writer(registry);
    ErrorCode code = writer.WriteDocument(DocumentHeader{doctype_, version_}, *root_, output);
    return Report(code, writer.GetErrorMessage());
}

}  // namespace talvo::serial
