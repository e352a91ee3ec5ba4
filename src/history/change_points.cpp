// Binary segmentation on the weighted difference of means, each split tested.
#include "history/change_points.h"

#include "compare/distributions.h"

#include <algorithm>
#include <cmath>

namespace {

// The sums of y and y^2 up to each point, for the means of any side.
struct S_SOMMES {
    std::vector<double> simples{0}, carres{0};
    explicit S_SOMMES(const std::vector<double>& y)
    {
        for (const double valeur : y) {
            simples.push_back(simples.back() + valeur);
            carres.push_back(carres.back() + valeur * valeur);
        }
    }
};

// The best split of [debut, fin) by the weighted difference of means.
uint32_t meilleure_coupure(const S_SOMMES& sommes, uint32_t debut, uint32_t fin)
{
    const double total = sommes.simples[fin] - sommes.simples[debut];
    const double n = fin - debut;
    uint32_t meilleure = debut + LONGUEUR_MINIMUM;
    double plus_grande = -1;
    for (uint32_t point = debut + LONGUEUR_MINIMUM; point + LONGUEUR_MINIMUM <= fin; ++point) {
        const double n1 = point - debut, n2 = fin - point;
        const double gauche = sommes.simples[point] - sommes.simples[debut];
        const double ecart = gauche / n1 - (total - gauche) / n2;
        const double poids = n1 * n2 / n * ecart * ecart;
        if (poids > plus_grande) {
            plus_grande = poids;
            meilleure = point;
        }
    }
    return meilleure;
}

void segmente(const std::vector<double>& y, const S_SOMMES& sommes, uint32_t debut, uint32_t fin, double seuil,
              std::vector<S_POINT_DE_RUPTURE>& ruptures)
{
    if (fin - debut < 2 * LONGUEUR_MINIMUM)
        return;
    const uint32_t point = meilleure_coupure(sommes, debut, fin);
    const double p = p_de_rupture(y, debut, point, fin);
    if (p >= seuil)
        return;
    ruptures.push_back({point, p});
    segmente(y, sommes, debut, point, seuil, ruptures);
    segmente(y, sommes, point, fin, seuil, ruptures);
}

}  // namespace

double p_de_rupture(const std::vector<double>& y, uint32_t debut, uint32_t point, uint32_t fin)
{
    // Each side's mean and sum of squares in two passes, so that sides of
    // equal values give exactly no spread.
    const auto moyenne = [&](uint32_t de, uint32_t a) {
        double somme = 0;
        for (uint32_t k = de; k < a; ++k)
            somme += y[k];
        return somme / (a - de);
    };
    const double n1 = point - debut, n2 = fin - point;
    const double m1 = moyenne(debut, point), m2 = moyenne(point, fin);
    double interieur = 0, echelle = 0;
    for (uint32_t k = debut; k < fin; ++k) {
        const double ecart = y[k] - (k < point ? m1 : m2);
        interieur += ecart * ecart;
        echelle = std::max(echelle, std::fabs(y[k]));
    }
    const double difference = m1 - m2;
    // Differences and spreads at the rounding error of the values are none.
    const double negligeable = 1e-12 * std::max(echelle, 1.0);
    if (std::fabs(difference) <= negligeable)
        return 1;
    const double candidats = fin - debut - 2 * LONGUEUR_MINIMUM + 1;
    const double ddl = fin - debut - 2;
    if (interieur <= negligeable * negligeable * (fin - debut))
        return 0;
    const double t = difference / std::sqrt(interieur / ddl * (1 / n1 + 1 / n2));
    return std::min(1.0, p_student_bilateral(t, loi_student(ddl)) * candidats);
}

std::vector<S_POINT_DE_RUPTURE> trouve_ruptures(const std::vector<double>& y, double significativite)
{
    const S_SOMMES sommes(y);
    std::vector<S_POINT_DE_RUPTURE> ruptures;
    segmente(y, sommes, 0, uint32_t(y.size()), significativite, ruptures);
    std::sort(ruptures.begin(), ruptures.end(),
              [](const S_POINT_DE_RUPTURE& a, const S_POINT_DE_RUPTURE& b) { return a.position < b.position; });
    // Each change point again between its final neighbours.
    for (;;) {
        size_t pire = ruptures.size();
        for (size_t r = 0; r < ruptures.size(); ++r) {
            const uint32_t debut = r ? ruptures[r - 1].position : 0;
            const uint32_t fin = r + 1 < ruptures.size() ? ruptures[r + 1].position : uint32_t(y.size());
            ruptures[r].p = p_de_rupture(y, debut, ruptures[r].position, fin);
            if (ruptures[r].p >= significativite && (pire == ruptures.size() || ruptures[r].p > ruptures[pire].p))
                pire = r;
        }
        if (pire == ruptures.size())
            return ruptures;
        ruptures.erase(ruptures.begin() + long(pire));
    }
}
