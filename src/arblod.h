// Report element records, their creation, destruction and merge, and
// quoted parameter n of a line text.
#ifndef ZIROZEV_ARBLOD_H
#define ZIROZEV_ARBLOD_H

#include "arena.h"
#include "report_line.h"

#include <cstddef>
#include <cstdint>
#include <memory>

typedef uint32_t T_ENTIER_POSITIF;
typedef int T_BOOLEAN;
typedef void T_VOID;

// Element kinds; 0 stands for no element, 0 and values above 6 are invalid.
enum T_TYPE_ROD : uint32_t {
    ELT_MESSAGE = 1,
    ELT_SEND = 2,
    ELT_PRINT = 3,
    ELT_PROCEDURE = 4,
    ELT_SCENARIO = 5,
    ELT_WAITTIL = 6
};

struct S_ELT_ROD;
struct S_BLOC_ROD;
struct S_SCENARIO_ROD;

// Handle of an element of any kind; a list is the handle of its first element.
union PU_ELTS_ROD {
    S_ELT_ROD* u_elt;
    S_BLOC_ROD* u_bloc;
    S_SCENARIO_ROD* u_scenario;
};

// The column of a cell that holds no value.
constexpr T_ENTIER_POSITIF AUCUNE_COLONNE = UINT32_MAX;
// The colonne of an element whose values are all in its colonnes block.
constexpr T_ENTIER_POSITIF COLONNES_A_PART = UINT32_MAX - 1;

// Common part; MESSAGE, SEND and PRINT elements are exactly this record.
// Values are the numbers that the table shows. An element holds its first
// value in place (colonne, valeur); from the second one on, colonne is
// COLONNES_A_PART and colonnes holds them all: one number per column, then
// one presence bit per column, the column count standing just before the
// numbers. Containers have no value (colonne AUCUNE_COLONNE).
struct S_ELT_ROD {
    T_TYPE_ROD type;
    T_ENTIER_POSITIF colonne;
    const char* label;
    PU_ELTS_ROD suivant;
    union {
        int32_t valeur;
        int32_t* colonnes;
    };
};

// PROCEDURE and WAITTIL containers.
struct S_BLOC_ROD {
    S_ELT_ROD commun;
    PU_ELTS_ROD fils;
};

struct S_SCENARIO_ROD {
    S_ELT_ROD commun;
    PU_ELTS_ROD debut;
    PU_ELTS_ROD elts;
    PU_ELTS_ROD fin;
};

// The keyword of the kind in a row: "MESSAGE", "SEND", "PRINT" or
// "SCENARIO"; null for the kinds without a row of their own and invalid
// kinds.
const char* mot_cle_type(T_TYPE_ROD type);

// A tree with the memory that holds its records and labels.
struct S_ARBRE_ROD {
    PU_ELTS_ROD racine;
    S_ARENE_ROD arene;
};

// The writer's name for an element of the comparison tree.
typedef S_ELT_ROD S_ROD_COMPARE;

// The reference extraction of quoted parameter n of a line text, one
// parameter at a time from the start of the text. Only the tests call it:
// they hold the scanner's own extraction, which takes every parameter of a
// coded line in one walk of its bytes (report_line.h), against it.
const char* recherche_nieme_parametre(T_ENTIER_POSITIF n, const char* chaine_origine);
T_VOID extrait_nieme_parametre(T_ENTIER_POSITIF n, char* destination, const char* chaine_origine);

// Creation in an arena (borrowed); the label must live as long as the
// tree. Trees that are merged together take their labels from one store
// (labels.h): the merge tells labels apart by their pointers. An element of kinds 1, 2, 3 and 5 holds valeur in column num_rod
// of nb_rods columns.
T_VOID affecte_nouveau_elt_rod(PU_ELTS_ROD noeud, T_TYPE_ROD type, const char* label, int32_t valeur,
                               T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods);
S_ELT_ROD* cree_elt_rod(S_ARENE_ROD* arene, T_TYPE_ROD type, const char* label, int32_t valeur,
                        T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods);
S_SCENARIO_ROD* cree_scenario(S_ARENE_ROD* arene, const char* label, int32_t valeur, PU_ELTS_ROD debut,
                              PU_ELTS_ROD elts, PU_ELTS_ROD fin, T_ENTIER_POSITIF num_rod,
                              T_ENTIER_POSITIF nb_rods);
S_BLOC_ROD* cree_procedure(S_ARENE_ROD* arene, const char* label, PU_ELTS_ROD fils);
S_BLOC_ROD* cree_waittil(S_ARENE_ROD* arene, const char* label, PU_ELTS_ROD fils);

