#pragma once
// Character classification and case mapping that accept any byte of a string (also a negative
// char): only the low 8 bits are looked at. They follow the "C" locale whatever locale the process
// runs in, so only ASCII letters, digits and punctuation are classified.

namespace talvo {

bool IsAlnum(int c);
bool IsAlpha(int c);
bool IsBlank(int c);
bool IsCntrl(int c);
bool IsDigit(int c);  // exactly '0' to '9'
bool IsGraph(int c);
bool IsLower(int c);
bool IsPrint(int c);
bool IsPunct(int c);
bool IsSpace(int c);
bool IsUpper(int c);
bool IsXDigit(int c);

int ToLower(int c);
int ToUpper(int c);

}  // namespace talvo
