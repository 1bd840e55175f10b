// The few pieces of the C++ runtime that K_Quorbel.dll brings itself, so that
// it carries neither the exception runtime nor the threads runtime that the
// library's own pieces pull in with them.
//
// The DLL throws and catches nothing, and an exception that reached the host
// would end the messenger: so running out of memory, and the library's checks
// that would throw, end the process at once, as that exception would. (Built
// with exceptions, the native build turns it into an error box instead:
// host/allocation_barrier.h.)
// Should the plug-in come to need another of the library's throwing helpers,
// the library's copy of these comes along and the link fails on the duplicate.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    std::abort();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The sorts that take a buffer when they can get one ask without throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace std {

void __throw_bad_alloc()
{
    abort();
}

void __throw_bad_array_new_length()
{
    abort();
}

void __throw_length_error(const char*)
{
    abort();
}

void __throw_logic_error(const char*)
{
    abort();
}

}  // namespace std
