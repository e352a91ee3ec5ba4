// The union of the runs of a campaign: one tree whose every element stands
// for the elements of the runs aligned with it, list by list (a scenario's
// start block, body and end block, a procedure's or WAITTIL's elements), by
// kind and label. The first run merged gives the skeleton; each later run's
// lists are aligned with the union's (sequence.h): matched elements take the
// run's cells, moved ones too, and the run's other elements are inserted
// where they stand in that run.
#ifndef ZIROZEV_COMPARE_ALIGN_H
#define ZIROZEV_COMPARE_ALIGN_H

#include "arblod.h"
#include "grammar_actions.h"
#include "sequence.h"

#include <cstdint>
#include <memory>
#include <vector>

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

// An element of the union.
struct S_NOEUD {
    const char* label;  // from the loading's store: same text, same pointer
    T_TYPE_ROD type;
    uint32_t suivant;   // the next element of its list, AUCUN at its end
    // Its lists (S_UNION::listes), 3 for a scenario, 1 for a procedure or a
    // WAITTIL; AUCUN for the others.
    uint32_t listes;
    // Its row's cells (S_UNION::cellules), AUCUN for containers.
    uint32_t ligne;
};

// What a run gives a row: the number of zirozev's table and, for SEND and
// MESSAGE, the element's own time (the number its line carries).
struct S_CELLULE {
    int32_t valeur;
    int32_t temps_propre;
};

struct S_UNION {
    uint32_t nb_runs = 0;
    S_SUITE_PAR_BLOCS<S_NOEUD> noeuds;
    // The first element of every list; list 0 is the top level.
    S_SUITE_PAR_BLOCS<uint32_t> listes;
    // nb_runs cells per row, and whether the run gave each.
    S_SUITE_PAR_BLOCS<S_CELLULE> cellules;
    S_SUITE_PAR_BLOCS<uint8_t> presents;
    uint32_t nb_lignes = 0;
};

// An empty union of nb_runs runs.
S_UNION cree_union(uint32_t nb_runs);

// The lists of an element: a scenario's start block, body and end block; a
// procedure's or WAITTIL's elements. Answers how many (0 to 3).
uint32_t listes_filles(const S_NOEUD& noeud);

// Merges the tree of run `run` (its elements hold their values in column
// run) with its own times (in the file's order) into the union; answers the
// cells it filled.
uint64_t fusionne_run(S_UNION& campagne, PU_ELTS_ROD racine, const std::vector<S_TEMPS_PROPRE>& temps_propres,
                  uint32_t run);

// The cell of a row in a run; false when the run gave none.
inline bool cellule(const S_UNION& campagne, uint32_t ligne, uint32_t run, S_CELLULE* resultat)
{
    const size_t place = size_t(ligne) * campagne.nb_runs + run;
    if (!campagne.presents[place])
        return false;
    *resultat = campagne.cellules[place];
    return true;
}

#endif
