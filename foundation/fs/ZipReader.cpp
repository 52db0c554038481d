#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "foundation/base/Strings.h"
#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/Zip.h"
#include "foundation/fs/ZipLayout.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

// Deflate cannot expand data by more than about 1032:1; a declared size beyond that (plus a
// little for tiny entries) cannot come from the compressed bytes and is refused before anything
// is allocated or written.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kRatioSlack = 1024;
// An entry read into memory is handed on with a 32-bit size.
constexpr uint64_t kMaxInMemorySize = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
// The most that all entries of one archive may expand to together.
constexpr uint64_t kMaxArchiveExpansion = uint64_t{4} << 30;
// MS-DOS attribute bit that marks a folder.
constexpr zip_uint32_t kDosDirectoryAttribute = 0x10;

// The archive library reads the file the file system opened (a regular file, checked), through
// this source: a pipe or a device named like an archive is refused before anything waits on it.
class FileSource {
public:
    FileSource(std::unique_ptr<File> file, int64_t size) : file_(std::move(file)), size_(size) {
        zip_error_init(&error_);
    }
    ~FileSource() { zip_error_fini(&error_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    File& GetFile() { return *file_; }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<FileSource*>(state)->Handle(data, length, command);
    }

private:
    zip_int64_t Fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN: position_ = 0; return 0;
            case ZIP_SOURCE_CLOSE: return 0;
            case ZIP_SOURCE_FREE: return 0;
            case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(position_);
            case ZIP_SOURCE_READ: {
                // Others read the same file between calls: every read says where it starts.
                const uint64_t left = position_ < static_cast<uint64_t>(size_) ? size_ - position_ : 0;
                const auto count = static_cast<int32_t>(std::min<uint64_t>({length, left, 1u << 30}));
                if (count == 0) return 0;
                if (file_->Seek(static_cast<int64_t>(position_), SeekOrigin::Begin) < 0) return Fail(ZIP_ER_SEEK);
                const int32_t n = file_->Read(data, count);
                if (n < 0) return Fail(ZIP_ER_READ);
                position_ += static_cast<uint64_t>(n);
                return n;
            }
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t to = zip_source_seek_compute_offset(position_, static_cast<zip_uint64_t>(size_),
                                                                      data, length, &error_);
                if (to < 0) return -1;
                position_ = static_cast<uint64_t>(to);
                return 0;
            }
            case ZIP_SOURCE_STAT: {
                if (length < sizeof(zip_stat_t)) return Fail(ZIP_ER_INVAL);
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = static_cast<zip_uint64_t>(size_);
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
            default: return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    std::unique_ptr<File> file_;
    int64_t size_;
    uint64_t position_ = 0;
    zip_error_t error_;
};

// One archive opened for one operation; closed when it goes.
class OpenArchive {
public:
    explicit OpenArchive(const Path& archive) {
        FileSystem& fs = FileSystem::Get();
        native_ = fs.ToNativePath(archive);
        std::unique_ptr<File> file = fs.OpenFile(archive, FileOpenMode::FS_READ);
        size_ = file ? file->GetSize() : -1;
        if (size_ < 0) {
            log::Error("Error reading zip file %s", native_);
            return;
        }
        source_ = std::make_unique<FileSource>(std::move(file), size_);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_function_create(&FileSource::Callback, source_.get(), &error);
        if (source != nullptr) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (zip_ == nullptr) zip_source_free(source);
        }
        if (zip_ == nullptr) log::Error("Error reading zip file %s", native_);
        zip_error_fini(&error);
    }
    ~OpenArchive() {
        if (zip_ != nullptr) zip_discard(zip_);  // opened read-only: nothing to write back
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    explicit operator bool() const { return zip_ != nullptr; }
    zip_t* Get() const { return zip_; }
    const std::string& Native() const { return native_; }
    zip_uint64_t Count() const { return static_cast<zip_uint64_t>(zip_get_num_entries(zip_, 0)); }
    int64_t Size() const { return size_; }
    File& GetFile() const { return source_->GetFile(); }

private:
    std::unique_ptr<FileSource> source_;  // outlives the archive that reads through it
    zip_t* zip_ = nullptr;
    std::string native_;
    int64_t size_ = -1;
};

bool IsFolderName(zip_t* zip, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && name.back() == '/') return true;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
           (attributes & kDosDirectoryAttribute) != 0;
}

