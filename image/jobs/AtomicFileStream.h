#pragma once
// A write-only Stream into an AtomicFileWriter: the destination appears only when Commit
// succeeds, so a rewrite that fails half way leaves no partial file behind.

#include <cstdint>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/Stream.h"

namespace talvo::image {

class AtomicFileStream final : public Stream {
public:
    explicit AtomicFileStream(AtomicFileWriter& writer) : writer_(writer) {}

    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* source, int32_t count) override {
        if (!writer_.Write(source, count)) return -1;
        written_ += count;
        return count;
    }
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return written_; }
    int64_t GetPosition() override { return written_; }
    int64_t Seek(int64_t, SeekOrigin) override { return -1; }

private:
    AtomicFileWriter& writer_;
    int64_t written_ = 0;
};

}  // namespace talvo::image
