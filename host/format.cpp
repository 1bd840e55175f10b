// Bounded formatting of the plug-in's messages.
#include "host/format.h"

#include <cstdarg>
#include <cstring>

#include "host/link.h"

void FormatBounded(char* out, size_t outSize, const char* format, ...)
{
    if (outSize == 0)
        return;
    // wvsprintfA has no size argument but stops at WsprintfLimit; the margin
    // covers an implementation that writes its terminator one past it.
    char scratch[WsprintfLimit + 16];
    va_list args;
    va_start(args, format);
    int length = wvsprintfA(scratch, format, args);
    va_end(args);
    if (length < 0)
        length = 0;
    if (static_cast<size_t>(length) > WsprintfLimit - 1)
        length = static_cast<int>(WsprintfLimit - 1);
    scratch[length] = '\0';
    size_t n = static_cast<size_t>(length) < outSize - 1 ? static_cast<size_t>(length) : outSize - 1;
    memcpy(out, scratch, n);
    out[n] = '\0';
}

// Advances *p past the next conversion and returns its kind ('d', 's', ...),
// with the size modifier folded in ('l' before the kind becomes upper case);
// returns 0 at the end of the text.
static int NextConversion(const char** p)
{
    const char* s = *p;
    for (;;) {
        s = strchr(s, '%');
        if (s == nullptr) {
            *p = nullptr;
            return 0;
        }
        ++s;
        if (*s == '%') {
            ++s;
            continue;
        }
        while (*s != '\0' && strchr("-+ #0123456789.", *s) != nullptr)
            ++s;
        int wide = 0;
        while (*s == 'l' || *s == 'h' || *s == 'I') {
            wide = 1;
            ++s;
        }
        int kind = static_cast<unsigned char>(*s);
        if (kind == 0) {
            *p = nullptr;
            return '?';   // a dangling '%' matches nothing
        }
        *p = s + 1;
        if (kind == 'i')
            kind = 'd';
        return wide ? kind - 'a' + 'A' : kind;
    }
}

int SameConversions(const char* a, const char* b)
{
    for (;;) {
        int ka = a ? NextConversion(&a) : 0;
        int kb = b ? NextConversion(&b) : 0;
        if (ka != kb)
            return 0;
        if (ka == 0)
            return 1;
    }
}

const char* TranslateFormat(TranslatedText format)
{
    const char* translated = Translate(format);
    if (translated == nullptr || !SameConversions(format, translated))
        return format;
    return translated;
}
