/*
 * Fills the process-wide conversion table for the host's byte order: the matching order's entries
 * pass values through unchanged, and the other order's entries swap bytes. The float and double
 * readers send their bits through that table and reinterpret them.
 */
#include "foundation/base/ByteOrder.h"

#include <bit>

namespace talvo {
namespace {

template <class T>
constexpr T Identity(T x) { return x; }

constexpr ByteOrderFunctions HostByteOrder() {
    if constexpr (std::endian::native == std::endian::little) {
        return {&Identity<uint16_t>, &Identity<uint32_t>, &Identity<uint64_t>,
                &ByteSwap16, &ByteSwap32, &ByteSwap64};
    } else {
        return {&ByteSwap16, &ByteSwap32, &ByteSwap64,
                &Identity<uint16_t>, &Identity<uint32_t>, &Identity<uint64_t>};
    }
}

}  // namespace

// constinit fills the table at compile time, before any static initialiser can read it.
constinit ByteOrderFunctions gByteOrder = HostByteOrder();

void InitByteOrder() {
    gByteOrder = HostByteOrder();
}

float FloatFromLittleEndian(uint32_t bits) { return std::bit_cast<float>(gByteOrder.littleEndian32(bits)); }
double DoubleFromLittleEndian(uint64_t bits) { return std::bit_cast<double>(gByteOrder.littleEndian64(bits)); }
float FloatFromBigEndian(uint32_t bits) { return std::bit_cast<float>(gByteOrder.bigEndian32(bits)); }
double DoubleFromBigEndian(uint64_t bits) { return std::bit_cast<double>(gByteOrder.bigEndian64(bits)); }

}  // namespace talvo
