/*
 * Declares the storable types used by the object-graph tests. Each lists its members to the
 * serializer through a static SerialFields tuple of Field entries, and kSerialName gives the type
 * name written in documents. Trailing numbers on Field and Alternative give versions. Catalog's
 * legacyCount carries 0 and 1, and the read tests reject it in a version 1 document.
 */
#pragma once
// Small storable types for the object-graph tests: a catalog (root) that refers to assets, which
// refer back to it; an enum; a variant with alternatives that exist from version 1 and 2; an
// array of embedded records; fields that exist only before or only from version 1.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/serial/Document.h"
#include "foundation/serial/FieldTypes.h"
#include "foundation/serial/Referable.h"

namespace talvo::serial::testing {

// Unnamed has no entry in the description, and Failed is numbered 7. Names, not numbers, are what
// gets written, and "Ready" with a capital is rejected on read.
enum class Status : int32_t { Ready = 0, Processing = 1, Failed = 7, Unnamed = 99 };
inline EnumDescription DescribeSerialEnum(Status) {
    return {"Status", {{0, "ready"}, {1, "processing"}, {7, "failed"}}};
}

// FileInfo has no kSerialName; it appears only embedded in ImageInfo's files array.
struct FileInfo {
    std::string url;
    std::string path;
    static auto SerialFields() { return std::tuple{Field("url", &FileInfo::url), Field("path", &FileInfo::path)}; }
};

struct ImageInfo {
    static constexpr const char* kSerialName = "ImageInfo";
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FileInfo> files;
    static auto SerialFields() {
        return std::tuple{Field("width", &ImageInfo::width), Field("height", &ImageInfo::height),
                          Field("files", &ImageInfo::files)};
    }
};

// SoundInfo is an alternative only from version 2, so a version 1 catalog reports it as
// unregistered.
struct SoundInfo {
    static constexpr const char* kSerialName = "SoundInfo";
    double seconds = 0;
    static auto SerialFields() { return std::tuple{Field("seconds", &SoundInfo::seconds)}; }
};

using AssetInfo = Variant<Alternative<ImageInfo, 1>, Alternative<SoundInfo, 2>>;

class Catalog;

class Asset : public Referable<Asset> {
public:
    static constexpr const char* kSerialName = "Asset";
    std::string name;
    Status status = Status::Ready;
    float progress = 0;
    AssetInfo info;
    // owner points back at the catalog, which makes the graph cyclic.
    Ref<Catalog> owner;
    // info carries version 1 in its Field.
    static auto SerialFields() {
        return std::tuple{Field("name", &Asset::name), Field("status", &Asset::status),
                          Field("progress", &Asset::progress), Field("info", &Asset::info, 1),
                          Field("owner", &Asset::owner)};
    }
};

class Catalog : public Referable<Catalog> {
public:
    static constexpr const char* kSerialName = "Catalog";
    std::string title;
    Ref<Asset> primary;
    Ref<Asset> secondary;
    std::vector<Ref<Asset>> items;
    int32_t legacyCount = 0;
    std::string note;
    static auto SerialFields() {
        return std::tuple{Field("title", &Catalog::title),          Field("primary", &Catalog::primary),
                          Field("secondary", &Catalog::secondary),  Field("items", &Catalog::items),
                          Field("legacyCount", &Catalog::legacyCount, 0, 1), Field("note", &Catalog::note, 1)};
    }
};

using CatalogDocument = TypedDocument<Catalog>;
// The catalog document is built with this version, and a document at version 2 is rejected.
inline constexpr int32_t kCatalogVersion = 1;

// One object with a field of every plain kind.
class Numbers : public Referable<Numbers> {
public:
    // Used with document version 0 in the typed-read tests.
    static constexpr const char* kSerialName = "Numbers";
    bool b = false;
    int32_t i = 0;
    int64_t l = 0;
    uint32_t u = 0;
    uint64_t ul = 0;
    float f = 0;
    double d = 0;
    std::string s;
    static auto SerialFields() {
        return std::tuple{Field("b", &Numbers::b), Field("i", &Numbers::i),   Field("l", &Numbers::l),
                          Field("u", &Numbers::u), Field("ul", &Numbers::ul), Field("f", &Numbers::f),
                          Field("d", &Numbers::d), Field("s", &Numbers::s)};
    }
};

}  // namespace talvo::serial::testing
