#pragma once
// Small shared helpers on UTF-8 std::string: trimming, replacing, case folding, tests, splitting,
// UTF-8 validity, UTF-8 <-> UTF-16 conversion and the process's command line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::string {

// Without leading and trailing spaces, tabs, line feeds and carriage returns.
std::string Trim(const std::string& text);
// Replaces the first occurrence of `from` (when not empty) in `text` by `to`.
void ReplaceFirst(std::string_view from, std::string_view to, std::string& text);
void ReplaceAll(std::string& text, char from, char to);
// Only ASCII letters change.
std::string ToLower(std::string text);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view part);

// One more element than there are separators: "" gives {""}, "a,,b" gives {"a", "", "b"}.
std::vector<std::string> Split(std::string_view text, char separator);

// Checks the lead and continuation byte structure only: overlong forms, surrogates and values
// above U+10FFFF pass.
bool IsValidUTF8(std::string_view text);

// UTF-16 <-> UTF-8. Malformed input never fails: each ill-formed sequence (and each unpaired
// surrogate) becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string ToWide(std::string_view text);

// The process's arguments (argv, program name first) as newly allocated UTF-8 C strings.
// Free them with FreeCommandLineArguments.
void GetCommandLineArguments(int32_t& count, char**& arguments);
void FreeCommandLineArguments(int32_t count, char** arguments);

}  // namespace talvo::string
