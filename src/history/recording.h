// What record keeps of a campaign's report files: zirozev-compare's table of
// those runs (the first one the skeleton), each row's key, kind and the
// value that zirozev-compare compares, per run.
#ifndef ZIROZEV_HISTORY_RECORDING_H
#define ZIROZEV_HISTORY_RECORDING_H

#include "compare/load.h"
#include "history/store.h"

#include <vector>

// Reads the files; etats gets what became of each. Throws as
// charge_campagne does.
void mesure_fichiers(char** fichiers, uint32_t nb_fichiers, const S_REGLAGES_CHARGEMENT& reglages,
                     S_MESURES_CAMPAGNE& mesures, std::vector<S_ETAT_RUN>& etats);

#endif