bool IsSymbolicLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X) return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

ZipEntry MakeEntry(zip_t* zip, zip_uint64_t index, const char* name) {
    return ZipEntry{IsFolderName(zip, index, name), Path(Root::Default, name)};
}

// The name the archive stores for an entry.
std::string SearchedName(const ZipEntry& entry) {
    return entry.isDirectory ? entry.path.GetString() + "/" : entry.path.GetString();
}

// Refuses what must not be read (and, with `extracting`, what must not become a file); logs why.
bool CheckEntry(const OpenArchive& archive, zip_uint64_t index, const zip_stat_t& st, bool extracting,
                bool inMemory) {
    zip_t* zip = archive.Get();
    const ZipEntry entry = MakeEntry(zip, index, st.name);
    const std::string& name = entry.path.GetString();
    if (extracting && !StaysUnderRoot(name)) {
        log::Error("CheckEntry: entry '%s' in %s would leave the destination folder", st.name,
                   archive.Native());
        return false;
    }
    if (extracting && IsSymbolicLink(zip, index)) {
        log::Error("CheckEntry: entry %s in %s is a symbolic link", name, archive.Native());
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
        log::Error("CheckEntry: entry %s in %s is encrypted", name, archive.Native());
        return false;
    }
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
        log::Error("CheckEntry: entry %s in %s uses unsupported compression method %s", name,
                   archive.Native(), st.comp_method);
        return false;
    }
    const bool fitsArchive = archive.Size() >= 0 && st.comp_size <= static_cast<uint64_t>(archive.Size());
    const bool plausible = st.comp_method == ZIP_CM_STORE ? st.size == st.comp_size
                                                          : st.size <= st.comp_size * kMaxDeflateRatio + kRatioSlack;
    if (!fitsArchive || !plausible) {
        log::Error("CheckEntry: entry %s in %s declares %s bytes from %s compressed bytes", name,
                   archive.Native(), st.size, st.comp_size);
        return false;
    }
    if (inMemory && st.size > kMaxInMemorySize) {
        log::Error("CheckEntry: entry %s in %s is too large to read into memory (%s bytes)", name,
                   archive.Native(), st.size);
        return false;
    }
    return true;
}

bool StatEntry(const OpenArchive& archive, zip_uint64_t index, zip_stat_t& st) {
    zip_stat_init(&st);
    return zip_stat_index(archive.Get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_NAME) != 0 &&
           (st.valid & ZIP_STAT_SIZE) != 0 && (st.valid & ZIP_STAT_COMP_SIZE) != 0 &&
           (st.valid & ZIP_STAT_COMP_METHOD) != 0;
}

// Refuses (logged) an archive whose entries share their bytes: one compressed stream named by
// many entries (each within its ratio, however the file is padded) expands many times over.
// Also refuses an archive that would expand beyond kMaxArchiveExpansion in all.
bool CheckArchive(const OpenArchive& archive) {
    if (!archive) return false;
    const auto fileSize = static_cast<uint64_t>(archive.Size());
    std::vector<uint64_t> offsets;
    if (!ReadZipHeaderOffsets(archive.GetFile(), fileSize, archive.Count(), offsets)) {
        log::Error("CheckArchive: the directory of %s cannot be read", archive.Native());
        return false;
    }
    std::vector<ZipEntryExtent> extents;
    extents.reserve(offsets.size());
    uint64_t expanded = 0;
    for (zip_uint64_t i = 0; i < archive.Count(); ++i) {
        zip_stat_t st;
        if (!StatEntry(archive, i, st)) {
            log::Error("Error reading file stat in archive %s", archive.Native());
            return false;
        }
        ZipEntryExtent extent;
        if (!ReadZipEntryExtent(archive.GetFile(), fileSize, offsets[i], st.comp_size, extent)) {
            log::Error("CheckArchive: entry %s of %s lies outside the file", st.name, archive.Native());
            return false;
        }
        extents.push_back(extent);
        expanded += st.size;
        if (expanded > kMaxArchiveExpansion) {
            log::Error("CheckArchive: %s expands to more than %s bytes", archive.Native(),
                       kMaxArchiveExpansion);
            return false;
        }
    }
    if (ZipExtentsOverlap(std::move(extents))) {
        log::Error("CheckArchive: entries of %s overlap", archive.Native());
        return false;
    }
    return true;
}

