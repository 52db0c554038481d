#pragma once
// Zip archives: ZipWriter collects files and texts and writes them as one archive; ZipReader
// lists, reads and extracts the entries of an existing one. Archives and entries are named by
// Paths, turned into operating-system paths by the file system.
//
// Extraction treats every archive as hostile: an entry whose name would leave the destination
// folder ("..", an absolute or drive path), a symbolic-link entry, an encrypted entry or one
// packed with anything but store or deflate, and an entry whose declared size cannot come from
// its compressed bytes are refused with a logged error. Data that does not match its declared
// size or checksum fails the entry, and files appear whole or not at all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/path/Path.h"

namespace talvo {

enum class ZipCompression : int32_t {
    Default = 0,  // deflate level 6
    Store = 1,    // no compression
    Fast = 2,     // deflate level 1
    Best = 3,     // deflate level 9
};

struct ZipEntry {
    bool isDirectory = false;
    // Root DEFAULT; the entry's name in normal form (a folder's trailing '/' dropped).
    Path path;
};

class ZipWriter {
public:
    // Nothing is read before Write.
    void AddFile(const Path& source, const Path& name);
    void AddText(std::string text, const Path& name);
    // Writes every file entry, then every text entry, in the order added. On failure no archive
    // is left at the path by this call. The entries stay for another Write.
    [[nodiscard]] bool Write(const Path& archive, ZipCompression compression);

private:
    struct FileEntry {
        Path source;
        Path name;
    };
    struct TextEntry {
        std::string text;
        Path name;
    };
    std::vector<FileEntry> files_;
    std::vector<TextEntry> texts_;
};

// Opens the archive anew for every operation; names are looked up without regard to case.
class ZipReader {
public:
    explicit ZipReader(const Path& archive) : archive_(archive) {}

    // On success `entries` holds the archive's entries in archive order.
    bool ListEntries(std::vector<ZipEntry>& entries) const;
    // A folder entry only creates the destination's parent folder. `viaMemory` reads the entry
    // whole and writes it through FileSystem::WriteFile; otherwise it streams to the file.
    [[nodiscard]] bool ExtractEntry(const ZipEntry& entry, const Path& destination, bool viaMemory) const;
    // Every entry below the folder entry, to destination + its full name. True when at least one
    // matched and all of them were extracted.
    [[nodiscard]] bool ExtractFolder(const ZipEntry& folder, const Path& destination, bool viaMemory) const;
    // Every entry to destination + its name. Nothing is written when any entry is refused; the
    // first failing extraction stops.
    [[nodiscard]] bool ExtractAll(const Path& destination, bool viaMemory) const;
    // The entry's bytes (exactly its size, no terminator); null for a folder or on failure.
    std::unique_ptr<uint8_t[]> ReadEntry(const ZipEntry& entry, uint32_t& size) const;
    // Empty when the entry cannot be read.
    std::string ReadEntryAsString(const ZipEntry& entry) const;

private:
    Path archive_;
};

// A stored archive of the files, each entry named by its source's file name alone.
[[nodiscard]] bool CreateZipArchive(const std::vector<Path>& files, const Path& archive);
// ZipReader::ExtractAll; the folder itself is not created here.
[[nodiscard]] bool ExtractZipArchive(const Path& archive, const Path& folder, bool viaMemory);

}  // namespace talvo
