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

// The test of sides of several runs (--test): the moderated t or Welch's t
// on the logarithms, or the Mann-Whitney U test on the numbers.
enum class T_TEST : uint8_t { modere, welch, u };
// How alpha holds over the rows tested (--correction): Benjamini-Hochberg's
// false discovery rate, or each row alone.
enum class T_CORRECTION : uint8_t { benjamini_hochberg, aucune };

// What makes a change a flagged one, as the command line sets it.
struct S_SEUILS {
    double pourcentage = 10;         // --threshold
    int64_t changement_minimum = 0;  // --min-change, in the row's unit
    double alpha = 0.05;             // --alpha
    T_TEST test = T_TEST::modere;
    T_CORRECTION correction = T_CORRECTION::benjamini_hochberg;
};

// The test of a row's sides, decided once for the whole table: its
// p-value, the p-value adjusted over the rows tested (p itself without
// correction), and on the logarithms the ratio of the candidates' typical
// value to the baseline's (of their geometric means) with the factor of its
// interval (from ratio / factor to ratio x factor). NaN where the row is not
// tested, or has no such number. A plain record, which the table keeps for
// every row.
struct S_DECISION {
    double p, p_ajuste;
    double rapport, facteur_intervalle;
};
inline constexpr S_DECISION PAS_DE_DECISION = {NAN, NAN, NAN, NAN};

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
    // spreads (largest minus smallest), the p-value and the adjusted one;
    // the ratio of the candidates' typical value to the baseline's (the
    // mean logs' on the logarithms, else the medians'), with its interval
    // where the test gives one. NaN for one run against one run.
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
    double p_ajuste = std::nan("");
    double rapport = std::nan(""), rapport_bas = std::nan(""), rapport_haut = std::nan("");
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
// arrays are sorted in place), with the row's decision: medians, spreads,
// the change of the medians, p, the ratio; flagged only beyond the
// thresholds with the adjusted p below seuils.alpha, and on the logarithms
// only when the ratio goes the medians' way.
S_CHANGEMENT compare_cotes(T_TYPE_ROD type, int64_t* reference, uint32_t nb_reference, int64_t* valeurs,
                           uint32_t nb_valeurs, const S_SEUILS& seuils, bool hausse_fatale,
                           const S_DECISION& decision);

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
