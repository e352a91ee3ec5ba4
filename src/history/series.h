// Each key's series over the campaigns: one point per campaign where it has
// a value (the median of its runs, their number and spread), and the
// series' change points.
#ifndef ZIROZEV_HISTORY_SERIES_H
#define ZIROZEV_HISTORY_SERIES_H

#include "history/store.h"

#include <cstdint>
#include <vector>

struct S_POINT_SERIE {
    uint32_t campagne;  // in S_SERIES::campagnes
    int64_t mediane2;   // twice the median of its runs
    uint32_t runs;      // the runs that have a value
    int64_t etendue;    // the largest value minus the smallest
};

struct S_RUPTURE {
    uint32_t point;  // the first point after the change
    // Four times the medians of the points' medians before it (back to the
    // previous change point) and after it (on to the next).
    int64_t avant4, apres4;
    double p;
};

struct S_SERIE {
    uint32_t cle;  // in S_SERIES::cles
    std::vector<S_POINT_SERIE> points;
    std::vector<S_RUPTURE> ruptures;
};

struct S_SERIES {
    std::vector<S_CAMPAGNE_HISTOIRE> campagnes;  // oldest first
    std::vector<S_CLE_HISTOIRE> cles;
    std::vector<S_SERIE> series;  // one per key, in the order of cles
};

// The series of the campaigns of portee, without their change points.
S_SERIES lit_series(S_HISTORIQUE& historique, const S_PORTEE& portee);

// The change points are found on the points' medians as sign(x) ln(1 + |x|):
// a step by a factor and a noise of a few percent keep their size whatever
// the element's scale, and 0 and below stay defined.
double echelle_de_rupture(int64_t mediane2);
// Fills the change points of every series (trouve_ruptures).
void trouve_ruptures_des_series(S_SERIES& series, double significativite);

// The change in percent of a change point's median before, as a fraction
// for ajoute_quotient; false when the median before is 0.
bool fraction_pourcentage(const S_RUPTURE& rupture, int64_t* numerateur, int64_t* denominateur);

#endif
