// zirozev-history check: a campaign's runs (the candidates) against the
// nights before it (the baseline), written and judged as zirozev-compare
// writes and judges a comparison.
//
// The baseline unit is a night: each of the window's campaigns gives a row
// one value, the median of its runs (rounded to a whole number when it
// falls between two), for nights differ more than runs within a night and
// its runs are not independent draws. The candidates are the campaign's
// runs. A row's baseline never reaches back past the last change point of
// its medians inside the window (trend's method at its default level, 3
// nights at least each side): the nights before it are left empty.
#ifndef ZIROZEV_HISTORY_CHECK_H
#define ZIROZEV_HISTORY_CHECK_H

#include "compare/writers.h"
#include "history/check_table.h"
#include "history/store.h"

struct S_REGLAGES_CONTROLE {
    const char* campagne = nullptr;  // the candidate; the latest when null
    uint32_t fenetre = 30;           // campaigns before it at most
    S_SEUILS seuils;
    S_PARALLELISME parallelisme;
};

// The table of a check and the names of its columns: the baseline nights by
// their campaigns' names, the candidates by their report files.
struct S_CONTROLE {
    S_TABLE_DE_CONTROLE table;
    std::vector<std::string> noms;
    std::vector<char*> runs;
    std::vector<S_ETAT_RUN> etats;  // all complete
    S_PRESENTATION presentation() const;
};

// Reads the window and fills controle. Status 1 when the candidate has no
// campaign before it.
void prepare_controle(S_HISTORIQUE& historique, const S_REGLAGES_CONTROLE& reglages, S_CONTROLE& controle);

#endif
