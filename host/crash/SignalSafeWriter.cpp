/*
 * Write helpers and a bounded text builder for code running inside a signal handler. WriteBytes
 * loops over write(2) until every byte is out, retrying on EINTR, and WriteText and CopyFile build
 * on it. SignalSafeWriter fills a caller-supplied buffer through Put, which drops characters once
 * only the terminator byte is left and records the cut. Terminate closes the string, and Flush
 * writes the buffer out and resets it.
 */
#include "host/crash/SignalSafeWriter.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace talvo::host {

bool WriteBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin for ever.
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteText(int fd, const char* text) { return WriteBytes(fd, text, std::strlen(text)); }

void CopyFile(int from, int to) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(from, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        // Stops at end of input, on a read error or when the destination refuses bytes; none of
        // these is reported.
        if (got <= 0 || !WriteBytes(to, chunk, static_cast<std::size_t>(got))) return;
    }
}

void SignalSafeWriter::Put(char c) {
    // One byte stays free for the terminating zero.
    if (size_ + 1 < capacity_) {
        buffer_[size_++] = c;
    } else {
        cut_ = true;
    }
}

void SignalSafeWriter::Append(const char* text) {
    for (; *text != '\0'; ++text) Put(*text);
}

void SignalSafeWriter::AppendDecimal(int64_t value) {
    char digits[24];
    int count = 0;
    // Negative numbers are built from negative remainders, so the lowest value does not overflow.
    const bool negative = value < 0;
    do {
        // The remainder keeps the dividend's sign: for -123 the digits come out -3, -2, -1, are
        // negated to 3, 2, 1 and are written reversed after '-'.
        const int64_t digit = value % 10;
        digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) Put('-');
    while (count > 0) Put(digits[--count]);
}

void SignalSafeWriter::AppendHex(uintptr_t value) {
    static const char kHex[] = "0123456789abcdef";
    // One hex digit per 4 bits is the most any value can need.
    char digits[2 * sizeof(uintptr_t)];
    int count = 0;
    do {
        digits[count++] = kHex[value & 0xf];
        value >>= 4;
    } while (value != 0);
    Put('0');
    Put('x');
    while (count > 0) Put(digits[--count]);
}

bool SignalSafeWriter::Terminate() {
    // With no capacity there is no room even for the terminator.
    if (capacity_ == 0) return false;
    // Put keeps size_ below capacity_, so this index is in range.
    buffer_[size_] = '\0';
    return !cut_;
}

void SignalSafeWriter::Flush(int fd) {
    // A failed write is ignored; the buffer is reset either way.
    WriteBytes(fd, buffer_, size_);
    size_ = 0;
    cut_ = false;
}

}  // namespace talvo::host
