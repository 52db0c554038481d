#include "foundation/fs/AtomicFileWriter.h"

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/PosixFileOps.h"
#include "foundation/fs/TempName.h"
#include "foundation/log/Log.h"

namespace talvo {

AtomicFileWriter::AtomicFileWriter(FileSystem& fs, const Path& destination, AtomicWriteDurability durability)
    : fs_(fs), destination_(destination), durability_(durability) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open() {
    if (!fs_.CreateParentDirectories(destination_)) return false;
    // A link is written through: its target gets the new content and the link stays a link.
    const std::string target = posix::ReplacementTarget(fs_.ToNativePath(destination_));
    if (target.empty()) return false;
    destination_ = Path(Root::None, target);
    if (durability_ == AtomicWriteDurability::SyncEach) posix::RemoveStaleTempSiblings(target);
    // The new file keeps the old one's permissions; a new file gets those of a plain create.
    const int32_t permissions = posix::PermissionsOf(target);
    // The name cannot be guessed and the create is exclusive, so nothing planted there is used;
    // a clash with a file of that name is only retried.
    for (int attempt = 0; attempt < 4 && !file_; ++attempt) {
        temp_ = Path(Root::None, TempSiblingName(target));
        file_ = fs_.CreateNewFile(temp_, permissions);
    }
    pending_ = file_ != nullptr;
    return pending_;
}

bool AtomicFileWriter::Write(const void* data, int32_t count) {
    if (!file_ || failed_) return false;
    if (count <= 0) return count == 0;
    const int32_t n = file_->Write(data, count);
    if (n > 0) written_ += n;
    failed_ = n != count;
    return !failed_;
}

bool AtomicFileWriter::Commit() {
    // Synced before the rename: a power loss must find the old file or the whole new one.
    const bool syncEach = durability_ == AtomicWriteDurability::SyncEach;
    if (!file_ || failed_ || (syncEach && !file_->Sync())) {
        Discard();
        return false;
    }
    file_.reset();
    // Closing may be where a full disk shows; the size on disk is the final word.
    if (fs_.GetFileSize(temp_) != written_ || !fs_.MoveFile(temp_, destination_)) {
        Discard();
        return false;
    }
    pending_ = false;
    if (!syncEach) return true;
    // The rename is in place; a failed folder sync is logged but does not undo it.
    if (!posix::SyncFolder(fs_.ToNativePath(destination_.GetParent()))) {
        log::Warn("AtomicFileWriter::Commit: %s is replaced but its folder could not be synced", destination_);
    }
    return true;
}

void AtomicFileWriter::RemoveStaleTemporaries(FileSystem& fs, const Path& folder) {
    posix::RemoveStaleTempFiles(fs.ToNativePath(folder));
}

void AtomicFileWriter::Discard() {
    file_.reset();
    if (pending_ && !fs_.DeleteFile(temp_)) {
        log::Error("AtomicFileWriter::Discard: the temporary file %s could not be removed", temp_);
    }
    pending_ = false;
}

}  // namespace talvo
