// The rows of zirozev-compare: the comparison tree's rows in the table's
// order, each with a key, its values per run, the times within its scenario
// and its changes against the baseline run.
#ifndef ZIROZEV_COMPARE_ROWS_H
#define ZIROZEV_COMPARE_ROWS_H

#include "arblod.h"
#include "compare_output.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t AUCUN = UINT32_MAX;

// One step of a key: an element of the tree (containers included) under its
// parent step, with its rank among the siblings of the same label under the
// same parent (1 for the first).
struct S_ETAPE_CLE {
    uint32_t parent;  // AUCUN at the top level
    uint32_t occurrence;
    std::string_view label;  // borrowed from the tree
    uint32_t longueur_texte = 0;  // of its text in a key, in bytes
    uint32_t largeur_texte = 0;   // the same in characters (UTF-8 taken as such)
    bool texte_tel_quel = false;  // that text is the label itself
};

// A step with the length and width of its text in keys; borrows the label.
S_ETAPE_CLE cree_etape(uint32_t parent, uint32_t occurrence, std::string_view label);

struct S_LIGNE {
    T_TYPE_ROD type;  // ELT_MESSAGE, ELT_SEND, ELT_PRINT or ELT_SCENARIO
    uint32_t etape;   // its step in S_TABLE::etapes
    // Its scenario group (S_TABLE::scenarios): a SCENARIO row's own group,
    // the innermost scenario's group for the other rows.
    uint32_t groupe;
};

// Everything the writers show. Borrows the labels of the comparison tree it
// was built from: valid until that tree is freed.
struct S_TABLE {
    uint32_t nb_runs = 0;
    uint32_t reference = 0;  // the baseline run, from 0
    double seuil = 10;       // percent
    std::vector<S_ETAPE_CLE> etapes;
    std::vector<S_LIGNE> lignes;
    // Groups of rows: 0 holds the rows outside every scenario, group g >= 1
    // the SCENARIO row scenarios[g] and the rows whose innermost scenario it
    // is.
    std::vector<uint32_t> scenarios{AUCUN};
    // Per row and run (index ligne * nb_runs + run): the table's number, and
    // for SEND and MESSAGE rows the time within the scenario.
    std::vector<uint8_t> presents;
    std::vector<int32_t> valeurs;
    std::vector<int64_t> temps;

    size_t cellule(uint32_t ligne, uint32_t run) const { return size_t(ligne) * nb_runs + run; }
};

// The rows of the comparison tree with nb_runs columns, in the table's order
// (pre-order; procedures and WAITTIL give no row); borrows the tree.
S_TABLE construit_table(const S_ROD_COMPARE* arbre, uint32_t nb_runs, uint32_t reference, double seuil);

// SCENARIO, SEND and MESSAGE rows measure times; PRINT rows count.
bool mesure_un_temps(T_TYPE_ROD type);
bool a_un_temps_dans_scenario(T_TYPE_ROD type);
const char* nom_type(T_TYPE_ROD type);

// The number compared across runs: the time within the scenario for SEND and
// MESSAGE rows, the value otherwise. False for an empty cell.
bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur);

enum class T_DRAPEAU : uint8_t { aucun, nouveau, manquant, regression, amelioration, change };
const char* nom_drapeau(T_DRAPEAU drapeau);  // "" for aucun

struct S_CHANGEMENT {
    bool comparable = false;  // both runs have a value
    int64_t difference = 0;
    int64_t reference = 0;  // the baseline's number
    bool pourcentage_defini = false;  // false for a change from a baseline of 0
    double pourcentage = 0;
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
};

// A value against the baseline value. A change is beyond the threshold when
// its size is more than seuil percent of the baseline's size; from a baseline
// of 0 every change is (its percent is undefined).
S_CHANGEMENT evalue_changement(T_TYPE_ROD type, bool a_reference, int64_t reference, bool a_valeur,
                               int64_t valeur, double seuil);
S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, uint32_t run);

// The flag that stands for a row over its runs: a regression before any
// other, else the flag of the last run that has one.
T_DRAPEAU pire_drapeau(T_DRAPEAU jusquici, T_DRAPEAU drapeau);
T_DRAPEAU drapeau_ligne(const S_TABLE& table, uint32_t ligne);

// Flags counted over every row and every run but the baseline.
struct S_RESUME {
    uint64_t lignes = 0, regressions = 0, manquants = 0, nouveaux = 0;
};
S_RESUME resume(const S_TABLE& table);

// The key of a row: the labels of its steps from the top, divided by '/',
// each followed by "#n" when it is occurrence n >= 2 of its label under the
// same parent. In a label, '\\', '/', '#' and the control bytes are escaped
// (\\, \/, \#, \t, \xHH); other bytes are kept as they are.
void ajoute_cle(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne);
std::string cle(const S_TABLE& table, uint32_t ligne);
// The characters of the key on a terminal, each UTF-8 sequence one.
size_t largeur_cle(const S_TABLE& table, uint32_t ligne);

// A text with the control bytes and '\\' escaped as in keys (for file names
// and labels on a terminal).
void ajoute_echappe(S_TAMPON& tampon, std::string_view texte);

#endif
