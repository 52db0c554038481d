/*
 * Each specialization keeps a reference to the engine object, which must outlive the adapter. Read
 * clamps the unsigned length into int32 range before passing it on.
 */
#pragma once
// Binds the SWF readers to the engine's File and Stream: reads and positions pass straight through.

#include <algorithm>
#include <cstdint>

#include "foundation/fs/File.h"
#include "foundation/fs/Stream.h"
#include "vector/io/StreamReader.h"

namespace talvo::xvg {

template <class Source>
class CoreReaderAdapter;

template <>
class CoreReaderAdapter<File> final : public IStreamReader {
public:
    explicit CoreReaderAdapter(File& file) : file_(file) {}
    int64_t GetPosition() override { return file_.Tell(); }
    int32_t Read(void* buffer, uint32_t length) override {
        // A length of 2^31 or more would turn negative as an int32, so it is cut to 0x7fffffff.
        return file_.Read(buffer, static_cast<int32_t>(std::min<uint32_t>(length, 0x7fffffffu)));
    }

private:
    File& file_;
};

template <>
class CoreReaderAdapter<Stream> final : public IStreamReader {
public:
    explicit CoreReaderAdapter(Stream& stream) : stream_(stream) {}
    int64_t GetPosition() override { return stream_.GetPosition(); }
    int32_t Read(void* buffer, uint32_t length) override {
        // Same clamp as in the File adapter.
        return stream_.Read(buffer, static_cast<int32_t>(std::min<uint32_t>(length, 0x7fffffffu)));
    }

private:
    Stream& stream_;
};

}  // namespace talvo::xvg
