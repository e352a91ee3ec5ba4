// Allocations of a test program made to fail on demand (operator new): the
// n-th from when allocations_avant_echec is set to n (0: none fails).
#ifndef ZIROZEV_TESTS_REFUSED_ALLOCATIONS_H
#define ZIROZEV_TESTS_REFUSED_ALLOCATIONS_H

#include <atomic>

extern std::atomic<long> allocations_avant_echec;

#endif
