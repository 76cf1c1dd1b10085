/*
 * Replaces the global operator new and delete with malloc and free plus two shared counts. The
 * array and sized forms go through the same two helpers, so live() falls by one for each block
 * released.
 */
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

#include "tests/support/allocation_fault_injection.h"

namespace {

long long g_live = 0;
long long g_total = 0;

void* counted_allocate(std::size_t size)
{
    // Asked before malloc, so an injected failure leaves both counts unchanged.
    if (pe_kv_test::ALLOCATION_FAULT_INJECTION::fails_next()) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    void* const memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    ++g_live;
    ++g_total;
    return memory;
}

void counted_release(void* memory) noexcept
{
    // Deleting null is legal and was never counted.
    if (memory != nullptr) {
        --g_live;
        std::free(memory);
    }
}

} // namespace

namespace pe_kv_test {

long long ALLOCATION_COUNTER::live() noexcept
{
    return g_live;
}

long long ALLOCATION_COUNTER::total() noexcept
{
    return g_total;
}

} // namespace pe_kv_test

void* operator new(std::size_t size)
{
    return counted_allocate(size);
}

void* operator new[](std::size_t size)
{
    return counted_allocate(size);
}

void operator delete(void* memory) noexcept
{
    counted_release(memory);
}

void operator delete[](void* memory) noexcept
{
    counted_release(memory);
}

// free needs no size.
void operator delete(void* memory, std::size_t) noexcept
{
    counted_release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    counted_release(memory);
}
