// t tests of two sides on the logarithms of their numbers: Welch's, and the
// moderated t of limma's eBayes, whose row variances are shrunk towards a
// prior fitted on all the rows (an F distribution of the variances, by the
// moments of their logarithms).
#ifndef ZIROZEV_COMPARE_LOG_TESTS_H
#define ZIROZEV_COMPARE_LOG_TESTS_H

#include "compare/align.h"
#include "compare/distributions.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The level of the intervals of the ratio.
constexpr double NIVEAU_INTERVALLE = 0.95;

// The logarithms of a row's two sides, as the tests read them. A row that is
// not tested on the logarithms has no numbers (nb_reference == 0). A plain
// record, which the moderated t keeps for every row.
struct S_ECHANTILLONS_LOG {
    uint32_t nb_reference, nb_valeurs;
    double difference;  // mean log of the candidates minus the baseline's
    // Sums of squared deviations from each side's mean log.
    double carres_reference, carres_valeurs;
    // The log of the pooled variance, which the prior reads; NaN without
    // degrees of freedom or when the variance is 0.
    double log_variance;
};
// The logarithms of n >= 1 numbers each side; false when a number is 0 or
// below (echantillons then holds nothing of use).
bool analyse_logs(const int64_t* reference, uint32_t nb_reference, const int64_t* valeurs, uint32_t nb_valeurs,
                  S_ECHANTILLONS_LOG& echantillons);

// A test's p-value and the half-width of the interval of the difference of
// the mean logs; both NaN when the sides give the test nothing to measure
// the noise with (the caller then takes the U test).
struct S_TEST_T {
    double p = std::nan("");
    double demi_intervalle = std::nan("");
};

// Welch's t: each side its variance, Welch-Satterthwaite's degrees of
// freedom; nothing when a side has fewer than 2 numbers or neither has any
// spread.
S_TEST_T teste_welch(const S_ECHANTILLONS_LOG& echantillons);

// The prior of the row variances: d0 degrees of freedom around s0^2.
struct S_A_PRIORI {
    double ddl = 0;                       // 0: no prior; infinite: every row gets s0^2
    double variance = std::nan("");       // s0^2
    double ddl_communs = 0;               // the residual df of all rows: a row's total df at most
    uint64_t lignes = 0;                  // rows the prior was fitted on
    // By a row's residual df: t's distribution and the quantile of the
    // interval.
    std::vector<S_LOI_STUDENT> lois;
    std::vector<double> quantiles;
};
// Fits the prior on the rows tested on the logarithms (nb_reference > 0)
// whose pooled variance has degrees of freedom and is not 0, in their order
// (limma's fitFDist): the mean and variance of the logs of the variances,
// less what chance alone gives them, through trigamma's inverse.
S_A_PRIORI ajuste_a_priori(const S_SUITE_PAR_BLOCS<S_ECHANTILLONS_LOG>& lignes, uint32_t ddl_maximum);
// The moderated t of a row: its variance (d s^2 + d0 s0^2) / (d + d0) on d +
// d0 degrees of freedom, at most the residual df of all rows; nothing when
// that variance is 0 (no prior, and sides without spread).
S_TEST_T teste_modere(const S_ECHANTILLONS_LOG& echantillons, const S_A_PRIORI& a_priori);

#endif
