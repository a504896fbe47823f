#include "helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace tovalix::test
{
namespace
{
    thread_local ScopedAllocationCounter* activeCounter = nullptr;
}

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = this;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}

void noteAllocation() noexcept
{
    if (activeCounter != nullptr)
        ++activeCounter->count;
}
} // namespace tovalix::test

// ThreadSanitizer's runtime defines the global operator new and delete itself (not as weak
// symbols), so a ThreadSanitizer build keeps them and counts nothing; those builds run only the
// concurrency tests.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define TOVALIX_TEST_KEEPS_OPERATOR_NEW 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define TOVALIX_TEST_KEEPS_OPERATOR_NEW 1
#endif

#if ! defined(TOVALIX_TEST_KEEPS_OPERATOR_NEW)
namespace
{
void* allocate (std::size_t size)
{
    tovalix::test::noteAllocation();

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    tovalix::test::noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    tovalix::test::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    tovalix::test::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }

// The prebuilt C++ and GTest libraries free with the sized forms even where clang leaves sized
// deallocation off; unreplaced, those would hand this malloc's memory to the sanitizer's delete.
#if ! __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
