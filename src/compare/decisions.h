// The decisions of a table of sides of several runs: every tested row's
// test, worked out once before any row is written, since the prior of the
// moderated t and the correction read all of them.
#ifndef ZIROZEV_COMPARE_DECISIONS_H
#define ZIROZEV_COMPARE_DECISIONS_H

#include "compare/rows.h"

// Whether no data can give sides of these sizes a p-value below alpha
// under the test: the U test's exact distribution has a floor (3 against 3
// gives 0.1 at best), Welch's t wants two runs a side, the moderated t one.
bool trop_peu_de_runs(const S_SEUILS& seuils, uint32_t nb_references, uint32_t nb_candidats);

// Fills table.decisions, table.a_priori and table.lignes_testees: each row
// with a value on both sides whose numbers are not all the same (that one
// gets p = 1, uncounted) is tested, on the logarithms when its numbers are
// all above 0 and the test is a t test, else by the U test (and by it too
// where the t test has nothing to measure the noise with); the prior is
// fitted on the rows tested on the logarithms, then the p-values are
// corrected over all the rows tested. Threads share the rows as
// parallelisme says; the result is the same whatever their number.
void decide_lignes(S_TABLE& table);

#endif
