#pragma once
// Reads the SWF's primitive types from a byte source: bit fields (most significant bit first),
// little-endian integers, fixed and floating point, strings. A stream may be limited to a body of
// known length (a tag, a glyph); limited streams stacked on a parent end where the parent ends.
//
// Reading never fails: bytes past the end read as zeros and bit fields there as 0. Callers learn of
// truncation from positions and from AtEnd, which every loop over counts read from the file also
// checks, so that a count cannot make a reader build more than the data holds.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "vector/io/StreamReader.h"
#include "vector/swf/FieldListener.h"
#include "vector/swf/FixedPoint.h"

namespace talvo::xvg::swf {

// Reads bit fields from bytes that lie in memory, 64 bits at a time, for decoders of many small
// fields (shape records). Bits past its window read as zeros and mark it overrun: what was decoded
// from them is to be read again from the stream, which knows what lies beyond. Made by
// SWFStream::OpenCursor; CloseCursor takes the bytes it used.
class BitCursor {
public:
    // `pending`: the unread low bits (`pendingCount` of them, fewer than 8) of the byte before `bytes`.
    BitCursor(const uint8_t* bytes, int64_t size, uint32_t pending, int32_t pendingCount)
        : bytes_(bytes), size_(size), count_(pendingCount) {
        if (pendingCount > 0) held_ = uint64_t{pending} << (64 - pendingCount);
    }
    // 0 to 32 bits (more are read as 32, as the stream does). The readers are always inlined: a
    // decoder's copy of the cursor then lives in registers, where one call would keep it in memory.
    [[gnu::always_inline]] uint32_t UB(int32_t bits) {
        if (bits <= 0) return 0;
        bits = std::min(bits, 32);
        if (count_ < bits) Refill();
        const auto value = static_cast<uint32_t>(held_ >> (64 - bits));
        held_ <<= bits;
        count_ -= bits;
        return value;
    }
    [[gnu::always_inline]] int32_t SB(int32_t bits) {
        if (bits <= 0) return 0;
        const int32_t unused = 32 - std::min(bits, 32);
        return static_cast<int32_t>(UB(bits) << unused) >> unused;
    }
    [[gnu::always_inline]] bool Bool() { return UB(1) != 0; }
    // Passes over the unread bits of the byte in hand, as the stream does before a whole-byte field.
    [[gnu::always_inline]] void Align() {
        const int32_t partial = count_ & 7;
        held_ <<= partial;
        count_ -= partial;
    }
    [[gnu::always_inline]] uint8_t UI8() {
        Align();
        return static_cast<uint8_t>(UB(8));
    }
    [[gnu::always_inline]] uint16_t UI16() {
        Align();
        const uint32_t low = UB(8);
        return static_cast<uint16_t>(low | (UB(8) << 8));
    }

    // The window's bytes from the next whole byte on (the bits in hand passed over, as Align
    // does), with how many there are (none once the cursor has overrun), for a decoder of
    // whole-byte fields that reads them itself; TakeBytes then takes as many as it used.
    [[gnu::always_inline]] const uint8_t* AlignedBytes(int64_t& count) {
        Align();
        const int64_t at = BytesTaken();
        count = std::max<int64_t>(size_ - at, 0);
        return bytes_ + at;
    }
    [[gnu::always_inline]] void TakeBytes(int64_t count) {
        next_ = BytesTaken() + count;
        held_ = 0;
        count_ = 0;
    }
    // Marks the cursor overrun without reading on, for a decoder that knows its fields run past
    // the window: what follows reads as zeros and is read again from the stream.
    void GiveUp() {
        next_ = size_ + 1;
        held_ = 0;
        count_ = 0;
    }

