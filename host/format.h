// Bounded formatting of the plug-in's messages.
#pragma once

#include <cstddef>

#include "host/link.h"

// wsprintfA never writes more than this many characters, terminator included.
constexpr size_t WsprintfLimit = 1024;

// Formats with the platform's wvsprintfA and copies at most outSize - 1
// characters and a NUL into out; a longer result is cut.
void FormatBounded(char* out, size_t outSize, const char* format, ...);

// The translation of a format text, or the format itself when the translation
// asks for other arguments than the original (a "%s" where a "%d" stands would
// make the formatting read a number as a text).
const char* TranslateFormat(TranslatedText format);

// 1 when both formats take the same conversions in the same order.
int SameConversions(const char* a, const char* b);