// The index of the entry: the stored name that matches exactly, else the one entry whose name in
// normal form (names with '\' separators, folders marked by attribute alone) matches exactly,
// else the one that matches ignoring case; several of those are ambiguous. -1 (logged) when it
// is not there or the archive did not open.
zip_int64_t Locate(const OpenArchive& archive, const ZipEntry& entry) {
    if (!archive) return -1;
    zip_t* zip = archive.Get();
    const zip_int64_t found = zip_name_locate(zip, SearchedName(entry).c_str(), 0);
    if (found >= 0) return found;
    const std::string& exact = entry.path.GetString();
    const std::string wanted = string::ToLower(exact);
    zip_int64_t caseBlind = -1;
    int caseBlindCount = 0;
    for (zip_uint64_t i = 0; i < archive.Count(); ++i) {
        const char* name = zip_get_name(zip, i, 0);
        if (name == nullptr) continue;
        const ZipEntry candidate = MakeEntry(zip, i, name);
        if (candidate.isDirectory != entry.isDirectory) continue;
        if (candidate.path.GetString() == exact) return static_cast<zip_int64_t>(i);
        if (string::ToLower(candidate.path.GetString()) == wanted) {
            caseBlind = static_cast<zip_int64_t>(i);
            ++caseBlindCount;
        }
    }
    if (caseBlindCount == 1) return caseBlind;
    if (caseBlindCount > 1) {
        log::Error("File %s matches %s entries of the archive that differ only in case", SearchedName(entry),
                   caseBlindCount);
        return -1;
    }
    log::Error("File %s can not be found in archive", SearchedName(entry));
    return -1;
}

// Hands the entry's data to `sink` piece by piece. Fails when the data is longer or shorter than
// declared, when its checksum does not match, or when the sink refuses a piece.
bool ReadEntryData(const OpenArchive& archive, zip_uint64_t index, zip_uint64_t declared,
                   const std::function<bool(const char*, int32_t)>& sink) {
    zip_file_t* file = zip_fopen_index(archive.Get(), index, 0);
    if (file == nullptr) return false;
    char buffer[65536];
    zip_uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        total += static_cast<zip_uint64_t>(n);
        if (total > declared || !sink(buffer, static_cast<int32_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = zip_fclose(file) == 0 && ok;
    return ok && total == declared;
}

// The entry whole in memory, after CheckEntry.
std::unique_ptr<uint8_t[]> ReadWhole(const OpenArchive& archive, zip_uint64_t index, const zip_stat_t& st) {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[st.size > 0 ? st.size : 1]);
    if (!bytes) return nullptr;
    zip_uint64_t at = 0;
    const bool ok = ReadEntryData(archive, index, st.size, [&](const char* data, int32_t n) {
        std::memcpy(bytes.get() + at, data, static_cast<size_t>(n));
        at += static_cast<zip_uint64_t>(n);
        return true;
    });
    return ok ? std::move(bytes) : nullptr;
}

bool ExtractIndex(const OpenArchive& archive, zip_uint64_t index, const Path& destination, bool viaMemory) {
    zip_stat_t st;
    if (!StatEntry(archive, index, st)) {
        log::Error("Error reading file stat in archive %s", archive.Native());
        return false;
    }
    const ZipEntry entry = MakeEntry(archive.Get(), index, st.name);
    if (!CheckEntry(archive, index, st, true, viaMemory)) return false;

    FileSystem& fs = FileSystem::Get();
    const Path parent = destination.GetParent();
    if (!fs.CreateDirectories(parent)) {
        log::Error("Error creating folder: %s", parent);
        return false;
    }
    if (entry.isDirectory) return true;  // created only as the parent of the files inside it

    bool ok = false;
    if (viaMemory) {
        std::unique_ptr<uint8_t[]> bytes = ReadWhole(archive, index, st);
        const auto size = static_cast<int32_t>(st.size);
        ok = bytes && fs.WriteFile(destination, bytes.get(), size) == size;
    } else {
        AtomicFileWriter writer(fs, destination);
        ok = writer.Open() &&
             ReadEntryData(archive, index, st.size, [&](const char* data, int32_t n) { return writer.Write(data, n); }) &&
             writer.Commit();
    }
    if (!ok) log::Error("Error extracting file %s to %s", SearchedName(entry), fs.ToNativePath(destination));
    return ok;
}

// Every entry of an open archive, or false (logged) when one cannot be read.
bool ListOpen(const OpenArchive& archive, std::vector<ZipEntry>& entries) {
    std::vector<ZipEntry> listed;
    for (zip_uint64_t i = 0; i < archive.Count(); ++i) {
        zip_stat_t st;
        if (!StatEntry(archive, i, st)) {
            log::Error("Error reading file stat in archive %s", archive.Native());
            return false;
        }
        listed.push_back(MakeEntry(archive.Get(), i, st.name));
    }
    entries = std::move(listed);
    return true;
}

}  // namespace

