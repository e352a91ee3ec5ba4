// The table that check writes through zirozev-compare's writers: its rows
// made from stored keys (their steps read back from the keys' text), its
// cells from stored values, one column per baseline night and candidate run.
#ifndef ZIROZEV_HISTORY_CHECK_TABLE_H
#define ZIROZEV_HISTORY_CHECK_TABLE_H

#include "compare/rows.h"
#include "history/store.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The table and what it borrows; it stays where it is made.
struct S_TABLE_DE_CONTROLE {
    S_UNION cellules;
    std::deque<std::string> labels;
    S_TABLE table;

    S_TABLE_DE_CONTROLE() = default;
    S_TABLE_DE_CONTROLE(const S_TABLE_DE_CONTROLE&) = delete;
    S_TABLE_DE_CONTROLE& operator=(const S_TABLE_DE_CONTROLE&) = delete;
};

// Rows from keys in their order (each key's ancestors before it, as a
// campaign's table gives them), their cells in nb_colonnes columns from
// valeur(row, column, &value), false for an empty cell. False when a key
// does not read as one.
bool construit_table_de_controle(S_TABLE_DE_CONTROLE& controle, const std::vector<const S_CLE_HISTOIRE*>& cles,
                                 uint32_t nb_colonnes,
                                 const std::function<bool(uint32_t ligne, uint32_t colonne, int64_t* valeur)>& valeur,
                                 const S_COMPARAISON& comparaison, const S_PARALLELISME& parallelisme);

#endif
