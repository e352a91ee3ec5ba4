// The report of a table as the command line asks for it, for
// zirozev-compare and zirozev-history check alike: the rows selected and
// sorted, written in one of five formats to standard output or a file, and
// the verdict for continuous integration.
#ifndef ZIROZEV_COMPARE_REPORT_H
#define ZIROZEV_COMPARE_REPORT_H

#include "compare/command_line.h"
#include "compare/output_file.h"
#include "compare/selection.h"
#include "compare/writers.h"

#include <getopt.h>

enum class T_FORMAT { texte, csv, json, html, markdown };
enum class T_COULEUR { automatique, toujours, jamais };

// The report's options: --threshold, --min-change, --alpha, --test,
// --correction, --fail-on-rise, --fail-on-regression, --allow-missing,
// --format, --output, --only-flagged, --filter, --sort, --per-run and
// --color.
struct S_OPTIONS_RAPPORT {
    S_SEUILS seuils;
    const char* hausse_fatale = nullptr;
    bool echec_si_regression = false;
    bool manquants_permis = false;
    T_FORMAT format = T_FORMAT::texte;
    const char* sortie = nullptr;
    bool seulement_signalees = false;
    const char* filtre = nullptr;
    T_TRI tri = T_TRI::table;
    bool par_run = false;
    T_COULEUR couleur = T_COULEUR::automatique;
};

// Their getopt_long entries, whose codes run from CODE_OPTION_RAPPORT on.
constexpr int CODE_OPTION_RAPPORT = 1024;
constexpr int NB_OPTIONS_RAPPORT = 15;
extern const option OPTIONS_RAPPORT[NB_OPTIONS_RAPPORT];
// Reads the value of the report option of that code; refuses a wrong one.
void lit_option_rapport(int code, const char* valeur, S_OPTIONS_RAPPORT& options);

// The patterns of --filter and --fail-on-rise, compiled (refused) before
// anything is read.
struct S_MOTIFS_RAPPORT {
    S_MOTIF filtre, hausse_fatale;
};
void compile_motifs(const S_OPTIONS_RAPPORT& options, S_MOTIFS_RAPPORT& motifs);

// An output file that cannot be made or put in place: a failed write, which
// main reports with the path and the system's reason.
struct S_SORTIE_IMPOSSIBLE {
    const char* chemin;
    int erreur;
};

// The report's output: --output=FILE opened before anything is read,
// standard output from then on, FILE left as it was unless the report is
// put in place.
struct S_SORTIE_RAPPORT {
    S_FICHIER_DE_SORTIE fichier;
    S_SORTIE_RAPPORT() = default;
    S_SORTIE_RAPPORT(const S_SORTIE_RAPPORT&) = delete;
    S_SORTIE_RAPPORT& operator=(const S_SORTIE_RAPPORT&) = delete;
    ~S_SORTIE_RAPPORT() { abandonne_fichier_de_sortie(&fichier); }
};
// Opens FILE when given (chemin not null); throws S_SORTIE_IMPOSSIBLE.
void ouvre_sortie_rapport(S_SORTIE_RAPPORT& sortie, const char* chemin);
// Everything was written and flushed: the report takes FILE's place;
// throws S_SORTIE_IMPOSSIBLE when it cannot.
void valide_sortie_rapport(S_SORTIE_RAPPORT& sortie, const char* chemin);

// Marks the rises, selects the rows, writes the report and answers the
// exit status, worked out before the report takes FILE's place (after
// which nothing may fail): under --fail-on-regression, STATUT_REGRESSION on
// a regression (an ambiguous row's included) or a missing row (unless
// --allow-missing), STATUT_INDECIS when the gate cannot decide; else
// STATUT_FAIT. presentation gives the runs and their states; its rows and
// colours are set here.
int ecrit_rapport(S_TABLE& table, S_PRESENTATION presentation, const S_OPTIONS_RAPPORT& options,
                  const S_MOTIFS_RAPPORT& motifs, S_SORTIE_RAPPORT& sortie);

#endif
