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

class AtomicFileWriter {
public:
    AtomicFileWriter(FileSystem& fs, const Path& destination);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates missing parent folders and the temporary file.
    [[nodiscard]] bool Open();
    // False when not every byte was taken.
    [[nodiscard]] bool Write(const void* data, int32_t count);
    // Closes the temporary file, checks its size and renames it over the destination.
    [[nodiscard]] bool Commit();

private:
    void Discard();

    FileSystem& fs_;
    Path destination_;
    Path temp_;
    std::unique_ptr<File> file_;
    int64_t written_ = 0;
    bool failed_ = false;
    bool pending_ = false;  // a temporary file exists that Commit has not moved
};

}  // namespace talvo
