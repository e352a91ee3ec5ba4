// Loading of the report files named on the command line.
#ifndef ZIROZEV_LOADER_H
#define ZIROZEV_LOADER_H

#include "arblod.h"

// How many threads may parse report files: ZIROZEV_THREADS when it is a
// whole number of 1 or more, else the CPUs this process may run on.
T_ENTIER_POSITIF nombre_de_fils_demande();

// The comparison tree of the files, one column per name, empty when
// nothing was merged; the caller owns it. Up to nb_fils threads parse
// files at the same time (1: all in the calling thread); whatever their
// number, the files are merged in command-line order, and the messages,
// the table and the ends on fatal errors are those of one file after the
// other.
S_ARBRE_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, T_ENTIER_POSITIF nb_fils);

#endif
