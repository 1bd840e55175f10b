// The barrier that keeps an allocation failure from leaving through a
// function the host calls: the host is no C++ and cannot take an exception.
#pragma once

#include <new>

// Runs work() and returns true; false when it ran out of memory, which ended
// it early with its objects destroyed. The DLL is built without exceptions:
// there an allocation failure ends the process where it happens
// (plugin/runtime_dll.cpp), as one that reached the host would, so work()
// always comes back here.
template <typename Work>
bool RunUnlessOutOfMemory(Work&& work)
{
#if defined(__cpp_exceptions)
    try {
        work();
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    work();
#endif
    return true;
}
