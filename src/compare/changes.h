// A row's change against the baseline: one run against one baseline run, or
// a side of candidate runs against a side of baseline runs; its flag under
// the thresholds, and the flags counted.
#ifndef ZIROZEV_COMPARE_CHANGES_H
#define ZIROZEV_COMPARE_CHANGES_H

#include "arblod.h"
#include "compare/statistics.h"

#include <cmath>
#include <cstdint>

enum class T_DRAPEAU : uint8_t { aucun, nouveau, manquant, regression, amelioration, change };
const char* nom_drapeau(T_DRAPEAU drapeau);  // "" for aucun

// What makes a change a flagged one, as the command line sets it.
struct S_SEUILS {
    double pourcentage = 10;         // --threshold
    int64_t changement_minimum = 0;  // --min-change, in the row's unit
    double alpha = 0.05;             // --alpha
};

// Numbers are kept doubled: a median of an even count of runs is exact.
struct S_CHANGEMENT {
    bool comparable = false;  // both sides have a value
    // The baseline's number (median) and the compared one, doubled; the
    // medians of sides are there when the side has a value.
    int64_t reference2 = 0;
    int64_t valeur2 = 0;
    int64_t difference2 = 0;
    bool pourcentage_defini = false;  // false for a change from a baseline of 0
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
    // Sides of several runs: the runs with a value on each side, their
    // spreads (largest minus smallest) and the p-value; p is NaN for one run
    // against one run.
    uint32_t nb_reference = 0, nb_valeurs = 0;
    int64_t etendue_reference = 0, etendue_valeurs = 0;
    double p = std::nan("");
    // Sides: the candidate runs that lack the row where it is missing (its
    // flag then, but for a regression of the others).
    uint32_t candidats_manquants = 0;
    // An ambiguous row: another pairing as good gives a run of the
    // comparison another number. The compared number (doubled; for sides
    // the candidates' median) at its smallest and at its largest, and the
    // flag under the pairing worst for the gate: the candidate runs at their
    // largest, the baseline runs at their smallest.
    bool ambigu = false;
    int64_t plus_petit2 = 0, plus_grand2 = 0;
    T_DRAPEAU drapeau_pire = T_DRAPEAU::aucun;
};
// The change in percent of the baseline's size (0 when it is not defined):
// worked out only where it is needed, the formats write it in integers.
double pourcentage(const S_CHANGEMENT& changement);

// SCENARIO, SEND and MESSAGE rows measure times; PRINT rows count.
bool mesure_un_temps(T_TYPE_ROD type);

// A value against the baseline value. A change is beyond the thresholds when
// its size is more than seuils.pourcentage percent of the baseline's size
// (every change from 0 is) and more than seuils.changement_minimum. Beyond
// them, a time is a regression or an improvement; a counter has changed,
// and is a regression when it rose and hausse_fatale says so (--fail-on-rise).
S_CHANGEMENT evalue_changement(T_TYPE_ROD type, bool a_reference, int64_t reference, bool a_valeur,
                               int64_t valeur, const S_SEUILS& seuils, bool hausse_fatale);
// A side against the baseline side, nb numbers each (either may be 0; the
// arrays are sorted in place): medians, spreads, the change of the medians
// and the Mann-Whitney U test; flagged only beyond the thresholds with p
// below seuils.alpha.
S_CHANGEMENT compare_cotes(T_TYPE_ROD type, int64_t* reference, uint32_t nb_reference, int64_t* valeurs,
                           uint32_t nb_valeurs, const S_SEUILS& seuils, bool hausse_fatale,
                           S_DISTRIBUTIONS_U& distributions);

// An ambiguous row that only the pairing worst for the gate makes a
// regression.
inline bool regression_sous_un_autre_appariement(const S_CHANGEMENT& changement)
{
    return changement.ambigu && changement.drapeau != T_DRAPEAU::regression &&
           changement.drapeau_pire == T_DRAPEAU::regression;
}

// The flag that stands for a row over its comparisons: a regression before
// any other, else the flag of the last one that has one.
T_DRAPEAU pire_drapeau(T_DRAPEAU jusquici, T_DRAPEAU drapeau);

// Flags counted over every row and comparison: a row missing from
// candidate runs counts once, also beside a regression; ambiguous rows, and
// those of them that only the pairing worst for the gate makes regressions.
struct S_RESUME {
    uint64_t lignes = 0, regressions = 0, manquants = 0, nouveaux = 0;
    uint64_t ambigues = 0, regressions_ambigues = 0;
};
void compte_changement(S_RESUME& total, const S_CHANGEMENT& changement);
// Adds the counts of partie (rows apart from total's) to total.
void ajoute_resume(S_RESUME& total, const S_RESUME& partie);

#endif
