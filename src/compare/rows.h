// The rows of zirozev-compare: the comparison tree's rows in the table's
// order, each with a key, its values per run, the times within its scenario
// and its changes against the baseline run.
#ifndef ZIROZEV_COMPARE_ROWS_H
#define ZIROZEV_COMPARE_ROWS_H

#include "arblod.h"
#include "output.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t AUCUN = UINT32_MAX;

// A sequence of millions of records that grows by blocks: no copy of the
// whole as it grows, no memory taken beyond the last block, and an index
// read at nearly the cost of a vector's.
template <typename T>
struct S_SUITE_PAR_BLOCS {
    static constexpr size_t BITS_BLOC = 16;
    static constexpr size_t TAILLE_BLOC = size_t(1) << BITS_BLOC;

    std::vector<std::unique_ptr<T[]>> blocs;
    size_t nombre = 0;

    size_t size() const { return nombre; }
    T& operator[](size_t i) { return blocs[i >> BITS_BLOC][i & (TAILLE_BLOC - 1)]; }
    const T& operator[](size_t i) const { return blocs[i >> BITS_BLOC][i & (TAILLE_BLOC - 1)]; }
    void push_back(const T& valeur)
    {
        resize(nombre + 1);
        back() = valeur;
    }
    T& back() { return (*this)[nombre - 1]; }
    // n records, those beyond the old size left for the caller to fill.
    void resize(size_t n)
    {
        while (blocs.size() * TAILLE_BLOC < n)
            blocs.emplace_back(new T[TAILLE_BLOC]);
        nombre = n;
    }
};

// One step of a key: an element of the tree (containers included) under its
// parent step, with its rank among the siblings of the same label under the
// same parent (1 for the first).
struct S_ETAPE_CLE {
    const char* label;  // borrowed from the tree
    uint32_t parent;    // AUCUN at the top level
    uint32_t occurrence;
    uint32_t longueur_label;  // in bytes
    uint32_t longueur_texte;  // of its text in a key, "#n" included, in bytes
};

// A step with the length of its text in keys; borrows the label.
S_ETAPE_CLE cree_etape(uint32_t parent, uint32_t occurrence, std::string_view label);

// A row: an element of the tree, read in place.
struct S_LIGNE {
    const S_ROD_COMPARE* elt;  // borrowed from the tree
    uint32_t etape;            // its step in S_TABLE::etapes
    // Its scenario group (S_TABLE::scenarios): a SCENARIO row's own group,
    // the innermost scenario's group for the other rows.
    uint32_t groupe;
};

// Everything the writers show. Borrows the elements and labels of the
// comparison tree it was built from: valid until that tree is freed.
struct S_TABLE {
    uint32_t nb_runs = 0;
    uint32_t reference = 0;  // the baseline run, from 0
    uint32_t nb_fils = 1;    // threads that may measure and format rows
    double seuil = 10;       // percent
    S_SUITE_PAR_BLOCS<S_ETAPE_CLE> etapes;
    S_SUITE_PAR_BLOCS<S_LIGNE> lignes;
    // Groups of rows: 0 holds the rows outside every scenario, group g >= 1
    // the SCENARIO row scenarios[g] and the rows whose innermost scenario it
    // is.
    std::vector<uint32_t> scenarios{AUCUN};
    // Per group and run (index groupe * nb_runs + run): the value of the
    // group's first SEND or MESSAGE row that has one in the run, from which
    // the times within the scenario count.
    std::vector<int32_t> origines;
    // The characters of the widest key on a terminal.
    size_t largeur_cle_maximale = 0;
};

// The rows of the comparison tree with nb_runs columns, in the table's order
// (pre-order; procedures and WAITTIL give no row); borrows the tree.
// Up to nb_fils threads build it, and measure and format its rows later.
S_TABLE construit_table(const S_ROD_COMPARE* arbre, uint32_t nb_runs, uint32_t reference, double seuil,
                        uint32_t nb_fils);

T_TYPE_ROD type_ligne(const S_TABLE& table, uint32_t ligne);
std::string_view label_ligne(const S_TABLE& table, uint32_t ligne);

// SCENARIO, SEND and MESSAGE rows measure times; PRINT rows count.
bool mesure_un_temps(T_TYPE_ROD type);
bool a_un_temps_dans_scenario(T_TYPE_ROD type);

// The number compared across runs: the time within the scenario for SEND and
// MESSAGE rows, the value otherwise. False for an empty cell.
bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur);

// One row's cells in every run, read from the tree once for all of them.
struct S_MESURES {
    T_TYPE_ROD type = T_TYPE_ROD(0);
    std::vector<uint8_t> presents;
    std::vector<int32_t> valeurs;  // the table's numbers
    std::vector<int64_t> nombres;  // the compared numbers (see mesure)
};
// Fills mesures with the row's cells (borrows both; mesures keeps its memory
// from row to row).
void mesure_ligne(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures);

