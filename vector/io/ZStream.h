#pragma once
// zlib (RFC 1950) streams: an inflating reader that pulls its compressed input piece by piece from a
// buffered reader (the compressed data is never held whole), and a deflating writer.

#include <array>
#include <cstdint>
#include <memory>

#include "vector/io/StreamReader.h"

namespace talvo::xvg {

class ZStreamReader final : public BufferedStreamReader {
public:
    // Inflated data comes in larger pieces than a file's bytes: each call into zlib has a fixed
    // cost, and zlib copies what it produced into its window once per call.
    static constexpr int32_t kInflatedBufferSize = 65536;

    // A whole SWF body is inflated into a larger buffer: a shape's head of thousands of styles
    // then lies in one buffer, and zlib copies into its window once per 256 KiB.
    static constexpr int32_t kBodyBufferSize = 262144;

    // When zlib cannot be set up the reader drops its source and delivers nothing. `capacity`:
    // the inflated buffer's size in bytes.
    explicit ZStreamReader(BufferedStreamReader* source, int32_t capacity = kInflatedBufferSize);
    ~ZStreamReader() override;
    ZStreamReader(const ZStreamReader&) = delete;
    ZStreamReader& operator=(const ZStreamReader&) = delete;

    // The inflated data ended in a corrupt or truncated stream (as opposed to its proper end).
    bool Failed() const { return failed_; }

protected:
    int32_t Refill() override;
    int32_t ReadPast(uint8_t* out, uint32_t length) override;

private:
    // Inflates up to `length` bytes into `out`; the bytes placed there.
    int32_t Inflate(uint8_t* out, uint32_t length);

    BufferedStreamReader* compressed_;
    struct State;
    std::unique_ptr<State> state_;
    bool ended_ = false;
    bool failed_ = false;
};

class ZStreamWriter final : public IStreamWriter {
public:
    ZStreamWriter(IStreamWriter* sink, int32_t level);
    // Finishes the stream into the sink.
    ~ZStreamWriter() override;
    ZStreamWriter(const ZStreamWriter&) = delete;
    ZStreamWriter& operator=(const ZStreamWriter&) = delete;

    int64_t GetPosition() override { return -1; }
    // `length`, or 0 when deflate fails or the sink takes less than it is given.
    int32_t Write(const void* data, int32_t length) override;
    // The same with the caller's zlib flush mode.
    int32_t Write(const void* data, int32_t length, int32_t flush);

private:
    IStreamWriter* sink_;
    struct State;
    std::unique_ptr<State> state_;
    std::array<uint8_t, BufferedStreamReader::kBufferSize> out_{};
};

}  // namespace talvo::xvg
