/*
 * Produces random lowercase hexadecimal text, one digit from each 4 bits of 64-bit random words;
 * zero or negative digits gives an empty string.
 */
#include "foundation/base/RandomHex.h"

#include <sys/random.h>

#include <cstdint>
#include <random>

namespace talvo {

std::string RandomHex(int digits) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(static_cast<std::size_t>(digits > 0 ? digits : 0));
    while (static_cast<int>(out.size()) < digits) {
        uint64_t bits = 0;
        // A short or failed getrandom read falls back to two 32-bit draws from std::random_device.
        if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
            bits = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
        }
        for (int i = 0; i < 16 && static_cast<int>(out.size()) < digits; ++i, bits >>= 4) out += kHex[bits & 0xF];
    }
    return out;
}

}  // namespace talvo
