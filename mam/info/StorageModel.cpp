/*
 * Converts asset descriptions and request results to their storage form and to JSON text, and
 * back. Writing fills a typed document stamped with the current schema version and prints it
 * compactly; reading parses strict JSON, requires that exact envelope version, lets the document
 * read its body, then converts back. Local paths are never stored, so descriptions read back start
 * with default-root paths. Statuses outside the enum become ready.
 */
#include "mam/info/StorageModel.h"

#include <json/value.h>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"
#include "foundation/serial/Reader.h"

namespace talvo::mam {

// Pairs each status number with the name the serialiser uses for it.
serial::EnumDescription DescribeSerialEnum(AssetStatus) {
    return {"AssetStatus",
            {{static_cast<int64_t>(AssetStatus::ready), "ready"},
             {static_cast<int64_t>(AssetStatus::processing), "processing"},
             {static_cast<int64_t>(AssetStatus::errorAssetNotFound), "errorAssetNotFound"},
             {static_cast<int64_t>(AssetStatus::errorAssetConversionFailed), "errorAssetConversionFailed"},
             {static_cast<int64_t>(AssetStatus::errorNetworkCommunicationFailure), "errorNetworkCommunicationFailure"}}};
}

namespace {

// Strict JSON whose top-level value is an object or an array.
bool ParseStorageText(const std::string& text, Json::Value& value) {
    std::string error;
    // A bare number or string is refused even when it parses as JSON.
    return serial::ParseJsonStrict(text, value, error) && (value.isObject() || value.isArray());
}

// The schema version of a parsed text; 0 when its envelope is not valid.
int32_t EnvelopeVersion(const Json::Value& value) {
    serial::DocumentHeader header;
    // Set explicitly so a failed ReadHeader yields 0, which never equals the storage version.
    header.version = 0;
    (void)serial::ReadHeader(value, header);  // an invalid envelope leaves the version at 0
    return header.version;
}

std::string ToText(const Json::Value& value) {
    // Compact JSON followed by a newline.
    return serial::PrintJsonCompact(value) + "\n";
}

// Reads a stored document from its text: strict JSON, the storage version this program writes and a
// body the document accepts. `what` names the document's content in the logged failure.
template <typename StoredDocument>
bool ReadStoredDocument(const std::string& text, const char* what, StoredDocument& document) {
    Json::Value value;
    if (!ParseStorageText(text, value)) {
        log::Error("DeserializeFromString: failed to parse %s from JSON", what);
        return false;
    }
    // Checked before the body is read, so a document of any other schema version, or with no valid
    // envelope (0), fails here.
    if (int32_t version = EnvelopeVersion(value); version != kAssetInfoStorageVersion) {
        log::Error("DeserializeFromString: unsupported schema version: %s", version);
        return false;
    }
    if (serial::ErrorCode code = document.Read(value); code != serial::ErrorCode::NoError) {
        log::Error("DeserializeFromString: error deserializing %s: %s", what, serial::ErrorCodeName(code));
        return false;
    }
    return true;
}

}  // namespace

storage::AssetInfoVariant AssetInfoToStorageModel(const AssetInfo& info) {
    storage::AssetInfoVariant variant;
    // Any type other than ZEB returns the variant as default-constructed, with nothing emplaced.
    if (info.type != AssetType::ZEB) {
        log::Error("AssetInfoToStorageModel: Unknown asset type in in-memory model.");
        return variant;
    }
    const auto& zeb = static_cast<const ZEBAssetInfo&>(info);
    storage::ZEBAssetInfo& stored = variant.Emplace<storage::ZEBAssetInfo>();
    stored.width = zeb.width;
    stored.height = zeb.height;
    stored.fileInfoList.reserve(zeb.fileInfoList.size());
    for (const FileInfo& file : zeb.fileInfoList) {
        // Only url and path are kept; localPath has no storage field.
        stored.fileInfoList.push_back(storage::FileInfo{.url = file.url, .path = file.path});
    }
    return variant;
}

std::unique_ptr<AssetInfo> AssetInfoFromStorageModel(const storage::AssetInfoVariant& variant) {
    // A null from Get is treated as an unknown type: logged, and null returned.
    const storage::ZEBAssetInfo* stored = variant.Get<storage::ZEBAssetInfo>();
    if (stored == nullptr) {
        log::Error("AssetInfoFromStorageModel: Unknown asset type in storage model.");
        return nullptr;
    }
    auto zeb = std::make_unique<ZEBAssetInfo>();
    zeb->width = stored->width;
    zeb->height = stored->height;
    zeb->fileInfoList.reserve(stored->fileInfoList.size());
    for (const storage::FileInfo& file : stored->fileInfoList) {
        // The stored form has no local path, so each file starts with a default-root Path until it
        // is resolved.
        zeb->fileInfoList.push_back(FileInfo{.url = file.url, .localPath = Path(Root::Default), .path = file.path});
    }
    return zeb;
}

AssetStatus AssetStatusToStorageModel(AssetStatus status) {
    // Compared as unsigned so negative values also fall outside: 5 or -1 is logged and becomes
    // ready, while 0 to 4 pass unchanged.
    if (static_cast<uint32_t>(status) > static_cast<uint32_t>(AssetStatus::errorNetworkCommunicationFailure)) {
        log::Error("AssetStatusToStorageModel: AssetStatus not handled");
        return AssetStatus::ready;
    }
    return status;
}

AssetStatus AssetStatusFromStorageModel(AssetStatus status) {
    // Same range check on reading, so a stored status outside 0..4 reads back as ready.
    if (static_cast<uint32_t>(status) > static_cast<uint32_t>(AssetStatus::errorNetworkCommunicationFailure)) {
        log::Error("AssetStatusFromStorageModel: AssetStatus not handled");
        return AssetStatus::ready;
    }
    return status;
}

AssetInfoRequestResult RequestResultFromStorageModel(const storage::AssetInfoRequestResult& stored) {
    std::unique_ptr<AssetInfo> info;
    // An absent description stays null; one that fails to convert is also null, but the result
    // keeps its maid, status and progress.
    if (stored.assetInfo) {
        info = AssetInfoFromStorageModel(*stored.assetInfo);
    }
    return AssetInfoRequestResult(stored.maid, AssetStatusFromStorageModel(stored.status), stored.progress,
                                  std::move(info));
}

bool SerializeToString(AssetType type, std::string& name) {
    if (type != AssetType::ZEB) {
        log::Error("SerializeToString: AssetType unknown");
        return false;
    }
    name = storage::ZEBAssetInfo::kSerialName;
    return true;
}

bool SerializeToString(const AssetInfo& info, std::string& out) {
    storage::AssetInfoDocument document;
    document.SetVersion(kAssetInfoStorageVersion);
    // SetRoot returns the new root, whose variant takes the converted description.
    document.SetRoot(std::make_unique<storage::RefAssetInfo>())->assetInfo = AssetInfoToStorageModel(info);
    Json::Value value;
    if (document.Write(value) != serial::ErrorCode::NoError) {
        log::Error("SerializeToString: could not serialize AssetInfo");
        return false;
    }
    out = ToText(value);
    return true;
}

bool SerializeToString(const std::vector<AssetInfoRequestResult>& results, std::string& out) {
    storage::RequestResultsDocument document;
    document.SetVersion(kAssetInfoStorageVersion);
    storage::AssetInfoRequestResultList* list = document.SetRoot(std::make_unique<storage::AssetInfoRequestResultList>());
    list->results.reserve(results.size());
    for (const AssetInfoRequestResult& result : results) {
        storage::AssetInfoRequestResult& stored = list->results.emplace_back();
        stored.maid = result.maid;
        stored.status = AssetStatusToStorageModel(result.status);
        stored.progress = result.progress;
        // A null description leaves the optional empty, so it reads back as null.
        if (result.assetInfo) {
            stored.assetInfo = AssetInfoToStorageModel(*result.assetInfo);
        }
    }
    Json::Value value;
    if (document.Write(value) != serial::ErrorCode::NoError) {
        log::Error("SerializeToString: could not serialize AssetInfoRequestResults");
        return false;
    }
    out = ToText(value);
    return true;
}

bool DeserializeFromString(const std::string& text, std::unique_ptr<AssetInfo>& out) {
    storage::AssetInfoDocument document;
    if (!ReadStoredDocument(text, "AssetInfo", document)) {
        return false;
    }
    // The body passed the document's checks, but a variant without the ZEB alternative still fails
    // here.
    std::unique_ptr<AssetInfo> info = AssetInfoFromStorageModel(document.GetRoot()->assetInfo);
    if (!info) {
        log::Error("DeserializeFromString: error converting AssetInfo");
        return false;
    }
    // Assigned only after every step succeeds, so a failure leaves the caller's pointer as it was.
    out = std::move(info);
    return true;
}

bool DeserializeFromString(const std::string& text, std::vector<AssetInfoRequestResult>& out) {
    storage::RequestResultsDocument document;
    if (!ReadStoredDocument(text, "AssetInfoRequestResults", document)) {
        return false;
    }
    std::vector<AssetInfoRequestResult> results;
    results.reserve(document.GetRoot()->results.size());
    for (const storage::AssetInfoRequestResult& stored : document.GetRoot()->results) {
        // Each result converts on its own; a description that does not convert leaves that entry
        // null without failing the list.
        results.push_back(RequestResultFromStorageModel(stored));
    }
    out = std::move(results);
    return true;
}

}  // namespace talvo::mam
