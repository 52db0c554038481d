/*
 * Premultiplies RGBA rows and halves pairs of rows with a 2x2 truncating average. Each dispatching
 * function runs its SSE2 loop over whole groups of four and takes back the index where it stopped.
 * The scalar loop then finishes the rest. Both paths use the same multiply-shift division by 255
 * and the same floor-of-sum-over-four average, so they give identical bytes.
 */
#include "image/data/PixelKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talvo::image::kernels {
namespace {

// floor(x / 255) for x up to 65535.
inline uint32_t Divide255(uint32_t x) {
    // 0x8081 is about 2^23 / 255. For x = 255 the product is 8388735, and 8388735 >> 23 = 1; for x
    // = 254 it is 8355838, which shifts to 0. The product stays below 2^32 for any x up to 65535.
    return (x * 0x8081u) >> 23;
}

// Per byte: floor((a + b + c + d) / 4) without overflow, four channels in one word.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Masking after the shift keeps bits of the neighbouring byte out. The sums reach at most 4 *
    // 63 and 4 * 3, so each stays inside its byte. For bytes 3, 3, 3, 2 the high parts sum to 0
    // and the low parts to 11, and 11 >> 2 = 2 = floor(11 / 4).
    const uint32_t high = ((a >> 2) & 0x3F3F3F3Fu) + ((b >> 2) & 0x3F3F3F3Fu) + ((c >> 2) & 0x3F3F3F3Fu) +
                          ((d >> 2) & 0x3F3F3F3Fu);
    const uint32_t low = (a & 0x03030303u) + (b & 0x03030303u) + (c & 0x03030303u) + (d & 0x03030303u);
    return high + ((low >> 2) & 0x03030303u);
}

inline int32_t Second(int32_t first, int32_t allocated) {
    return first + 1 < allocated ? first + 1 : first;
}

void PremultiplyPixels(const uint8_t* in, uint8_t* out, int32_t count) {
    for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
        // Alpha is saved first, and each colour byte is read just before its own store, so
        // in-place calls work.
        const uint32_t a = in[3];
        out[0] = static_cast<uint8_t>(Divide255(in[0] * a));
        out[1] = static_cast<uint8_t>(Divide255(in[1] * a));
        out[2] = static_cast<uint8_t>(Divide255(in[2] * a));
        out[3] = static_cast<uint8_t>(a);
    }
}

void HalvePixels(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t first, int32_t last,
                 int32_t sourceAllocWidth) {
    for (int32_t x = first; x < last; ++x) {
        const int32_t x0 = 2 * x;
        const int32_t x1 = Second(x0, sourceAllocWidth);
        out[x] = Average4(top[x0], top[x1], bottom[x0], bottom[x1]);
    }
}

#if defined(__SSE2__)

// Two pixels' 16-bit channels times alpha (255 for the alpha channel itself), divided by 255.
inline __m128i PremultiplyWide(__m128i pixels) {
    // The two shuffles spread each pixel's alpha word over its four lanes. The mask then gives the
    // alpha lanes a factor of 255 instead, so alpha comes out unchanged.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i factor = _mm_or_si128(_mm_andnot_si128(alphaLane, alpha), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
    // Each product is at most 255 * 255 = 65025, which fits an unsigned lane. The high half of the
    // multiply by 0x8081 is a shift by 16, and the further shift by 7 makes Divide255's 23.
    const __m128i product = _mm_mullo_epi16(pixels, factor);
    return _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

int32_t PremultiplySse2(const uint8_t* in, uint8_t* out, int32_t width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        // Four opaque pixels stay as they are (the common case of photos with an alpha channel).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alphaBytes), alphaBytes)) == 0xFFFF) {
            // An opaque pixel premultiplies to itself, so skipping it only saves time; in place,
            // nothing needs storing at all.
            if (in != out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
            continue;
        }
        const __m128i low = PremultiplyWide(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = PremultiplyWide(_mm_unpackhi_epi8(pixels, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(low, high));
    }
    return x;
}

// Four source pixels of each row (16-bit sums of the two rows) to two output pixels.
inline __m128i HalveWide(__m128i topPixels, __m128i bottomPixels, __m128i zero, bool high) {
    const __m128i t = high ? _mm_unpackhi_epi8(topPixels, zero) : _mm_unpacklo_epi8(topPixels, zero);
    const __m128i b = high ? _mm_unpackhi_epi8(bottomPixels, zero) : _mm_unpacklo_epi8(bottomPixels, zero);
    return _mm_add_epi16(t, b);
}

int32_t HalveSse2(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t outWidth, int32_t sourceAllocWidth) {
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    // Four output pixels read source columns 2x to 2x + 7, all of them inside the row.
    for (; x + 4 <= outWidth && 2 * x + 8 <= sourceAllocWidth; x += 4) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x + 4));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x + 4));
        // Columns (0,1), (2,3) of the first four; (4,5), (6,7) of the next.
        const __m128i s01 = HalveWide(t0, b0, zero, false);
        const __m128i s23 = HalveWide(t0, b0, zero, true);
        const __m128i s45 = HalveWide(t1, b1, zero, false);
        const __m128i s67 = HalveWide(t1, b1, zero, true);
        // s01 holds the vertical sums of pixels 0 and 1 in its two halves, and s23 those of pixels
        // 2 and 3. Adding low halves to high halves pairs 0 with 1 and 2 with 3. The sums reach at
        // most 1020, and >> 2 truncates the same way Average4 does.
        const __m128i first = _mm_srli_epi16(
            _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23)), 2);
        const __m128i second = _mm_srli_epi16(
            _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67)), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
    }
    // Some outputs are left over: 0 to 3 at the end of the row, or those whose columns would pass
    // the allocated row. They go to HalvePixels starting from x, which clamps the second column.
    return x;
}

#endif

}  // namespace

void PremultiplyRowPlain(const uint8_t* in, uint8_t* out, int32_t width) {
    PremultiplyPixels(in, out, width);
}

void PremultiplyRow(const uint8_t* in, uint8_t* out, int32_t width) {
#if defined(__SSE2__)
    const int32_t done = PremultiplySse2(in, out, width);
    PremultiplyPixels(in + 4 * done, out + 4 * done, width - done);
#else
    PremultiplyPixels(in, out, width);
#endif
}

void HalveRowPlain(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t outWidth,
                   int32_t sourceAllocWidth) {
    HalvePixels(top, bottom, out, 0, outWidth, sourceAllocWidth);
}

void HalveRow(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t outWidth, int32_t sourceAllocWidth) {
#if defined(__SSE2__)
    const int32_t done = HalveSse2(top, bottom, out, outWidth, sourceAllocWidth);
    HalvePixels(top, bottom, out, done, outWidth, sourceAllocWidth);
#else
    HalvePixels(top, bottom, out, 0, outWidth, sourceAllocWidth);
#endif
}

bool HasVectorKernels() {
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

}  // namespace talvo::image::kernels
