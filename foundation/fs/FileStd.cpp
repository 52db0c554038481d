/*
 * Wraps a buffered C FILE stream as a File. Open maps each mode to an fopen mode string, and a
 * failed or unknown open returns null without logging. Read and Write tell a real failure (-1)
 * from a short transfer by checking whether anything moved. GetSize and Tell are built on fseeko
 * and ftello, so sizes and positions are 64-bit even where long is not.
 */
#include "foundation/fs/FileStd.h"

namespace talvo {
namespace {

// "w+b" creates or truncates for reading and writing, and "a+b" creates when missing and always
// writes at the end. Null for any other value makes Open fail before fopen is called.
const char* FopenMode(FileOpenMode mode) {
    switch (mode) {
        case FileOpenMode::FS_READ: return "rb";
        case FileOpenMode::FS_WRITE: return "w+b";
        case FileOpenMode::FS_APPEND: return "a+b";
        default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<FileStd> FileStd::Open(const std::string& path, FileOpenMode mode) {
    const char* how = FopenMode(mode);
    std::FILE* stream = how != nullptr ? std::fopen(path.c_str(), how) : nullptr;
    if (stream == nullptr) return nullptr;
    return std::unique_ptr<FileStd>(new FileStd(stream));
}

FileStd::~FileStd() {
    std::fclose(stream_);
}

int32_t FileStd::Read(void* destination, int32_t count) {
    if (count <= 0) return 0;
    // fread may return fewer bytes at the end of the file; only a read that took nothing while the
    // error flag is set counts as -1.
    const size_t n = std::fread(destination, 1, static_cast<size_t>(count), stream_);
    // A read error is not the end of the file.
    if (n == 0 && std::ferror(stream_)) {
        // The flag is cleared so that a later read is judged on its own.
        std::clearerr(stream_);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t FileStd::Write(const void* source, int32_t count) {
    if (count <= 0) return 0;
    const size_t n = std::fwrite(source, 1, static_cast<size_t>(count), stream_);
    // A short write reports its count. A write that took nothing is -1, and the stream's flags are
    // cleared as in Read.
    if (n == 0) {
        std::clearerr(stream_);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int64_t FileStd::GetSize() {
    // The size is the offset of the end, found by seeking there and then back to the remembered
    // position.
    const int64_t position = Tell();
    if (position < 0) return -1;
    const int64_t size = Seek(0, SeekOrigin::End);
    Seek(position, SeekOrigin::Begin);
    return size;
}

int64_t FileStd::Tell() {
    return ::ftello(stream_);
}

int64_t FileStd::Seek(int64_t offset, SeekOrigin origin) {
    // A failed seek reports -1 rather than the unchanged position.
    if (::fseeko(stream_, static_cast<off_t>(offset), static_cast<int>(origin)) != 0) return -1;
    return Tell();
}

void FileStd::Flush() {
    std::fflush(stream_);
}

}  // namespace talvo
