// The numbers of a side of several runs (median, spread) and the two-sided
// Mann-Whitney U test of two sides.
#ifndef ZIROZEV_COMPARE_STATISTICS_H
#define ZIROZEV_COMPARE_STATISTICS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Samples of at most this many numbers in all get the exact distribution of
// U (ties included); larger ones its normal approximation with the tie
// correction and the continuity correction.
constexpr uint32_t TAILLE_EXACTE_MAXIMUM = 30;

// Twice the median of the n numbers (sorts them): exact for an even count.
int64_t mediane_double(int64_t* nombres, uint32_t n);
// The spread of sorted numbers: the largest minus the smallest.
int64_t etendue(const int64_t* tries, uint32_t n);

// The exact distributions already worked out, by sizes and ties, with the
// p-values already read from each (NaN until then, by the distance of the
// rank sum from its mean); and room for the pooled numbers of a test. One
// per thread.
struct S_DISTRIBUTIONS_U {
    struct S_DISTRIBUTION {
        std::vector<double> facons;  // by doubled rank sum
        std::vector<double> p;       // by doubled distance from the mean
    };
    std::map<std::pair<uint64_t, uint32_t>, S_DISTRIBUTION> connues;
    std::vector<std::pair<int64_t, bool>> tous;  // (number, from x)
};

// The two-sided p-value of the Mann-Whitney U test of x against y (n >= 1
// numbers each): the probability, over every way of splitting the pooled
// numbers into sides of those sizes, of a rank sum of x at least as far from
// its mean as the one observed (mid-ranks for ties).
double p_mann_whitney(const int64_t* x, uint32_t nx, const int64_t* y, uint32_t ny,
                      S_DISTRIBUTIONS_U& distributions);
// The smallest p-value that sides of these sizes can give.
double p_minimum(uint32_t nx, uint32_t ny);

#endif
