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

#include "compare/report.h"
#include "history/store.h"

struct S_REGLAGES_CONTROLE {
    const char* campagne = nullptr;  // the candidate; the latest when null
    uint32_t fenetre = 30;           // campaigns before it at most
    S_PARALLELISME parallelisme;
};

// Writes the report; answers ecrit_rapport's status. Status 1 when the
// candidate has no campaign before it.
int controle(S_MAGASIN_HISTOIRE& magasin, const S_REGLAGES_CONTROLE& reglages, const S_OPTIONS_RAPPORT& options,
             const S_MOTIFS_RAPPORT& motifs);

#endif
