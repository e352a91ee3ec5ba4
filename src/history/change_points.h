// The change points of a series: E-Divisive means with a t-test. The
// series [a, b) is split where the difference of the means of its two
// sides, weighted by n1 n2 / n, is largest (the split that leaves the least
// sum of squares within the sides), each side at least LONGUEUR_MINIMUM
// points long; the split stands when the pooled two-sample t test of the
// sides, its p-value multiplied by the number of splits that were
// candidates (Bonferroni), is below the significance level. Each side is
// then split again the same way. Once no side splits, every change point is
// tested again between its neighbours (the previous change point or the
// start, the next or the end); while one is no longer significant, the
// least significant is dropped. The method is deterministic, and the
// probability that a series of pure noise (independent, normal, of one
// mean) gets any change point is at most the significance level.
#ifndef ZIROZEV_HISTORY_CHANGE_POINTS_H
#define ZIROZEV_HISTORY_CHANGE_POINTS_H

#include <cstdint>
#include <vector>

constexpr uint32_t LONGUEUR_MINIMUM = 3;

struct S_POINT_DE_RUPTURE {
    uint32_t position;  // the first point after the change
    double p;           // the t test's p-value, Bonferroni's factor included
};

// The change points of y, by position.
std::vector<S_POINT_DE_RUPTURE> trouve_ruptures(const std::vector<double>& y, double significativite);

// The test of one split: the p-value of the pooled t test of y[debut, point)
// against y[point, fin), times the splits of [debut, fin) that were
// candidates; 1 when the sides do not differ.
double p_de_rupture(const std::vector<double>& y, uint32_t debut, uint32_t point, uint32_t fin);

#endif
