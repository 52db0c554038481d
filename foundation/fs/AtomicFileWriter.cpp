#include "foundation/fs/AtomicFileWriter.h"

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/TempName.h"

namespace talvo {

AtomicFileWriter::AtomicFileWriter(FileSystem& fs, const Path& destination)
    : fs_(fs), destination_(destination), temp_(destination.GetRoot(), TempSiblingName(destination.GetString())) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open() {
    file_ = fs_.OpenFile(temp_, FS_WRITE);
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
    if (!file_ || failed_) {
        Discard();
        return false;
    }
    file_->Flush();
    file_.reset();
    // Closing may be where a full disk shows; the size on disk is the final word.
    if (fs_.GetFileSize(temp_) != written_ || !fs_.MoveFile(temp_, destination_)) {
        Discard();
        return false;
    }
    pending_ = false;
    return true;
}

void AtomicFileWriter::Discard() {
    file_.reset();
    if (pending_) fs_.DeleteFile(temp_);
    pending_ = false;
}

}  // namespace talvo
