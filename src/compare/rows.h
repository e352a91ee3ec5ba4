// The rows of zirozev-compare: the union's rows in its order, each with a
// key, its cells per run and its changes against the baseline.
#ifndef ZIROZEV_COMPARE_ROWS_H
#define ZIROZEV_COMPARE_ROWS_H

#include "compare/align.h"
#include "compare/changes.h"
#include "compare/keys.h"
#include "compare/log_tests.h"
#include "compare/output.h"
#include "work_team.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A row: an element of the union that has cells.
struct S_LIGNE {
    uint32_t cellules;  // its row in the union's cells
    uint32_t etape;     // its step in S_TABLE::etapes
    // Its scenario group (S_TABLE::scenarios): a SCENARIO row's own group,
    // the innermost scenario's group for the other rows.
    uint32_t groupe;
    T_TYPE_ROD type;
};

// How the rows are spread over threads.
struct S_PARALLELISME {
    uint32_t nb_ouvriers = 1;  // threads that may measure and format rows
    // Cells below which one more thread would cost more than it saves, and
    // the cells of a batch of rows formatted at once.
    size_t cellules_par_part = size_t(1) << 16;
    size_t cellules_par_lot = size_t(1) << 13;
};

// What is compared with what, read from the command line.
struct S_COMPARAISON {
    std::vector<uint32_t> references;  // the baseline runs, from 0, in order
    std::vector<uint32_t> candidats;   // the runs compared with them
    S_SEUILS seuils;
    // A side with fewer runs that gave rows leaves the gate undecided
    // (--min-runs).
    uint32_t runs_minimum = 1;
};

// Everything the writers show. Borrows the union it was built from.
struct S_TABLE {
    const S_UNION* campagne = nullptr;
    uint32_t nb_runs = 0;
    S_COMPARAISON comparaison;
    std::vector<uint8_t> est_reference;  // per run
    // Several baseline runs: one comparison per row, the candidate side
    // against the baseline side; else one per candidate run.
    bool par_cotes = false;
    // Sides too small for any p-value below alpha: nothing is flagged.
    bool trop_peu_de_runs = false;
    // Per run, whether it gave rows; the runs of each side that did, and
    // whether a side has fewer than comparaison.runs_minimum.
    std::vector<uint8_t> a_des_lignes;
    uint32_t references_avec_lignes = 0, candidats_avec_lignes = 0;
    bool sous_le_minimum = false;
    // Sides: each row's decision (decide_lignes), the prior of the moderated
    // t, and the rows tested, which the correction counts.
    S_SUITE_PAR_BLOCS<S_DECISION> decisions;
    S_A_PRIORI a_priori;
    uint64_t lignes_testees = 0;
    S_PARALLELISME parallelisme;
    S_SUITE_PAR_BLOCS<S_ETAPE_CLE> etapes;
    S_SUITE_PAR_BLOCS<S_LIGNE> lignes;
    // Groups of rows: 0 holds the rows outside every scenario, group g >= 1
    // the SCENARIO row scenarios[g] and the rows whose innermost scenario it
    // is.
    std::vector<uint32_t> scenarios{AUCUN};
    // The rows paired by a guess (S_UNION::ambiguites), by row, run and
    // other row.
    std::vector<S_AMBIGUITE> ambiguites;
    std::vector<uint64_t> lignes_ambigues;  // a bit per row of the union's cells
    // PRINT rows whose rise is a regression (--fail-on-rise), per row; empty
    // when no row is.
    std::vector<uint8_t> hausses_fatales;
    // The characters of the widest key on a terminal.
    size_t largeur_cle_maximale = 0;
};

// A table of no row yet over the union's cells: the comparison, the roles
// of the runs, whether sides are compared and whether they are too small;
// borrows the union.
S_TABLE table_sans_lignes(const S_UNION& campagne, const S_COMPARAISON& comparaison,
                          const S_PARALLELISME& parallelisme);
// Once a table's rows are there: with sides, every row's decision
// (decide_lignes).
void acheve_table(S_TABLE& table);
// The rows of the union in its order (pre-order; procedures and WAITTIL
// give no row); borrows it. Threads build it, and measure and format its
// rows later, as parallelisme says.
S_TABLE construit_table(const S_UNION& campagne, const S_COMPARAISON& comparaison,
                        const S_PARALLELISME& parallelisme);

// Whether the gate cannot decide, whatever the rows: no candidate run, sides
// too small for the test, or a side below --min-runs.
bool verdict_impossible(const S_TABLE& table);

// The comparisons of a row: one per candidate run, or one of the sides.
inline uint32_t nb_comparaisons(const S_TABLE& table)
{
    return table.par_cotes ? 1 : uint32_t(table.comparaison.candidats.size());
}

