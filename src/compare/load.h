// The loading of zirozev-compare: the report files read exactly as zirozev
// reads them, into one comparison tree lent for the time of one call.
#ifndef ZIROZEV_COMPARE_LOAD_H
#define ZIROZEV_COMPARE_LOAD_H

#include "arblod.h"
#include "loader.h"

#include <functional>

// Loads the report files into the comparison tree, lends it to compare (the
// tree and its labels live until compare returns), then frees it; answers
// what compare answers.
int avec_arbre_comparaison(char** runs, T_ENTIER_POSITIF nb_runs, const S_REGLAGES_CHARGEMENT& reglages,
                           const std::function<int(const S_ROD_COMPARE*)>& compare);

#endif
