#pragma once
// Text building and writing a signal handler may use: a fixed buffer, write(2) and nothing that
// allocates, locks or touches the locale.

#include <cstddef>
#include <cstdint>

namespace talvo::host {

// Writes all of `text` (a C string) to `fd`, retrying short writes; false when a write fails.
bool WriteText(int fd, const char* text);
bool WriteBytes(int fd, const char* data, std::size_t size);
// Copies everything `from` has left to `to`.
void CopyFile(int from, int to);

class SignalSafeWriter {
public:
    SignalSafeWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    // Text that does not fit is cut and remembered: Terminate then answers false.
    void Append(const char* text);
    void AppendDecimal(int64_t value);
    void AppendHex(uintptr_t value);  // "0x" and at least one digit, lower case

    // Adds the terminating zero; false when something was cut.
    [[nodiscard]] bool Terminate();
    // Writes what was built to `fd` and starts again.
    void Flush(int fd);

private:
    void Put(char c);

    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool cut_ = false;
};

}  // namespace talvo::host
