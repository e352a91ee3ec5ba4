#include "compare/statistics.h"

#include <algorithm>
#include <cassert>
#include <cmath>

int64_t mediane_double(int64_t* nombres, uint32_t n)
{
    std::sort(nombres, nombres + n);
    return n % 2 ? 2 * nombres[n / 2] : nombres[n / 2 - 1] + nombres[n / 2];
}

int64_t etendue(const int64_t* tries, uint32_t n)
{
    return n ? tries[n - 1] - tries[0] : 0;
}

namespace {

// The number of ways of each rank sum (doubled mid-ranks) of nx of the
// pooled numbers, whose ties are given by bit i of egalites: sorted numbers
// i and i + 1 are equal.
std::vector<double> distribution(uint32_t nx, uint32_t n, uint64_t egalites)
{
    std::vector<uint32_t> rangs(n);
    for (uint32_t debut = 0; debut < n;) {
        uint32_t fin = debut + 1;
        while (fin < n && (egalites >> (fin - 1) & 1))
            ++fin;
        // Doubled mid-rank of ranks debut + 1 to fin.
        for (uint32_t i = debut; i < fin; ++i)
            rangs[i] = debut + 1 + fin;
        debut = fin;
    }
    const uint32_t somme_maximum = n * (n + 1);
    // facons[k * (somme_maximum + 1) + s]: subsets of k numbers, rank sum s.
    std::vector<double> facons(size_t(nx + 1) * (somme_maximum + 1), 0);
    facons[0] = 1;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = std::min(i + 1, nx); k >= 1; --k) {
            double* ligne = &facons[size_t(k) * (somme_maximum + 1)];
            const double* precedente = &facons[size_t(k - 1) * (somme_maximum + 1)];
            for (uint32_t s = somme_maximum; s >= rangs[i]; --s)
                ligne[s] += precedente[s - rangs[i]];
        }
    return std::vector<double>(facons.end() - (somme_maximum + 1), facons.end());
}

}  // namespace

double p_mann_whitney(const int64_t* x, uint32_t nx, const int64_t* y, uint32_t ny,
                      S_DISTRIBUTIONS_U& distributions)
{
    const uint32_t n = nx + ny;
    std::vector<std::pair<int64_t, bool>>& tous = distributions.tous;
    tous.clear();
    for (uint32_t i = 0; i < nx; ++i)
        tous.emplace_back(x[i], true);
    for (uint32_t i = 0; i < ny; ++i)
        tous.emplace_back(y[i], false);
    std::sort(tous.begin(), tous.end());
    // Doubled mid-ranks; the rank sum of x; the ties.
    int64_t somme_x = 0;
    uint64_t egalites = 0;
    double correction_egalites = 0;  // sum of t^3 - t over the groups of ties
    for (uint32_t debut = 0; debut < n;) {
        uint32_t fin = debut + 1;
        while (fin < n && tous[fin].first == tous[debut].first) {
            if (fin - 1 < 64)
                egalites |= uint64_t(1) << (fin - 1);
            ++fin;
        }
        for (uint32_t i = debut; i < fin; ++i)
            if (tous[i].second)
                somme_x += debut + 1 + fin;
        const double t = fin - debut;
        correction_egalites += t * t * t - t;
        debut = fin;
    }
    const int64_t moyenne = int64_t(nx) * (n + 1);  // of the doubled rank sum
    const int64_t ecart = somme_x > moyenne ? somme_x - moyenne : moyenne - somme_x;
    if (n <= TAILLE_EXACTE_MAXIMUM) {
        auto trouve = distributions.connues.find({egalites, nx * 64 + n});
        if (trouve == distributions.connues.end()) {
            S_DISTRIBUTIONS_U::S_DISTRIBUTION nouvelle;
            nouvelle.facons = distribution(nx, n, egalites);
            nouvelle.p.assign(nouvelle.facons.size(), std::nan(""));
            trouve = distributions.connues.emplace(std::make_pair(egalites, nx * 64 + n), std::move(nouvelle)).first;
        }
        // The rank sum lies within the distribution, so its distance from
        // the mean does too.
        assert(size_t(ecart) < trouve->second.p.size());
        double& p = trouve->second.p[size_t(ecart)];
        if (std::isnan(p)) {
            const std::vector<double>& facons = trouve->second.facons;
            double total = 0, au_moins_aussi_loin = 0;
            for (size_t s = 0; s < facons.size(); ++s) {
                total += facons[s];
                const int64_t distance = int64_t(s) > moyenne ? int64_t(s) - moyenne : moyenne - int64_t(s);
                if (distance >= ecart)
                    au_moins_aussi_loin += facons[s];
            }
            p = std::min(1.0, au_moins_aussi_loin / total);
        }
        return p;
    }
    // U of the larger side, in plain units; its mean and deviation with ties.
    const double u = double(ecart) / 2 + double(nx) * ny / 2;
    const double moyenne_u = double(nx) * ny / 2;
    const double variance = double(nx) * ny / 12 * ((n + 1) - correction_egalites / (double(n) * (n - 1)));
    if (variance <= 0)
        return 1;
    const double z = (u - moyenne_u - 0.5) / std::sqrt(variance);
    return std::clamp(std::erfc(z / std::sqrt(2.0)), 0.0, 1.0);
}

double p_minimum(uint32_t nx, uint32_t ny)
{
    if (!nx || !ny)
        return 1;
    // Each side tied at a number of its own: no other split lies as far
    // from the mean but, when nx == ny, its mirror; beyond the exact sizes,
    // the tie correction shrinks the variance the most.
    const std::vector<int64_t> x(nx, 1), y(ny, 0);
    S_DISTRIBUTIONS_U distributions;
    return p_mann_whitney(x.data(), nx, y.data(), ny, distributions);
}
