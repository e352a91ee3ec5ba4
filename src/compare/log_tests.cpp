#include "compare/log_tests.h"

#include <algorithm>
#include <limits>

namespace {

// The mean and the sum of squared deviations of the logarithms of n >= 1
// numbers, in one pass of sums shifted by the first logarithm (close to the
// mean, so that the sums keep their digits); false when a number is 0 or
// below.
bool moments_logs(const int64_t* nombres, uint32_t n, double& moyenne, double& carres)
{
    if (nombres[0] <= 0)
        return false;
    const double premier = std::log(double(nombres[0]));
    double somme = 0, somme_carres = 0;
    for (uint32_t i = 1; i < n; ++i) {
        if (nombres[i] <= 0)
            return false;
        const double ecart = std::log(double(nombres[i])) - premier;
        somme += ecart;
        somme_carres += ecart * ecart;
    }
    moyenne = premier + somme / n;
    carres = std::max(0.0, somme_carres - somme * somme / n);
    return true;
}

uint32_t ddl_residuels(const S_ECHANTILLONS_LOG& e)
{
    return e.nb_reference + e.nb_valeurs - 2;
}

// p and the interval of a difference over its standard error on ddl
// degrees of freedom. An error of 0 (sides each at one number, as small
// whole times often are) measures no noise at all: nothing is tested here,
// rather than any difference called certain.
S_TEST_T test_t(double difference, double erreur, const S_LOI_STUDENT& loi, double quantile)
{
    S_TEST_T test;
    if (erreur == 0)
        return test;
    test.p = p_student_bilateral(difference / erreur, loi);
    test.demi_intervalle = quantile * erreur;
    return test;
}

}  // namespace

bool analyse_logs(const int64_t* reference, uint32_t nb_reference, const int64_t* valeurs, uint32_t nb_valeurs,
                  S_ECHANTILLONS_LOG& echantillons)
{
    double moyenne_reference, moyenne_valeurs;
    if (!moments_logs(reference, nb_reference, moyenne_reference, echantillons.carres_reference) ||
        !moments_logs(valeurs, nb_valeurs, moyenne_valeurs, echantillons.carres_valeurs))
        return false;
    echantillons.nb_reference = nb_reference;
    echantillons.nb_valeurs = nb_valeurs;
    echantillons.difference = moyenne_valeurs - moyenne_reference;
    const double carres = echantillons.carres_reference + echantillons.carres_valeurs;
    echantillons.log_variance = ddl_residuels(echantillons) > 0 && carres > 0
                                    ? std::log(carres / ddl_residuels(echantillons))
                                    : std::nan("");
    return true;
}

S_TEST_T teste_welch(const S_ECHANTILLONS_LOG& e)
{
    if (e.nb_reference < 2 || e.nb_valeurs < 2)
        return {};
    const double part_reference = e.carres_reference / (e.nb_reference - 1) / e.nb_reference;
    const double part_valeurs = e.carres_valeurs / (e.nb_valeurs - 1) / e.nb_valeurs;
    const double variance = part_reference + part_valeurs;
    const double ddl = variance * variance /
                       (part_reference * part_reference / (e.nb_reference - 1) +
                        part_valeurs * part_valeurs / (e.nb_valeurs - 1));
    if (variance == 0)
        return {};
    const S_LOI_STUDENT loi = loi_student(ddl);
    return test_t(e.difference, std::sqrt(variance), loi, quantile_student((1 + NIVEAU_INTERVALLE) / 2, loi));
}

S_A_PRIORI ajuste_a_priori(const S_SUITE_PAR_BLOCS<S_ECHANTILLONS_LOG>& lignes, uint32_t ddl_maximum)
{
    S_A_PRIORI a_priori;
    // log(d / 2) - psi(d / 2), and trigamma(d / 2), by residual df d.
    std::vector<double> decalages(ddl_maximum + 1), trigammas(ddl_maximum + 1);
    for (uint32_t d = 1; d <= ddl_maximum; ++d) {
        decalages[d] = std::log(d / 2.0) - digamma(d / 2.0);
        trigammas[d] = trigamma(d / 2.0);
    }
    const auto ajustee = [](const S_ECHANTILLONS_LOG& e) { return e.nb_reference && !std::isnan(e.log_variance); };
    double somme_e = 0, somme_variances = 0, somme_trigammas = 0;
    for (size_t ligne = 0; ligne < lignes.size(); ++ligne) {
        const S_ECHANTILLONS_LOG& e = lignes[ligne];
        if (!e.nb_reference)
            continue;
        const uint32_t d = ddl_residuels(e);
        a_priori.ddl_communs += d;
        if (!ajustee(e))
            continue;
        ++a_priori.lignes;
        somme_e += e.log_variance + decalages[d];
        somme_variances += (e.carres_reference + e.carres_valeurs) / d;
        somme_trigammas += trigammas[d];
    }
    if (a_priori.lignes == 1) {
        a_priori.variance = somme_variances;
    } else if (a_priori.lignes >= 2) {
        const double n = double(a_priori.lignes);
        const double moyenne = somme_e / n;
        double carres = 0;
        for (size_t ligne = 0; ligne < lignes.size(); ++ligne)
            if (const S_ECHANTILLONS_LOG& e = lignes[ligne]; ajustee(e)) {
                const double ecart = e.log_variance + decalages[ddl_residuels(e)] - moyenne;
                carres += ecart * ecart;
            }
        // What the logs vary beyond what chance gives variances of d df.
        const double exces = carres / (n - 1) - somme_trigammas / n;
        if (exces > 0) {
            a_priori.ddl = 2 * inverse_trigamma(exces);
            a_priori.variance = std::exp(moyenne + digamma(a_priori.ddl / 2) - std::log(a_priori.ddl / 2));
        } else {
            a_priori.ddl = std::numeric_limits<double>::infinity();
            a_priori.variance = somme_variances / n;
        }
    }
    a_priori.lois.assign(ddl_maximum + 1, S_LOI_STUDENT{0, std::nan("")});
    a_priori.quantiles.assign(ddl_maximum + 1, std::nan(""));
    for (uint32_t d = 0; d <= ddl_maximum; ++d) {
        const double total = std::min(d + a_priori.ddl, a_priori.ddl_communs);
        if (total > 0) {
            a_priori.lois[d] = loi_student(total);
            a_priori.quantiles[d] = quantile_student((1 + NIVEAU_INTERVALLE) / 2, a_priori.lois[d]);
        }
    }
    return a_priori;
}

S_TEST_T teste_modere(const S_ECHANTILLONS_LOG& e, const S_A_PRIORI& a_priori)
{
    const uint32_t d = ddl_residuels(e);
    const double total = std::min(d + a_priori.ddl, a_priori.ddl_communs);
    // No degrees of freedom of its own and no prior: nothing to test with.
    if (!(total > 0) || (a_priori.ddl == 0 && d == 0))
        return {};
    const double carres = e.carres_reference + e.carres_valeurs;
    double variance;
    if (std::isinf(a_priori.ddl))
        variance = a_priori.variance;
    else if (a_priori.ddl == 0)
        variance = carres / d;
    else
        variance = (a_priori.ddl * a_priori.variance + carres) / (a_priori.ddl + d);
    const double erreur = std::sqrt(variance * (1.0 / e.nb_reference + 1.0 / e.nb_valeurs));
    return test_t(e.difference, erreur, a_priori.lois[d], a_priori.quantiles[d]);
}
