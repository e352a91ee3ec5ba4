// Runs of leaf lines. The SEND, PRINT and WAITTIL instructions that follow
// one another, with the CH, EV and DX lines under them, are built as they
// are read and handed to the grammar as one token, where each line would be
// a round of its loop. A run stops before the first line that cannot follow
// its last one in an instruction list: that line waits for the next request
// and meets the grammar alone, so that every file gives the tree, the
// messages and the stop that one token per line gives.
#ifndef ZIROZEV_LEAF_RUNS_H
#define ZIROZEV_LEAF_RUNS_H

#include "grammar_actions.h"

// Before a parse: nothing waits, the stack is not deep.
void commence_regroupement(S_REGROUPEMENT* regroupement);

// The grammar's next token: a run (TOKEN_INSTRUCTIONS, its elements in
// *suite, what they leave in analyse->regroupement) or a line (*ligne).
// Sets analyse->vu as the grammar must see it, for a run as after its first
// line: the line where a parse that stops on the run stops. Throws as
// token_suivant does; a failure met after a run's first line comes out at
// the request after the run.
int token_de_grammaire(S_ANALYSE_ROD* analyse, S_LIGNE_ROD* ligne, S_LISTE_ROD* suite);

#endif
