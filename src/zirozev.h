// Command-line analysis of zirozev.
#ifndef ZIROZEV_ZIROZEV_H
#define ZIROZEV_ZIROZEV_H

#include "arblod.h"

// 1 when the command line is usable; the out-parameters are written in
// both cases.
T_BOOLEAN analyse_argument(T_ENTIER_POSITIF nb_arguments, char** arguments, char** p_separateur,
                           T_BOOLEAN* p_avec_un_titre, T_ENTIER_POSITIF* p_premier_rod);

#endif
