// The table of the load report: one row per MESSAGE, SEND, PRINT and
// SCENARIO element of the comparison tree, pre-order, written to standard
// output by the calling thread alone or by a team of threads in order.
#ifndef ZIROZEV_TABLE_WRITER_H
#define ZIROZEV_TABLE_WRITER_H

#include "arblod.h"

#include <cstddef>

// How the rows are shared out: nb_ouvriers threads at most, the calling one
// included, formatting parts of about lignes_par_part rows each (both 1 or
// more).
struct S_PARTAGE_LIGNES {
    T_ENTIER_POSITIF nb_ouvriers;
    size_t lignes_par_part;
};

// Rows of a list and of everything below it, pre-order; containers have no
// row of their own. Borrows the tree. The bytes, the writes handed to
// standard output and the message of a refused write are those of one
// thread, whatever nb_ouvriers; a table of one part stays in the calling
// thread.
T_VOID affiche_rapport(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods,
                       T_ENTIER_POSITIF nb_ouvriers);
// The same with the parts' size given.
T_VOID ecrit_table(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods,
                   S_PARTAGE_LIGNES partage);

#endif