enum class T_DRAPEAU : uint8_t { aucun, nouveau, manquant, regression, amelioration, change };
const char* nom_drapeau(T_DRAPEAU drapeau);  // "" for aucun

struct S_CHANGEMENT {
    bool comparable = false;  // both runs have a value
    int64_t difference = 0;
    int64_t reference = 0;  // the baseline's number
    bool pourcentage_defini = false;  // false for a change from a baseline of 0
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
};
// The change in percent of the baseline's size (0 when it is not defined):
// worked out only where it is needed, the formats write it in integers.
double pourcentage(const S_CHANGEMENT& changement);

// A value against the baseline value. A change is beyond the threshold when
// its size is more than seuil percent of the baseline's size; from a baseline
// of 0 every change is (its percent is undefined).
S_CHANGEMENT evalue_changement(T_TYPE_ROD type, bool a_reference, int64_t reference, bool a_valeur,
                               int64_t valeur, double seuil);
S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, uint32_t run);
S_CHANGEMENT changement(const S_TABLE& table, const S_MESURES& mesures, uint32_t run);

// The flag that stands for a row over its runs: a regression before any
// other, else the flag of the last run that has one.
T_DRAPEAU pire_drapeau(T_DRAPEAU jusquici, T_DRAPEAU drapeau);
T_DRAPEAU drapeau_ligne(const S_TABLE& table, uint32_t ligne);

// Flags counted over every row and every run but the baseline.
struct S_RESUME {
    uint64_t lignes = 0, regressions = 0, manquants = 0, nouveaux = 0;
};
S_RESUME resume(const S_TABLE& table);
// Counts the flag of one cell but the baseline's into total.
void compte_drapeau(S_RESUME& total, T_DRAPEAU drapeau);
// Adds the counts of partie (rows apart from total's) to total.
void ajoute_resume(S_RESUME& total, const S_RESUME& partie);
// Writes the four counts of total (rows, regressions, missing, new), each
// after its text, then the last text: one summary for every format.
void ecrit_resume(S_TAMPON& tampon, const S_RESUME& total, const char* const (&textes)[5]);

// The key of a row: the labels of its steps from the top, divided by '/',
// each followed by "#n" when it is occurrence n >= 2 of its label under the
// same parent. In a label, '\\', '/', '#' and the control bytes are escaped
// (\\, \/, \#, \t, \xHH); other bytes are kept as they are.
void ajoute_cle(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne);
std::string cle(const S_TABLE& table, uint32_t ligne);

// Keys of rows taken one after another, as the writers take them in the
// table's order: the steps of the last key are kept with their text, and the
// next key writes only the steps it does not share with it (mostly its own).
struct S_CLES_SUIVIES {
    struct S_NIVEAU {
        uint32_t etape;
        size_t fin;      // bytes of texte up to the end of this step's text
        size_t largeur;  // the same in characters on a terminal
    };
    S_TAMPON texte = tampon_en_memoire();
    std::vector<S_NIVEAU> chemin;  // the last key's steps from the top
    std::vector<uint32_t> nouvelles;
};
// The key of the row; valid until the next call on cles (borrows both).
std::string_view cle_suivie(S_CLES_SUIVIES& cles, const S_TABLE& table, uint32_t ligne);
// The characters on a terminal of the key that cle_suivie answered last.
inline size_t largeur_cle_suivie(const S_CLES_SUIVIES& cles)
{
    return cles.chemin.empty() ? 0 : cles.chemin.back().largeur;
}

// A text with the control bytes and '\\' escaped as in keys (for file names
// and labels on a terminal).
void ajoute_echappe(S_TAMPON& tampon, std::string_view texte);

// Rows are measured and written in parts, each in a thread of its own: as
// many as the loading may use, fewer for few cells.
uint32_t nb_parts(const S_TABLE& table);
// Calls mesure(debut, fin, part) on the consecutive ranges [debut, fin) of
// all rows, part from 0 to nb_parts - 1, and returns once all are done. A
// part counts in variables of its own and stores its result once at its end.
void mesure_en_parallele(const S_TABLE& table,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure);
// What a writer keeps from one row to the next: its keys, the row's cells,
// and room for its changes (one per run). Each formatting thread has its
// own, on cache lines of its own.
struct alignas(64) S_SUIVI_LIGNES {
    S_CLES_SUIVIES cles;
    S_MESURES mesures;
    std::vector<S_CHANGEMENT> changements;
};
// Writes every row in order with ecrit(sortie, ligne, suivi): for many
// cells, threads format batches of rows, each with a suivi of its own, while
// this thread writes the batches in order (see formate_en_ordre).
void ecrit_en_parallele(
    S_TAMPON& tampon, const S_TABLE& table,
    const std::function<void(S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi)>& ecrit);

#endif
