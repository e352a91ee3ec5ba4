// Loading of the report files named on the command line.
#ifndef ZIROZEV_LOADER_H
#define ZIROZEV_LOADER_H

#include "arblod.h"

// The comparison tree of the files, one column per name, null when nothing
// was merged.
PU_ELTS_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods);

#endif
