/*
 * Checks the byte-order helpers. Little-endian conversions leave values unchanged and big-endian
 * ones reverse the byte order, both for integers and for float and double bit patterns.
 * InitByteOrder is called before gByteOrder is read.
 */
#include "foundation/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace talvo {
namespace {

TEST(ByteOrder, LittleEndianIsIdentityAndBigEndianReversesBytes) {
    InitByteOrder();
    // Identity here holds only on a little-endian host.
    for (uint64_t v : {uint64_t{0}, uint64_t{0x0102030405060708}, ~uint64_t{0}, uint64_t{0x80}}) {
        EXPECT_EQ(gByteOrder.littleEndian16(static_cast<uint16_t>(v)), static_cast<uint16_t>(v));
        EXPECT_EQ(gByteOrder.littleEndian32(static_cast<uint32_t>(v)), static_cast<uint32_t>(v));
        EXPECT_EQ(gByteOrder.littleEndian64(v), v);
    }
    EXPECT_EQ(gByteOrder.bigEndian16(0x0102), 0x0201);
    EXPECT_EQ(gByteOrder.bigEndian32(0x01020304u), 0x04030201u);
    EXPECT_EQ(gByteOrder.bigEndian64(0x0102030405060708u), 0x0807060504030201u);
    // Swapping twice gives back the original value.
    EXPECT_EQ(gByteOrder.bigEndian64(gByteOrder.bigEndian64(0x1122334455667788u)), 0x1122334455667788u);
}

TEST(ByteOrder, FloatsReinterpretConvertedBits) {
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
    uint32_t bits;
    std::memcpy(&bits, one, 4);
    EXPECT_EQ(FloatFromLittleEndian(bits), 1.0f);
    // The same four bytes read as big-endian give a tiny positive subnormal, so only the class and
    // sign are checked.
    const float swapped = FloatFromBigEndian(bits);
    EXPECT_EQ(std::fpclassify(swapped), FP_SUBNORMAL);
    EXPECT_GT(swapped, 0.0f);

    const unsigned char two[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};  // 2.0 in big-endian order
    uint64_t wide;
    std::memcpy(&wide, two, 8);
    EXPECT_EQ(DoubleFromBigEndian(wide), 2.0);
    // ByteSwap64 turns the big-endian pattern into its little-endian equivalent, so both readings
    // give 2.0.
    EXPECT_EQ(DoubleFromLittleEndian(ByteSwap64(wide)), 2.0);
}

}  // namespace
}  // namespace talvo
