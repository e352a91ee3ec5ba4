// Command-line analysis and the writer of the load report.
#ifndef ZIROZEV_ZIROZEV_H
#define ZIROZEV_ZIROZEV_H

#include "arblod.h"
#include "output_buffer.h"

// 1 when the command line is usable; the out-parameters are written in
// both cases.
T_BOOLEAN analyse_argument(T_ENTIER_POSITIF nb_arguments, char** arguments, char** p_separateur,
                           T_BOOLEAN* p_avec_un_titre, T_ENTIER_POSITIF* p_premier_rod);

// Rows of a list and of everything below it, pre-order; containers have no
// row of their own.
// Borrows the tree.
T_VOID affiche_rapport(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods);
// The rest of one row after its keyword, into the writer's output: label,
// value cells, end of line.
T_VOID affiche_valeurs(S_SORTIE_ROD* sortie, S_ROD_COMPARE* rapport, const char* separateur,
                       T_ENTIER_POSITIF nb_rods);

#endif