    // Where the cursor stands: whole bytes taken (the last one perhaps in part) and the unread
    // bits of the last one.
    struct Mark {
        int64_t taken = 0;
        uint32_t pending = 0;
        int32_t pendingCount = 0;
    };
    [[gnu::always_inline]] Mark GetMark() const {
        const int32_t partial = count_ & 7;
        return Mark{BytesTaken(), partial == 0 ? 0 : static_cast<uint32_t>(held_ >> (64 - partial)), partial};
    }
    // Where a cursor over `bytes` stands after reading `at` bits (at least 0) of them.
    [[gnu::always_inline]] static Mark MarkAt(const uint8_t* bytes, int64_t at) {
        const int64_t taken = (at + 7) >> 3;
        const auto partial = static_cast<int32_t>(-at & 7);
        return Mark{taken, partial == 0 ? 0u : bytes[taken - 1] & ((1u << partial) - 1u), partial};
    }
    [[gnu::always_inline]] int64_t BytesTaken() const { return next_ - (count_ >> 3); }
    // The window's bytes not yet taken.
    [[gnu::always_inline]] int64_t BytesAhead() const { return std::max<int64_t>(size_ - BytesTaken(), 0); }
    // Some bit handed out lay past the window.
    [[gnu::always_inline]] bool Overran() const { return BytesTaken() > size_; }

    // A decoder that reads without checks from a record's first byte may look this many bytes past
    // it: a record starts that far or more before the end of the readable bytes, and whether it lay
    // in the window is checked once it is decoded.
    static constexpr int64_t kUncheckedMargin = 32;

    // For a decoder that keeps its place as a bit count and reads the bytes itself (a head or a
    // placement lying whole in hand): the window, and where the cursor stands in bits from its
    // start (negative while it holds bits of the byte before the window).
    [[gnu::always_inline]] const uint8_t* Bytes() const { return bytes_; }
    [[gnu::always_inline]] int64_t Size() const { return size_; }
    [[gnu::always_inline]] int64_t BitsTaken() const { return next_ * 8 - count_; }
    // Stands the cursor `at` bits from the window's start (0 to 8 times its size), as if every bit
    // before had been read: for a decoder that took the bits itself from Bytes.
    [[gnu::always_inline]] void SeekBits(int64_t at) {
        next_ = at >> 3;
        held_ = 0;
        count_ = 0;
        if (const auto used = static_cast<int32_t>(at & 7); used != 0) {
            held_ = uint64_t{bytes_[next_]} << (56 + used);
            count_ = 8 - used;
            ++next_;
        }
    }
    // The 64 bits from bit `at` of `bytes` on, the first in the top bit; at least the first 57 are
    // the data's (the rest may be too). Reads the 8 bytes from at / 8 without a check.
    [[gnu::always_inline]] static uint64_t PeekBits(const uint8_t* bytes, int64_t at) {
        uint64_t word;
        std::memcpy(&word, bytes + (at >> 3), sizeof word);
        return __builtin_bswap64(word) << (at & 7);
    }

private:
    // Tops the held bits up to at least 56 with the next 8 bytes, taking whole bytes only. Bits
    // below count_ may already hold the next byte's first bits; they are the same bits again.
    [[gnu::always_inline]] void Refill() {
        uint64_t word = 0;
        if (size_ - next_ >= 8) {
            std::memcpy(&word, bytes_ + next_, sizeof word);
            word = __builtin_bswap64(word);
        } else {
            for (int64_t i = 0; i < size_ - next_; ++i) word |= uint64_t{bytes_[next_ + i]} << (56 - 8 * i);
        }
        held_ |= word >> count_;
        const int32_t take = (63 - count_) >> 3;
        next_ += take;
        count_ += take * 8;
    }

    const uint8_t* bytes_;
    int64_t size_;
    int64_t next_ = 0;  // may run past size_; nothing there is read
    uint64_t held_ = 0;
    int32_t count_;  // bits held, 0 to 63
};

class SWFStream final : public IStreamReader {
public:
    explicit SWFStream(IStreamReader& source);
    SWFStream(IStreamReader& source, uint32_t limit);
    // A body inside the parent (a tag, a sprite's inner tag); takes over the parent's listener.
    // Inline: one is made for every tag of a file.
    SWFStream(SWFStream& parent, uint32_t limit)
        : source_(&parent), parent_(&parent), base_(parent.base_), listener_(parent.listener_),
          end_(std::min(parent.end_, parent.GetPosition() + static_cast<int64_t>(limit))) {}
    // Made again as a body of `limit` bytes from `start` (the position) of the same parent, for a
    // body stream reused from tag to tag.
    void ReopenBody(int64_t start, uint32_t limit) {
        listener_ = parent_->listener_;
        end_ = std::min(parent_->end_, start + static_cast<int64_t>(limit));
        DropBits();
        shortRead_ = false;
    }
    // As ReopenBody, for a body that lies whole in the bytes in place of a parent no listener reads
    // (BytesInPlace gave them): neither its listener nor its limit needs looking up.
    void ReopenBodyInPlace(int64_t start, uint32_t limit) {
        listener_ = nullptr;
        end_ = start + static_cast<int64_t>(limit);
        DropBits();
        shortRead_ = false;
    }
    SWFStream* GetParent() const { return parent_; }
    SWFStream(const SWFStream&) = delete;
    SWFStream& operator=(const SWFStream&) = delete;

