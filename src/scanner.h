// Report line scanner: one token per coded line of the current stream.
#ifndef ZIROZEV_SCANNER_H
#define ZIROZEV_SCANNER_H

#include <cstdint>
#include <cstdio>

constexpr int STATUT_ERREUR_SCANNER = 2;

extern FILE* fichier_rod;
extern char* valeur_token;    // line text of the last valued token, owned by the receiver
extern int32_t dernier_temps; // time of the latest DW or SN line
extern int32_t base_temps;    // dernier_temps as it was at the latest CH line

// Next token code (TOKEN_CH .. TOKEN_YT), 0 at the end of the stream.
int lit_token();
// Makes the stream the input, dropping whatever is left of the previous one.
void relance_lecture(FILE* flux);

#endif
