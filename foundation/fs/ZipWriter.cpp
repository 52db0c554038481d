/*
 * Collects files and texts, then writes them as one zip archive through libzip. AddFile and
 * AddText only record entries; Write opens the archive with create and truncate, adds every file
 * and then every text at one compression level, and closes it. Any failure discards the open
 * archive and returns false. An archive with no entries is written afterwards as the bare end
 * record.
 */
#include <zip.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/Zip.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

// libzip writes no file for an archive without entries; an empty archive is this record alone.
constexpr uint8_t kEmptyArchive[22] = {'P', 'K', 5, 6};

// Any value not listed falls to level 6, the same as Default; level 0 later selects stored entries
// in AddEntry.
int32_t DeflateLevel(ZipCompression compression) {
    switch (compression) {
        case ZipCompression::Store: return 0;
        case ZipCompression::Fast: return 1;
        case ZipCompression::Best: return 9;
        case ZipCompression::Default:
        default: return 6;
    }
}

// Adds a source under `name` with the level; false (the source released) on failure.
bool AddEntry(zip_t* archive, zip_source_t* source, const std::string& name, int32_t level) {
    // A null source is what zip_source_file or zip_source_buffer gives back when they fail.
    if (source == nullptr) return false;
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // libzip takes ownership of the source only when zip_file_add succeeds, so on failure it is
    // freed here.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // For example, Fast gives level 1 with deflate, while Store gives level 0 and the stored
    // method.
    const int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method,
                                    static_cast<zip_uint32_t>(level)) == 0;
}

}  // namespace

void ZipWriter::AddFile(const Path& source, const Path& name) {
    files_.push_back(FileEntry{source, name});
}

void ZipWriter::AddText(std::string text, const Path& name) {
    texts_.push_back(TextEntry{std::move(text), name});
}

bool ZipWriter::Write(const Path& archive, ZipCompression compression) {
    FileSystem& fs = FileSystem::Get();
    const std::string native = fs.ToNativePath(archive);
    const int32_t level = DeflateLevel(compression);

    int error = 0;
    // libzip writes the whole archive beside its path and renames it into place on close, so an
    // abandoned write leaves nothing behind.
    zip_t* zip = zip_open(native.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        log::Error("Could not initialize zip archive to write: %s", native);
        return false;
    }
    for (const FileEntry& entry : files_) {
        const std::string source = fs.ToNativePath(entry.source);
        if (!fs.Exists(entry.source)) {
            log::Error("source file does not exist: %s", source);
            zip_discard(zip);
            return false;
        }
        if (!AddEntry(zip, zip_source_file(zip, source.c_str(), 0, 0), entry.name.GetString(), level)) {
            log::Error("Archiving file %s failed", source);
            zip_discard(zip);
            return false;
        }
    }
    for (const TextEntry& entry : texts_) {
        // The buffer is not copied, so each text must stay unchanged in texts_ until zip_close has
        // read it.
        zip_source_t* source = zip_source_buffer(zip, entry.text.data(), entry.text.size(), 0);
        if (!AddEntry(zip, source, entry.name.GetString(), level)) {
            log::Error("Archiving text as %s failed", entry.name.GetString());
            zip_discard(zip);
            return false;
        }
    }
    // zip_close does the actual reading and compressing. When it fails the handle stays open, so
    // zip_discard releases it.
    if (zip_close(zip) != 0) {
        log::Error("Could not finalize zip archive: %s", native);
        log::Error("ZipWriter::Write: %s", zip_strerror(zip));
        zip_discard(zip);
        return false;
    }
    // This runs only when nothing was added, and the 22-byte record is written at the archive's
    // path.
    if (files_.empty() && texts_.empty() &&
        fs.WriteFile(archive, kEmptyArchive, static_cast<int32_t>(sizeof kEmptyArchive)) < 0) {
        log::Error("Could not end zip archive: %s", native);
        return false;
    }
    return true;
}

bool CreateZipArchive(const std::vector<Path>& files, const Path& archive) {
    ZipWriter writer;
    // Each entry is named by its file name alone, so two sources with the same file name collide
    // in zip_file_add and Write fails.
    for (const Path& file : files) writer.AddFile(file, Path(Root::Default, file.GetFileName()));
    return writer.Write(archive, ZipCompression::Store);
}

}  // namespace talvo
