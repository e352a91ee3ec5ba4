// The correction of the p-values of the rows tested in one comparison, so
// that alpha holds over all of them and not over each alone.
#ifndef ZIROZEV_COMPARE_CORRECTION_H
#define ZIROZEV_COMPARE_CORRECTION_H

#include "compare/align.h"
#include "compare/changes.h"
#include "work_team.h"

#include <cstdint>

// Fills the adjusted p-value of each decision that has a p-value and no
// adjusted one yet (a row decided beforehand, as a row equal in every run
// is, is not counted): without correction p itself; with
// Benjamini-Hochberg's, the smallest over the ranks r >= its own of
// m p_(r) / r, at most 1, m the rows counted (ties in the rows' order).
// The team's threads share the work; the result is the same whatever their
// number. Answers m.
uint64_t corrige_p(S_SUITE_PAR_BLOCS<S_DECISION>& decisions, T_CORRECTION correction, S_EQUIPE& equipe);

#endif