// Frees the whole tree at once; its root is left null.
T_VOID detruit_rapport(S_ARBRE_ROD* arbre);

// Accessors for the writer; each answers null (or 0) for no element or the
// wrong kind.
T_TYPE_ROD type_elt(const S_ROD_COMPARE* elt);
const char* label_elt(const S_ROD_COMPARE* elt);
// 1 when column colonne holds a value, then stored in *valeur as the signed
// 32-bit number that the table shows; 0 for an empty cell.
T_BOOLEAN valeur_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF colonne, int32_t* valeur);
// The cells of columns 0 to nb - 1 of an element, read where they are
// (case_tenue): column seule holds valeur; a column c below nb_tenues holds
// valeurs[c] when bit c % 8 of presences[c / 8] is set; every other column
// is empty. The element's memory is borrowed.
struct S_CASES_ELT {
    T_ENTIER_POSITIF seule;  // AUCUNE_COLONNE: none
    int32_t valeur;
    T_ENTIER_POSITIF nb_tenues;
    const int32_t* valeurs;
    const unsigned char* presences;
};
S_CASES_ELT cases_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF nb);
// Whether column c of the cells holds a value, then stored in *valeur.
inline bool case_tenue(const S_CASES_ELT& cases, T_ENTIER_POSITIF c, int32_t* valeur)
{
    if (c == cases.seule) {
        *valeur = cases.valeur;
        return true;
    }
    if (c < cases.nb_tenues && (cases.presences[c / 8] >> (c % 8) & 1u)) {
        *valeur = cases.valeurs[c];
        return true;
    }
    return false;
}
S_ROD_COMPARE* suivant_elt(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* debut_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* elts_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fin_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fils_procedure(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fils_waittil(const S_ROD_COMPARE* elt);

// What the merges into one comparison tree keep from one file to the next:
// where the elements of its lists that were walked far stand. Starts empty;
// serves one comparison tree from its first merge on, and must not outlive
// it.
struct S_INDEX_LISTES;
struct S_INDEX_COMPARAISON {
    S_INDEX_COMPARAISON();
    ~S_INDEX_COMPARAISON();
    std::unique_ptr<S_INDEX_LISTES> listes;
};

// How the merges of one loading share their work out.
struct S_REGLAGES_FUSION {
    // Threads that may merge at the same time, the calling thread included.
    T_ENTIER_POSITIF nb_ouvriers = 1;
    // A per-file tree goes to the team when its top-level merge leaves at
    // least listes_min child lists to merge, holding more than elements_min
    // elements; smaller ones are merged by the calling thread alone.
    size_t listes_min = 16;
    size_t elements_min = 1024;
};

// The threads that merge the child lists of a per-file tree's top-level
// elements side by side, each into the comparison subtree of its own. They
// start at the first merge that needs them, fewer when some cannot start,
// and wait between merges to the end of the loading. Each one allocates
// into an arena of its own, which it keeps from one merge to the next.
struct S_EQUIPE_INTERNE;
struct S_EQUIPE_FUSION {
    explicit S_EQUIPE_FUSION(const S_REGLAGES_FUSION& reglages);
    // Stops the threads and frees the arenas not handed over.
    ~S_EQUIPE_FUSION();
    std::unique_ptr<S_EQUIPE_INTERNE> interne;
};

// Hands the arenas of the team's threads over to preneur, the arena of the
// comparison tree they merged into (both borrowed), once its last merge is
// done: the cells they allocated then live as long as that tree.
T_VOID rend_arenes_equipe(S_EQUIPE_FUSION* equipe, S_ARENE_ROD* preneur);

// Merges the per-file tree, whose elements hold their values in column
// numero of nb_rods, into the comparison tree, with the index of that tree
// and the team of its merges (both borrowed, updated). The lists that match
// nothing move into the comparison tree: the comparison tree takes the
// per-file arena over, or copies them when most of the per-file tree
// matched. The per-file tree is left without its root; the caller frees
// what is left of it with detruit_rapport. Whatever the team, the result is
// that of one thread; an exhausted heap in any of its threads throws
// std::bad_alloc here, once none of them works on the trees any more.
T_VOID ajoute_nieme_rapport(S_ARBRE_ROD* global, S_INDEX_COMPARAISON* index, S_EQUIPE_FUSION* equipe,
                            S_ARBRE_ROD* rapport, T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods);
#endif
