// The random source of the benchmark's generators: a fixed sequence per
// seed, whatever the compiler and the standard library.
#ifndef ZIROZEV_BENCH_RANDOM_H
#define ZIROZEV_BENCH_RANDOM_H

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// splitmix64: its sequence is fixed by the seed alone, whatever the compiler
// and the standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // In [0, n), n > 0.
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    // In [low, high].
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    // True with a probability of per_mille / 1000.
    bool chance(uint32_t per_mille) { return below(1000) < per_mille; }
    // In [0, n), the small values more often: every pool has its favourites.
    uint32_t skewed(uint32_t n) { return below(below(n) + 1); }

    template <size_t N>
    const char* pick(const char* const (&pool)[N])
    {
        return pool[below(N)];
    }

    // In [0, 1), 53 bits.
    double uniform() { return double(next() >> 11) * 0x1p-53; }
    // A standard normal number (Box-Muller, one of the pair).
    double normal()
    {
        const double u = 1 - uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * uniform());
    }

private:
    uint64_t state_;
};

// Independent streams of one seed: the campaign's shape and each run.
uint64_t stream_seed(uint64_t seed, uint64_t stream)
{
    Rng mixer(seed ^ (stream * 0xd1b54a32d192ed03u));
    return mixer.next();
}

}  // namespace

#endif
