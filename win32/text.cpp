// lstrcmpiA and wvsprintfA as the plug-in relies on them.
#include <cstdio>

#include "win32/windows.h"

// Letters A-Z and a-z compare alike; other bytes compare by value. Windows
// also folds the accented letters of the user's code page, which a native
// build has no code page for.
int lstrcmpiA(LPCSTR a, LPCSTR b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

// Like Windows, never writes more than 1024 characters, terminator included.
int wvsprintfA(LPSTR out, LPCSTR format, va_list args)
{
    int n = vsnprintf(out, 1024, format, args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return n > 1023 ? 1023 : n;
}