std::string_view label_ligne(const S_TABLE& table, uint32_t ligne);

// SEND and MESSAGE rows are compared by their own time, the others by their
// value.
bool compare_le_temps_propre(T_TYPE_ROD type);

// One row's cells in every run, read once for all of them.
struct S_MESURES {
    T_TYPE_ROD type = T_TYPE_ROD(0);
    std::vector<uint8_t> presents;
    std::vector<int32_t> valeurs;  // zirozev's numbers
    std::vector<int64_t> nombres;  // the compared numbers
    std::vector<int64_t> reference, candidats;  // room for the sides
    // Whether another pairing as good gives the row other numbers in some
    // run; if so per run AUCUNE, SANS_NOMBRE (ambiguous, without a number in
    // any pairing) or AVEC_NOMBRES, with the smallest and largest compared
    // number it can have.
    bool ambigue = false;
    enum : uint8_t { AUCUNE, SANS_NOMBRE, AVEC_NOMBRES };
    std::vector<uint8_t> ambigus;
    std::vector<int64_t> plus_petits, plus_grands;
};
// Fills mesures with the row's cells (mesures keeps its memory).
void mesure_ligne(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures);
// The numbers of the measured row's sides into mesures.reference and
// mesures.candidats, the runs without a value left out.
void separe_cotes(const S_TABLE& table, S_MESURES& mesures);
// The compared number of a row in a run; false for an empty cell.
bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur);

// With sides, the candidate runs that lack the measured row where that
// makes it missing: every baseline run that gave rows holds it, or no
// candidate run does while a baseline run does. Answers how many; the runs,
// in order, into runs when it is not null.
uint32_t candidats_sans_la_ligne(const S_TABLE& table, const S_MESURES& mesures, std::vector<uint32_t>* runs);

// Comparison c of the measured row.
S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures, uint32_t c);
// The same, measured here.
S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, uint32_t c);
// The worst flag of the row's comparisons (pire_drapeau).
T_DRAPEAU drapeau_ligne(const S_TABLE& table, uint32_t ligne);
// Whether a comparison of the row has a flag or is ambiguous.
bool ligne_signalee(const S_TABLE& table, uint32_t ligne);

S_RESUME resume(const S_TABLE& table);
// Writes the four counts of total (rows, regressions, missing, new), each
// after its text, then the last text: one summary for every format.
void ecrit_resume(S_TAMPON& tampon, const S_RESUME& total, const char* const (&textes)[5]);

void ajoute_cle(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne);
std::string cle(const S_TABLE& table, uint32_t ligne);

// Rows are measured and written in parts, each in a thread of its own: as
// many as the loading may use, fewer for few cells.
uint32_t nb_parts(const S_TABLE& table);
// Calls mesure(debut, fin, part) on consecutive ranges [debut, fin) that
// cover all rows, each range once, in parts from 0 to nb_parts - 1 at the
// same time, and returns once all are done; a part may get several ranges,
// in any order. A call counts in variables of its own, adds what the part
// holds so far, and stores the sum once at its end.
void mesure_en_parallele(const S_TABLE& table,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure);
// The same as a job of a team of nb_parts threads, for a pass of several
// such jobs that starts its threads once.
void mesure_en_parallele(const S_TABLE& table, S_EQUIPE& equipe,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure);
// What a writer keeps from one row to the next: its keys, the row's cells
// and its changes (one per comparison). Each formatting thread has its own,
// on cache lines of its own.
struct alignas(64) S_SUIVI_LIGNES {
    S_CLES_SUIVIES cles;
    S_MESURES mesures;
    std::vector<S_CHANGEMENT> changements;
    S_TAMPON mesures_texte = tampon_en_memoire();  // a writer's draft of one cell
    std::vector<uint32_t> runs;  // a writer's list of runs
};
// The key of the row, and its changes into suivi.changements.
std::string_view cle_suivie(S_SUIVI_LIGNES& suivi, const S_TABLE& table, uint32_t ligne);
void mesure_changements(S_SUIVI_LIGNES& suivi, const S_TABLE& table, uint32_t ligne);
// Writes the rows of `lignes` (all rows when null) in order with
// ecrit(sortie, ligne, suivi): for many cells, a team formats batches of
// rows, each thread with a suivi of its own, while this thread writes the
// batches in order (ecrit_en_ordre, ordered_output.h); a failed write ends
// the program (status 7) once the team is done.
void ecrit_en_parallele(
    S_TAMPON& tampon, const S_TABLE& table, const std::vector<uint32_t>* lignes,
    const std::function<void(S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi)>& ecrit);

#endif