    int64_t GetPosition() override { return base_ != nullptr ? base_->GetPosition() : source_->GetPosition(); }
    // Raw bytes (a null buffer skips them), reported as "DATA" without a name.
    int32_t Read(void* buffer, uint32_t length) override { return ReadData(buffer, length, nullptr); }
    int32_t ReadData(void* buffer, uint32_t length, const char* name);

    void SetListener(IFieldListener* listener) { listener_ = listener; }
    IFieldListener* GetListener() const { return listener_; }

    // Where the body ends on the position scale (INT64_MAX without a limit).
    int64_t GetEnd() const { return end_; }
    // Bytes the limits still allow (not what the source holds).
    uint64_t BytesLeft();
    // A read came up short, or the limit is reached: nothing more of substance can follow.
    bool AtEnd();
    // A read came up short: the data ended before what was asked for.
    bool CameUpShort() const { return shortRead_; }

    // Inline: every placement and most records start with one.
    void ByteAlign() {
        DropBits();
        if (listener_ != nullptr) listener_->OnAlign();
    }
    // A cursor over the bytes that lie in place within the limit (at least `bytes` of them), when
    // no listener wants the fields named, with the stream's position and the bytes in place that may
    // be looked at (ReadableInPlace), each found once: a shape's record reader opens one for every
    // shape. Nothing else reads the stream until CloseCursor.
    std::optional<BitCursor> OpenCursorAt(int64_t bytes, int64_t& position, int64_t& readable) const {
        if (listener_ != nullptr || shortRead_ || base_ == nullptr) return std::nullopt;
        const int64_t held = base_->UnreadCount();
        const int64_t at = base_->GetPosition();
        const int64_t size = end_ == std::numeric_limits<int64_t>::max() ? held : std::min(held, end_ - at);
        if (size < bytes) return std::nullopt;
        position = at;
        readable = held;
        return BitCursor(base_->Unread(), size, pending_, pendingCount_);
    }
    // The bytes in place a cursor may cover: none with a listener, nor after a short read (the
    // stream's AtEnd then stays true).
    int64_t CursorBytes() const { return listener_ == nullptr && !shortRead_ ? InPlaceCount() : 0; }
    // The bytes in place that may be looked at, though not taken: those within the limit and the
    // rest of the buffer beyond it (with CursorBytes, at least as many).
    int64_t ReadableInPlace() const { return base_ != nullptr ? base_->UnreadCount() : 0; }
    // A cursor over the first `size` of them (at most CursorBytes).
    BitCursor CursorOver(int64_t size) const { return BitCursor(base_->Unread(), size, pending_, pendingCount_); }
    // `count` bytes in place, taken (the pending bits dropped, as for a whole-byte field), when they
    // are there and no listener wants them named; otherwise null and nothing taken.
    const uint8_t* TakeInPlace(uint32_t count) {
        if (listener_ != nullptr || InPlaceCount() < count) return nullptr;
        DropBits();
        const uint8_t* bytes = base_->Unread();
        base_->Consume(static_cast<int32_t>(count));
        return bytes;
    }
    // The bytes in place from the position on, for a reader that decodes whole tags straight from
    // memory: `count` of them lie within the limit. Null (count 0) where a listener wants the
    // fields named or a read came up short.
    const uint8_t* BytesInPlace(int64_t& count) const {
        count = CursorBytes();
        return count > 0 ? base_->Unread() : nullptr;
    }
    // The same bytes with the stream's position, both found at once: for a reader of a file's
    // thousands of tags.
    const uint8_t* BytesInPlaceAt(int64_t& count, int64_t& position) {
        if (listener_ != nullptr || shortRead_ || base_ == nullptr) {
            count = 0;
            position = GetPosition();
            return nullptr;
        }
        position = base_->GetPosition();
        count = std::min<int64_t>(base_->UnreadCount(), end_ - position);
        return base_->Unread();
    }
    // Takes `count` of those bytes (the pending bits dropped, as for a whole-byte field).
    void TakeBytesInPlace(int64_t count) {
        DropBits();
        base_->Consume(static_cast<int32_t>(count));
    }
    // Takes the bytes a cursor used up to `mark` (where it had not overrun); its unread bits there
    // are the stream's next ones.
    void CloseCursor(const BitCursor::Mark& mark) {
        base_->Consume(static_cast<int32_t>(mark.taken));
        pending_ = mark.pending;
        pendingCount_ = mark.pendingCount;
    }
    // Bit fields are read inline: shapes are thousands of them.
    uint32_t ReadUB(int32_t bits, const char* name = nullptr) {
        if (bits <= 0) return 0;
        const uint32_t value = TakeBits(std::min(bits, 32));
        if (listener_ != nullptr && name != nullptr) ReportBits(BitField::Unsigned, bits, value, name);
        return value;
    }
    int32_t ReadSB(int32_t bits, const char* name = nullptr) {
        const int32_t value = SignExtend(ReadUB(bits, nullptr), bits);
        if (listener_ != nullptr && name != nullptr) ReportBits(BitField::Signed, bits, static_cast<uint32_t>(value), name);
        return value;
    }
    Fixed ReadFB(int32_t bits, const char* name = nullptr) {
        const Fixed value(SignExtend(ReadUB(bits, nullptr), bits));
        if (listener_ != nullptr && name != nullptr) ReportBits(BitField::Fixed, bits, static_cast<uint32_t>(value.GetRaw()), name);
        return value;
    }
    bool ReadBool(const char* name = nullptr) { return ReadUB(1, name) != 0; }
    uint8_t ReadUI8(const char* name = nullptr) {
        const auto value = static_cast<uint8_t>(ReadLittleEndian(1));
        ReportSigned("UI8", value, name);
        return value;
    }
    uint16_t ReadUI16(const char* name = nullptr) {
        const auto value = static_cast<uint16_t>(ReadLittleEndian(2));
        ReportSigned("UI16", value, name);
        return value;
    }
    int16_t ReadSI16(const char* name = nullptr) {
        const auto value = static_cast<int16_t>(ReadLittleEndian(2));
        ReportSigned("SI16", value, name);
        return value;
    }
    uint32_t ReadUI32(const char* name = nullptr) {
        const auto value = static_cast<uint32_t>(ReadLittleEndian(4));
        ReportUnsigned("UI32", value, name);
        return value;
    }
    int32_t ReadSI32(const char* name = nullptr);
    uint32_t ReadVU32(const char* name = nullptr);
    Fixed ReadFixed(const char* name = nullptr);
    Fixed8 ReadFixed8(const char* name = nullptr);
    float ReadFloat(const char* name = nullptr);
    float ReadFloat16(const char* name = nullptr);
    // Read as a double, returned narrowed.
    float ReadDouble(const char* name = nullptr);
    // Bytes up to and including a NUL (or the end of the data), without the NUL.
    std::string ReadString(const char* name = nullptr);
    // Exactly `count` bytes; the text is what comes before the first NUL among them.
    std::string ReadFixedString(uint32_t count, const char* name = nullptr);