bool ZipReader::ListEntries(std::vector<ZipEntry>& entries) const {
    OpenArchive archive(archive_);
    return archive && ListOpen(archive, entries);
}

bool ZipReader::ExtractEntry(const ZipEntry& entry, const Path& destination, bool viaMemory) const {
    OpenArchive archive(archive_);
    const zip_int64_t index = Locate(archive, entry);
    if (index < 0 || !CheckArchive(archive)) return false;
    return ExtractIndex(archive, static_cast<zip_uint64_t>(index), destination, viaMemory);
}

bool ZipReader::ExtractFolder(const ZipEntry& folder, const Path& destination, bool viaMemory) const {
    OpenArchive archive(archive_);
    std::vector<ZipEntry> entries;
    if (!archive || !ListOpen(archive, entries) || !CheckArchive(archive)) return false;
    const std::string prefix = folder.path.GetString() + "/";
    bool matched = false;
    bool ok = true;
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        if (!string::StartsWith(entries[i].path.GetString(), prefix)) continue;
        matched = true;
        Path target = destination;
        target.Append(entries[i].path.GetString());
        ok = ExtractIndex(archive, i, target, viaMemory) && ok;  // a failure does not stop the others
    }
    return matched && ok;
}

bool ZipReader::ExtractAll(const Path& destination, bool viaMemory) const {
    OpenArchive archive(archive_);
    std::vector<ZipEntry> entries;
    if (!archive || !ListOpen(archive, entries) || !CheckArchive(archive)) return false;
    // Every entry is checked before the first is written, so a hostile archive writes nothing.
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        if (!StatEntry(archive, i, st) || !CheckEntry(archive, i, st, true, viaMemory)) return false;
    }
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        Path target = destination;
        target.Append(entries[i].path.GetString());
        if (!ExtractIndex(archive, i, target, viaMemory)) return false;
    }
    return true;
}

std::unique_ptr<uint8_t[]> ZipReader::ReadEntry(const ZipEntry& entry, uint32_t& size) const {
    if (entry.isDirectory) return nullptr;
    OpenArchive archive(archive_);
    const zip_int64_t index = Locate(archive, entry);
    if (index < 0 || !CheckArchive(archive)) return nullptr;
    zip_stat_t st;
    if (!StatEntry(archive, static_cast<zip_uint64_t>(index), st)) {
        log::Error("Could not read stat for file %s", entry.path.GetString());
        return nullptr;
    }
    if (!CheckEntry(archive, static_cast<zip_uint64_t>(index), st, false, true)) return nullptr;
    size = static_cast<uint32_t>(st.size);
    std::unique_ptr<uint8_t[]> bytes = ReadWhole(archive, static_cast<zip_uint64_t>(index), st);
    if (!bytes) log::Error("Error extracting file %s to data buffer", entry.path.GetString());
    return bytes;
}

std::string ZipReader::ReadEntryAsString(const ZipEntry& entry) const {
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadEntry(entry, size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

bool ExtractZipArchive(const Path& archive, const Path& folder, bool viaMemory) {
    return ZipReader(archive).ExtractAll(folder, viaMemory);
}

}  // namespace talvo
