/*
 * Classifies bytes and maps case against one "C" locale object made on first use, so a global
 * locale set elsewhere changes nothing. Each argument is first cut to its low 8 bits: a negative
 * char such as -61 becomes 195 instead of an out-of-range table index.
 */
#include "foundation/base/CharClass.h"

#include <cctype>
#include <clocale>
#include <locale.h>

namespace talvo {
namespace {

// The "C" locale's tables, independent of whatever locale a library may have set globally.
locale_t CLocale() {
    // Made once, on the first call, thread-safely, and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

unsigned char Low8(int c) { return static_cast<unsigned char>(c); }

}  // namespace

bool IsAlnum(int c) { return isalnum_l(Low8(c), CLocale()) != 0; }
bool IsAlpha(int c) { return isalpha_l(Low8(c), CLocale()) != 0; }
bool IsBlank(int c) { return isblank_l(Low8(c), CLocale()) != 0; }
bool IsCntrl(int c) { return iscntrl_l(Low8(c), CLocale()) != 0; }
bool IsDigit(int c) { return Low8(c) >= '0' && Low8(c) <= '9'; }
bool IsGraph(int c) { return isgraph_l(Low8(c), CLocale()) != 0; }
bool IsLower(int c) { return islower_l(Low8(c), CLocale()) != 0; }
bool IsPrint(int c) { return isprint_l(Low8(c), CLocale()) != 0; }
bool IsPunct(int c) { return ispunct_l(Low8(c), CLocale()) != 0; }
bool IsSpace(int c) { return isspace_l(Low8(c), CLocale()) != 0; }
bool IsUpper(int c) { return isupper_l(Low8(c), CLocale()) != 0; }
bool IsXDigit(int c) { return isxdigit_l(Low8(c), CLocale()) != 0; }

int ToLower(int c) { return tolower_l(Low8(c), CLocale()); }
int ToUpper(int c) { return toupper_l(Low8(c), CLocale()); }

}  // namespace talvo
