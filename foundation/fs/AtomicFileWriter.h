#pragma once
// Writes a whole file under a temporary name in the destination's folder and renames it into
// place only once every byte is on disk, so a failed write never leaves a truncated file where
// the old one was. Dropping the writer before Commit removes the temporary file.

#include <cstdint>
#include <memory>

#include "foundation/fs/File.h"
#include "foundation/path/Path.h"

namespace talvo {

class FileSystem;

// How Commit makes the new file durable.
enum class AtomicWriteDurability : uint8_t {
    // Each file synced before its rename and its folder after: a power loss finds the old file or
    // the whole new one.
    SyncEach,
    // Renamed only, for many files written in a row that may be lost (a cache): the caller removes
    // the stale temporaries of the folder once before (RemoveStaleTemporaries). A power loss may
    // leave a cut-short file under the final name, so readers must check that such a file is whole.
    Deferred,
};

class AtomicFileWriter {
public:
    AtomicFileWriter(FileSystem& fs, const Path& destination,
                     AtomicWriteDurability durability = AtomicWriteDurability::SyncEach);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates missing parent folders and the temporary file.
    [[nodiscard]] bool Open();
    // False when not every byte was taken.
    [[nodiscard]] bool Write(const void* data, int32_t count);
    // Closes the temporary file, checks its size and renames it over the destination.
    [[nodiscard]] bool Commit();

    // For Deferred writes into `folder`: removes what interrupted writes left there.
    static void RemoveStaleTemporaries(FileSystem& fs, const Path& folder);

private:
    void Discard();

    FileSystem& fs_;
    Path destination_;
    AtomicWriteDurability durability_;
    Path temp_;
    std::unique_ptr<File> file_;
    int64_t written_ = 0;
    bool failed_ = false;
    bool pending_ = false;  // a temporary file exists that Commit has not moved
};

}  // namespace talvo
