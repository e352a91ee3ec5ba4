/*
 * Replaces the global operator new and delete by malloc and free, throwing std::bad_alloc when the
 * countdown goes from 1 to 0.
 */
#include "refused_allocations.h"

#include <cstdlib>
#include <new>

std::atomic<long> allocations_avant_echec{0};

void* operator new(size_t taille)
{
    if (allocations_avant_echec.load() > 0 && allocations_avant_echec.fetch_sub(1) == 1)
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a heap exhausted.
    if (void* place = std::malloc(taille ? taille : 1))
        return place;
    throw std::bad_alloc();
}

void operator delete(void* place) noexcept
{
    std::free(place);
}

void operator delete(void* place, size_t) noexcept
{
    std::free(place);
}
