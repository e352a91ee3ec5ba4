// The errors that end a run early, as both programs' main functions write
// them.
#ifndef ZIROZEV_FATAL_ERRORS_H
#define ZIROZEV_FATAL_ERRORS_H

// For main's catch (...): writes the message of the exception being handled
// on standard error and answers the exit status that it ends the run with:
// the scanner's own message and newline, status 2; a failed checked call,
// its fatal message, and an exhausted heap, the message of malloc, status
// 7. Anything else is thrown again.
int ecrit_erreur_de_fin();

#endif
