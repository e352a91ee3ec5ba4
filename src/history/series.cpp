// The points of the series, read campaign by campaign, and their change
// points.
#include "history/series.h"

#include "compare/statistics.h"
#include "history/change_points.h"

#include <cmath>

// Builds one series per key while the store hands over its campaigns in order, then, in a separate
// call, finds where each series changes level. Medians stay integers, doubled once for a
// campaign's runs and again for a segment of points, so that halves are exact; only the search for
// change points uses floating point.
S_SERIES lit_series(S_HISTORIQUE& historique, const S_PORTEE& portee)
{
    S_SERIES series;
    std::vector<int64_t> valeurs;
    historique.lit(portee, series.cles, [&](const S_CAMPAGNE_LUE& lue) {
        const uint32_t campagne = uint32_t(series.campagnes.size());
        series.campagnes.push_back(*lue.campagne);
        // The store appends a campaign's new keys to cles before this callback, so the series are
        // extended here until every number in lue.cles has one.
        while (series.series.size() < series.cles.size())
            series.series.push_back({uint32_t(series.series.size()), {}, {}});
        for (size_t k = 0; k < lue.cles.size(); ++k) {
            valeurs.clear();
            for (const S_VALEURS_RUN& run : lue.runs)
                if (run.presents[k])
                    valeurs.push_back(run.valeurs[k]);
            // A campaign where no run has the key leaves no point, so positions in points are not
            // campaign numbers.
            if (valeurs.empty())
                continue;
            const uint32_t n = uint32_t(valeurs.size());
            const int64_t mediane2 = mediane_double(valeurs.data(), n);
            series.series[lue.cles[k]].points.push_back({campagne, mediane2, n, etendue(valeurs.data(), n)});
        }
    });
    return series;
}

double echelle_de_rupture(int64_t mediane2)
{
    // A mediane2 of 7 is a median of 3.5 and gives ln 4.5, about 1.504; -7 gives -1.504.
    const double x = double(mediane2) / 2;
    return std::copysign(std::log1p(std::fabs(x)), x);
}

void trouve_ruptures_des_series(S_SERIES& series, double significativite)
{
    std::vector<double> y;
    std::vector<int64_t> medianes;
    for (S_SERIE& serie : series.series) {
        y.clear();
        for (const S_POINT_SERIE& point : serie.points)
            y.push_back(echelle_de_rupture(point.mediane2));
        const std::vector<S_POINT_DE_RUPTURE> trouves = trouve_ruptures(y, significativite);
        serie.ruptures.clear();
        for (size_t r = 0; r < trouves.size(); ++r) {
            // Each side reaches only to the neighbouring change point: with 10 points and changes
            // at 3 and 7, the first compares points 0-2 with 3-6, the second 3-6 with 7-9.
            const uint32_t debut = r ? trouves[r - 1].position : 0;
            const uint32_t fin = r + 1 < trouves.size() ? trouves[r + 1].position : uint32_t(serie.points.size());
            // The inputs are already doubled, and doubling their median makes four times: medians
            // 5 and 7 come as 10 and 14 and give 24, which is 4 x 6.
            const auto mediane4 = [&](uint32_t de, uint32_t a) {
                medianes.clear();
                for (uint32_t k = de; k < a; ++k)
                    medianes.push_back(serie.points[k].mediane2);
                return mediane_double(medianes.data(), uint32_t(medianes.size()));
            };
            serie.ruptures.push_back(
                {trouves[r].position, mediane4(debut, trouves[r].position), mediane4(trouves[r].position, fin), trouves[r].p});
        }
    }
}

bool fraction_pourcentage(const S_RUPTURE& rupture, int64_t* numerateur, int64_t* denominateur)
{
    // The factor of four cancels out: 40 to 50 gives 1000/40, or 25 percent. The absolute value
    // below keeps the sign that of the change: -40 to -20 gives 2000/40, a rise of 50 percent.
    if (!rupture.avant4)
        return false;
    *numerateur = (rupture.apres4 - rupture.avant4) * 100;
    *denominateur = rupture.avant4 < 0 ? -rupture.avant4 : rupture.avant4;
    return true;
}
