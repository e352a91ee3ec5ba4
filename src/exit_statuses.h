// The exit statuses of every program of the project, one line each. A new
// program's own statuses take the next free numbers here.
#ifndef ZIROZEV_EXIT_STATUSES_H
#define ZIROZEV_EXIT_STATUSES_H

constexpr int STATUT_FAIT = 0;                 // done
constexpr int STATUT_USAGE = 1;                // bad command line
constexpr int STATUT_ERREUR_SCANNER = 2;       // the scanner could not go on
constexpr int STATUT_REGRESSION = 3;           // the gate failed (zirozev-compare --fail-on-regression)
constexpr int STATUT_INCOMPLET = 4;            // an incomplete campaign (zirozev-compare, zirozev-history record)
constexpr int STATUT_PAS_UN_HISTORIQUE = 5;       // not a history store, or a newer one's version (zirozev-history)
constexpr int STATUT_INDECIS = 6;              // the gate could not decide: too few runs (zirozev-compare)
constexpr int STATUT_ERREUR_FATALE = 7;        // a failed write or allocation
constexpr int STATUT_SANS_INSTALLATION = 255;  // no installation directory (zirozev)

#endif
