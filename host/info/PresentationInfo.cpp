#include "host/info/PresentationInfo.h"

#include <filesystem>
#include <memory>

#include <json/value.h>

#include "foundation/base/Strings.h"
#include "foundation/fs/Confinement.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonMember.h"
#include "foundation/serial/JsonText.h"

namespace talvo::host {

namespace {

// The file is a handful of members; anything far larger is not one and is not read into memory.
constexpr int64_t kMaxFileBytes = 1 << 20;

Json::Value ReadJsonFile(const std::string& path) {
    // Opened by the file system, which refuses what is no regular file (a pipe would wait for ever).
    FileSystem& fs = FileSystem::Get();
    if (!fs.Exists(Path(Root::None, path))) {
        return {};  // a bundle without the file: the defaults, quietly
    }
    // A link planted in the bundle does not lead the program to read files elsewhere; crash reports
    // leave the file out by the same rule.
    if (const std::string bundle = std::filesystem::path(path).parent_path().string();
        !LiesInsideFolder(path, bundle.empty() ? std::string(".") : bundle)) {
        log::Warn("PresentationInfo: %s leads out of the bundle; the presentation's defaults are used", path);
        return {};
    }
    std::unique_ptr<File> file = fs.OpenFile(Path(Root::None, path), FileOpenMode::FS_READ);
    if (!file) {
        return {};
    }
    const int64_t size = file->GetSize();
    if (size < 0 || size > kMaxFileBytes) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    int64_t got = 0;
    while (got < size) {
        const int32_t n = file->Read(text.data() + got, static_cast<int32_t>(size - got));
        if (n <= 0) {
            return {};
        }
        got += n;
    }
    Json::Value value;
    std::string error;
    if (!serial::ParseJsonStrict(text, value, error)) {
        return {};
    }
    return value;
}

// Each reader stores the member when it has the expected type and the field's default otherwise.
void ReadString(const Json::Value& root, const char* key, std::string& field) {
    const Json::Value* member = serial::detail::FindMember(root, key);
    if (member != nullptr) {
        field = member->isString() ? member->asString() : "none";
    }
}

void ReadBool(const Json::Value& root, const char* key, bool& field) {
    const Json::Value* member = serial::detail::FindMember(root, key);
    if (member != nullptr) {
        field = member->isBool() && member->asBool();
    }
}

void ReadInt(const Json::Value& root, const char* key, int32_t& field) {
    const Json::Value* member = serial::detail::FindMember(root, key);
    if (member != nullptr) {
        // isInt: an integer that fits 32 bits; 2.5 or 1e12 are not this member's type.
        field = member->isInt() ? member->asInt() : 0;
    }
}

}  // namespace

PresentationInfo::PresentationInfo(std::string path) : path(std::move(path)) { ReadPresentationInfo(); }

void PresentationInfo::ReadPresentationInfo() {
    const Json::Value root = ReadJsonFile(path);
    ReadString(root, "oid", oid);
    ReadString(root, "lid", lid);
    ReadString(root, "exporter", exporter);
    ReadString(root, "export_id", export_id);
    if (const Json::Value* member = serial::detail::FindMember(root, "title"); member != nullptr) {
        title = member->isString() ? string::ToWide(member->asString()) : u"none";
    }
    ReadBool(root, "has_voice_over", has_voice_over);
    ReadBool(root, "has_background_music", has_background_music);
    ReadInt(root, "owner_id", owner_id);
    ReadInt(root, "logo_type", logo_type);
}

bool PresentationInfo::IsEditionExport() const {
    const std::string lower = string::ToLower(exporter);
    return string::Contains(lower, "vandor") || string::Contains(lower, "kesto");
}

std::string PresentationInfo::GetAnalyticsPresentationId() const {
    return oid.empty() || oid == "none" ? lid : oid;
}

std::string PresentationInfo::GetWindowTitle() const {
    // "none" is what a missing title reads as.
    if (title.empty() || title == u"none") return "talvo-viewer";
    return string::ToUtf8(title);
}

}  // namespace talvo::host
