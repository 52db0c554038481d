#pragma once
// The small reader family the SWF import reads through: a byte source with a position, a buffered
// reader that everything of one file is stacked on (so all its readers share one position scale),
// a reader over memory and a length-limited view of another reader. Writers mirror the readers for
// the one compressed writer there is.
//
// Positions are 64-bit here: a hostile header or tag length must not overflow a position, and a
// long inflated body must not wrap one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace talvo::xvg {

class InputMemoryStream;

// A reader's buffer: made without being cleared (a reader delivers only the bytes it filled), so
// that its pages are touched only as they are filled, and a buffer over memory not at all.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t size) : bytes_(std::make_unique_for_overwrite<uint8_t[]>(size)), size_(size) {}
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    std::size_t size_;
};

class IStreamReader {
public:
    virtual ~IStreamReader() = default;
    virtual int64_t GetPosition() = 0;
    // Bytes delivered (0 at the end); a null buffer skips that many bytes where the reader can.
    virtual int32_t Read(void* buffer, uint32_t length) = 0;
};

// Delivers its source's bytes through a buffer (8192 bytes unless told). Its position is the
// number of bytes it has delivered since it was made. Over bytes in memory (InputMemoryStream) it
// holds no copy: the source's own bytes are its buffer. A read of kDirectReadBytes or more that
// finds the buffer used up goes straight into the caller's memory (ReadPast).
class BufferedStreamReader : public IStreamReader {
public:
    static constexpr int32_t kBufferSize = 8192;
    static constexpr uint32_t kDirectReadBytes = 32768;

    // `capacity`: the buffer's size in bytes (made once, with the reader).
    explicit BufferedStreamReader(IStreamReader* source, int32_t capacity = kBufferSize);
    BufferedStreamReader(const BufferedStreamReader&) = delete;
    BufferedStreamReader& operator=(const BufferedStreamReader&) = delete;
    // Final, so that readers holding a BufferedStreamReader* ask for it without a virtual call.
    int64_t GetPosition() final { return deliveredBefore_ + position_; }
    int32_t Read(void* buffer, uint32_t length) override;

    // The unread part of the buffer, for readers that take bytes in place (the SWF stream's fast
    // path, the inflater's input). Consume advances past bytes taken that way.
    const uint8_t* Unread() const { return heldBytes_ + position_; }
    int32_t UnreadCount() const { return held_ - position_; }
    void Consume(int32_t count) { position_ += count; }
    // Starts the next buffer when the current one is used up; false when the source gives nothing.
    bool RefillIfEmpty();
    // Over bytes in memory: every byte still to come, in place, left unread. False for any other
    // source.
    bool PeekAllInPlace(const uint8_t*& bytes, uint32_t& count);

protected:
    // Fills buffer_ from the start; bytes placed there.
    virtual int32_t Refill();
    // Up to `length` bytes (at least kDirectReadBytes) of what Refill would give next, straight
    // into `out`; -1 where the reader makes its bytes only through its buffer.
    virtual int32_t ReadPast(uint8_t* out, uint32_t length);

    IStreamReader* source_;
    int32_t position_ = 0;
    int64_t deliveredBefore_ = 0;
    int32_t held_ = 0;
    ReadBuffer buffer_;

private:
    // Where the held bytes lie: buffer_, or the memory source's own bytes.
    const uint8_t* heldBytes_;
    InputMemoryStream* memory_ = nullptr;
};

// A reader over bytes someone else keeps alive. A read that runs past the end zero-fills the whole
// destination first, then copies what remains.
class InputMemoryStream final : public IStreamReader {
public:
    InputMemoryStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    int64_t GetPosition() override { return position_; }
    int32_t Read(void* buffer, uint32_t length) override;
    // The next bytes in place (at most `most`), taken: a buffered reader over memory reads them
    // where they lie.
    const uint8_t* Borrow(uint32_t most, uint32_t& count) {
        count = std::min(most, size_ - position_);
        const uint8_t* bytes = data_ + position_;
        position_ += count;
        return bytes;
    }
    uint32_t Remaining() const { return size_ - position_; }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
};

// At most `limit` bytes of its source (limit 0: no limit); reports the source's position.
class SubStream final : public IStreamReader {
public:
    SubStream(IStreamReader* source, uint32_t limit) : source_(source), limit_(limit) {}
    int64_t GetPosition() override { return source_->GetPosition(); }
    int32_t Read(void* buffer, uint32_t length) override;

private:
    IStreamReader* source_;
    uint32_t limit_;
    uint32_t delivered_ = 0;
};

class IStreamWriter {
public:
    virtual ~IStreamWriter() = default;
    virtual int64_t GetPosition() = 0;
    virtual int32_t Write(const void* data, int32_t length) = 0;
};

}  // namespace talvo::xvg