    void Group(const char* name, bool begin) {
        if (listener_ != nullptr) listener_->OnGroup(name, begin);
    }
    void Value(const char* name, int32_t value) {
        if (listener_ != nullptr) listener_->OnValue(name, value);
    }
    void Label(const char* name, const char* text) {
        if (listener_ != nullptr) listener_->OnLabel(name, text);
    }

private:
    // Unreported bytes within the limit; a short read marks the end.
    uint32_t ReadRaw(void* buffer, uint32_t length);
    uint8_t ReadByteRaw();
    // Bytes of the bottom reader's buffer that lie within the limit and can be taken in place.
    int64_t InPlaceCount() const {
        if (base_ == nullptr) return 0;
        const int64_t held = base_->UnreadCount();
        return end_ == std::numeric_limits<int64_t>::max() ? held : std::min(held, end_ - base_->GetPosition());
    }
    static int32_t SignExtend(uint32_t value, int32_t bits) {
        if (bits <= 0) return 0;
        if (bits >= 32) return static_cast<int32_t>(value);
        const uint32_t sign = 1u << (bits - 1);
        return static_cast<int32_t>((value ^ sign) - sign);
    }
    // `wanted` (1 to 32) bits, most significant first. pending_ holds the unread low bits of the
    // last byte taken (fewer than 8). Where four bytes lie in the buffer they are read as one
    // big-endian word and only the bytes the field reaches into are taken, so the position stays
    // where a byte-by-byte reader's would be.
    uint32_t TakeBits(int32_t wanted) {
        if (wanted <= pendingCount_) {
            pendingCount_ -= wanted;
            const uint32_t value = (pending_ >> pendingCount_) & static_cast<uint32_t>((uint64_t{1} << wanted) - 1u);
            pending_ &= (1u << pendingCount_) - 1u;
            return value;
        }
        if (InPlaceCount() < 4) return ReadBitsSlow(wanted);
        const uint8_t* p = base_->Unread();
        const uint64_t word = (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
        const uint64_t held = (uint64_t{pending_} << 32) | word;
        const int32_t bytes = (wanted - pendingCount_ + 7) / 8;
        const int32_t total = pendingCount_ + 32;
        const auto value = static_cast<uint32_t>((held >> (total - wanted)) & ((uint64_t{1} << wanted) - 1u));
        pendingCount_ += 8 * bytes - wanted;
        pending_ = static_cast<uint32_t>(held >> (32 - 8 * bytes)) & ((1u << pendingCount_) - 1u);
        base_->Consume(bytes);
        return value;
    }
    // The bit reader's slow road: byte by byte through the limits.
    uint32_t ReadBitsSlow(int32_t wanted);
    enum class BitField : uint8_t { Unsigned, Signed, Fixed };
    // `value` is the field's final value (signed and fixed ones already extended).
    void ReportBits(BitField kind, int32_t bits, uint32_t value, const char* name);
    // `count` bytes (at most 8) little-endian, the missing ones zero.
    uint64_t ReadLittleEndian(uint32_t count) {
        DropBits();
        if (InPlaceCount() < count) return ReadLittleEndianSlow(count);
        const uint8_t* p = base_->Unread();
        uint64_t value = 0;
        for (uint32_t i = count; i-- > 0;) value = (value << 8) | p[i];
        base_->Consume(static_cast<int32_t>(count));
        return value;
    }
    uint64_t ReadLittleEndianSlow(uint32_t count);
    void DropBits() {
        pendingCount_ = 0;
        pending_ = 0;
    }
    template <class T>
    void ReportSigned(const char* type, T value, const char* name) {
        if (listener_ != nullptr && name != nullptr) listener_->OnSigned(type, static_cast<int32_t>(value), name);
    }
    template <class T>
    void ReportUnsigned(const char* type, T value, const char* name) {
        if (listener_ != nullptr && name != nullptr) listener_->OnUnsigned(type, static_cast<uint32_t>(value), name);
    }

    IStreamReader* source_;
    SWFStream* parent_ = nullptr;
    // The buffered reader at the bottom of the chain, read in place when a value lies in its buffer.
    BufferedStreamReader* base_ = nullptr;
    IFieldListener* listener_ = nullptr;
    int64_t end_ = std::numeric_limits<int64_t>::max();
    int32_t pendingCount_ = 0;
    uint32_t pending_ = 0;
    bool shortRead_ = false;
};

// Opens a named group on construction and closes it on destruction, also on an early return.
class FieldGroup {
public:
    FieldGroup(SWFStream& stream, const char* name) : stream_(stream), name_(name) { stream_.Group(name_, true); }
    ~FieldGroup() { stream_.Group(name_, false); }
    FieldGroup(const FieldGroup&) = delete;
    FieldGroup& operator=(const FieldGroup&) = delete;

private:
    SWFStream& stream_;
    const char* name_;
};

}  // namespace talvo::xvg::swf
