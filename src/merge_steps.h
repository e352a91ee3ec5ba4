// Test seam of the merge: the records and steps of one merge, for the tests
// that check them one by one. Only the merge and its tests include this.
#ifndef ZIROZEV_MERGE_STEPS_H
#define ZIROZEV_MERGE_STEPS_H

#include "arblod.h"

#include <vector>

// One merge of a per-file tree: the child lists still to merge, and the
// lists moved whole from the per-file tree.
struct S_FUSION_ROD {
    struct S_LISTE_A_FUSIONNER {
        PU_ELTS_ROD* curseur;
        PU_ELTS_ROD rapport;
    };
    S_ARBRE_ROD* global;
    T_ENTIER_POSITIF numero;
    std::vector<S_LISTE_A_FUSIONNER> a_fusionner;
    std::vector<PU_ELTS_ROD*> deplacees;
};

// Checks a matched pair and queues the merge of their child lists (borrows
// both).
T_VOID affecte_nieme_sous_elt(S_FUSION_ROD* fusion, PU_ELTS_ROD pu_elt_global, PU_ELTS_ROD pt_elt_rapport);

#endif
