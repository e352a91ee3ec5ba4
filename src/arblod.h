// Report element records, their creation, destruction and merge, and the
// quoted parameters of report lines.
#ifndef ZIROZEV_ARBLOD_H
#define ZIROZEV_ARBLOD_H

#include <cstdint>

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

// Every caller of extrait_nieme_parametre hands over a buffer of this size.
constexpr int TAILLE_PARAMETRE = 80;

struct S_ELT_ROD;
struct S_BLOC_ROD;
struct S_SCENARIO_ROD;

// Handle of an element of any kind; a list is the handle of its first element.
union PU_ELTS_ROD {
    S_ELT_ROD* u_elt;
    S_BLOC_ROD* u_bloc;
    S_SCENARIO_ROD* u_scenario;
};

// Common part; MESSAGE, SEND and PRINT elements are exactly this record.
struct S_ELT_ROD {
    T_TYPE_ROD type;
    char* label;
    T_ENTIER_POSITIF nb_valeurs;
    char** valeurs;  // one text per report file column, null for no value
    PU_ELTS_ROD suivant;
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

// The writer's name for an element of the comparison tree.
typedef S_ELT_ROD S_ROD_COMPARE;

// Quoted parameters of a line text.
const char* recherche_nieme_parametre(T_ENTIER_POSITIF n, const char* chaine_origine);
T_VOID extrait_nieme_parametre(T_ENTIER_POSITIF n, char* destination, const char* chaine_origine);

// A value text read as strtol reads base 10, saturating at 64 bits, then
// taken as a signed 32-bit integer.
int32_t extrait_entier(const char* texte);

// Creation: the label and value texts are taken over, not copied. An
// element of nb_rods values is one block: its record, then its value array,
// which affecte_nouveau_elt_rod sets up there.
T_VOID affecte_nouveau_elt_rod(PU_ELTS_ROD noeud, T_TYPE_ROD type, char* label, char* valeur,
                               T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods);
S_ELT_ROD* cree_elt_rod(T_TYPE_ROD type, char* label, char* valeur, T_ENTIER_POSITIF num_rod,
                        T_ENTIER_POSITIF nb_rods);
S_SCENARIO_ROD* cree_scenario(char* label, char* valeur, PU_ELTS_ROD debut, PU_ELTS_ROD elts,
                              PU_ELTS_ROD fin, T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods);
S_BLOC_ROD* cree_procedure(char* label, PU_ELTS_ROD fils);
S_BLOC_ROD* cree_waittil(char* label, PU_ELTS_ROD fils);

// Destruction of a whole list; the head is left null.
T_VOID detruit_rapport(PU_ELTS_ROD* pt_rapport);
T_VOID detruit_valeurs_rapport(PU_ELTS_ROD rapport);
T_VOID detruit_sous_rapport(PU_ELTS_ROD rapport);

// Accessors for the writer; each answers null (or 0) for no element or the
// wrong kind.
T_TYPE_ROD type_elt(const S_ROD_COMPARE* elt);
char* label_elt(const S_ROD_COMPARE* elt);
// 1 when column colonne holds a value, then stored in *valeur as the signed
// 32-bit number that the table shows; 0 for an empty cell.
T_BOOLEAN valeur_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF colonne, int32_t* valeur);
S_ROD_COMPARE* suivant_elt(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* debut_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* elts_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fin_scenario(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fils_procedure(const S_ROD_COMPARE* elt);
S_ROD_COMPARE* fils_waittil(const S_ROD_COMPARE* elt);

// Merge of a per-file list into the comparison list, as column numero.
T_VOID ajoute_nieme_rapport(PU_ELTS_ROD* pt_curseur_rapport_global, PU_ELTS_ROD rapport,
                            T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods);
T_VOID affecte_nieme_sous_elt(PU_ELTS_ROD pu_elt_global, PU_ELTS_ROD pt_elt_rapport,
                              T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods);

#endif
