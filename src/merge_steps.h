// Test seam of the merge: the records and steps of one merge, for the tests
// that check them one by one. Only the merge and its tests include this.
#ifndef ZIROZEV_MERGE_STEPS_H
#define ZIROZEV_MERGE_STEPS_H

#include "arblod.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

// Kind and label: what an element looks for in a comparison list. Labels of
// one loading are stored once: the same text is the same pointer.
struct S_CLE_ELT {
    const char* label;
    T_TYPE_ROD type;
    bool operator==(const S_CLE_ELT& autre) const { return label == autre.label && type == autre.type; }
};

struct S_HACHAGE_CLE {
    // Kinds are below 7: the keys of one label hash apart.
    size_t operator()(const S_CLE_ELT& cle) const { return reinterpret_cast<uintptr_t>(cle.label) * 7 + cle.type; }
};

// Where the elements of one comparison list stand, by ordinal (0 for the
// head). Invariant: elements holds the first elements.size() elements of the
// list in order, and positions[k] the ordinals among them of the elements of
// key k, ascending. Elements join a comparison list only at its end (the
// rest of a per-file list moves there), none leaves it, and those recorded
// were in the comparison tree before the merge that records them, so they
// stay in place: what is recorded stays true, and the elements appended
// since are recorded when the index is next used.
struct S_INDEX_LISTE {
    std::vector<S_ELT_ROD*> elements;
    std::unordered_map<S_CLE_ELT, std::vector<uint32_t>, S_HACHAGE_CLE> positions;
};

// The indexes of the comparison lists that a merge walked far, by the link
// that holds the list's head: the root of the comparison tree or a child
// link of one of its elements, which stay in place. The threads of a team
// find or add an index under the lock; each list's index is then used by
// the one thread that merges that list.
struct S_INDEX_LISTES {
    std::mutex verrou;
    std::unordered_map<const PU_ELTS_ROD*, S_INDEX_LISTE> par_tete;
};

// A per-file list and the link that holds the head of the comparison list
// it merges into.
struct S_LISTE_A_FUSIONNER {
    PU_ELTS_ROD* tete;
    PU_ELTS_ROD rapport;
};

// One thread's share of the merge of a per-file tree: where the cells it
// adds to the comparison tree are allocated (the comparison tree's arena or
// one that it adopts at the end of the loading), the child lists still to
// merge, and the lists moved whole from the per-file tree.
struct S_FUSION_ROD {
    S_ARENE_ROD* arene;
    S_INDEX_LISTES* index;
    T_ENTIER_POSITIF numero;   // the per-file tree's column
    T_ENTIER_POSITIF nb_rods;  // columns of the comparison tree
    std::vector<S_LISTE_A_FUSIONNER> a_fusionner;
    std::vector<PU_ELTS_ROD*> deplacees;
};

// Elements a merge walks from the cursor in search of a match before it
// asks the list's index: short lists keep the plain walk.
constexpr uint32_t PAS_AVANT_INDEX = 16;

// Checks a matched pair and queues the merge of their child lists (borrows
// both).
T_VOID affecte_nieme_sous_elt(S_FUSION_ROD* fusion, PU_ELTS_ROD pu_elt_global, PU_ELTS_ROD pt_elt_rapport);

// The threads of the team that started, the calling thread left out.
size_t ouvriers_de_l_equipe(const S_EQUIPE_FUSION* equipe);

#endif
