// A table's report, from the options to the verdict.
#include "compare/report.h"

#include "checked_calls.h"
#include "compare/output_file.h"
#include "exit_statuses.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// Codes start at 1024, above any character value, so getopt_long's answer for one of these cannot
// be mistaken for a short option's letter. FIN_DES_CODES closes the list and is no option.
enum T_CODE_RAPPORT {
    THRESHOLD = CODE_OPTION_RAPPORT, MIN_CHANGE, ALPHA, TEST, CORRECTION, FAIL_ON_RISE, FAIL, ALLOW_MISSING, FORMAT,
    OUTPUT, ONLY_FLAGGED, FILTER, SORT, PER_RUN, COLOR, FIN_DES_CODES
};
// 1039 - 1024 = 15. A new option needs an enumerator, a higher NB_OPTIONS_RAPPORT, an entry in
// OPTIONS_RAPPORT and a case in lit_option_rapport; only the first two are held together here.
static_assert(FIN_DES_CODES - CODE_OPTION_RAPPORT == NB_OPTIONS_RAPPORT);

// The rank of valeur among noms; refuses it otherwise.
int choix(const char* valeur, std::initializer_list<const char*> noms, const char* refus)
{
    // Callers cast this rank to an enum, so the names must be listed in the order of its
    // enumerators: "json" after "text" and "csv" gives 2, T_FORMAT::json. The match is exact, case
    // included.
    int rang = 0;
    for (const char* nom : noms) {
        if (!std::strcmp(valeur, nom))
            return rang;
        ++rang;
    }
    refuse(refus);
}

bool en_couleur(T_COULEUR couleur, const char* term, const char* no_color)
{
    if (couleur != T_COULEUR::automatique)
        return couleur == T_COULEUR::toujours;
    // term and no_color come from getenv and may be null. An unset TERM does not prevent colours,
    // and a NO_COLOR set to nothing counts as unset.
    return isatty(STDOUT_FILENO) && !(term && !std::strcmp(term, "dumb")) && !(no_color && *no_color);
}

}  // namespace

// With a null flag, getopt_long returns the last member, the code that lit_option_rapport switches
// on. The array has no closing entry of zeros, which getopt_long needs, so it has to be copied
// into a longer one first.
const option OPTIONS_RAPPORT[NB_OPTIONS_RAPPORT] = {
    {"threshold", required_argument, nullptr, THRESHOLD},
    {"min-change", required_argument, nullptr, MIN_CHANGE},
    {"alpha", required_argument, nullptr, ALPHA},
    {"test", required_argument, nullptr, TEST},
    {"correction", required_argument, nullptr, CORRECTION},
    {"fail-on-rise", required_argument, nullptr, FAIL_ON_RISE},
    {"fail-on-regression", no_argument, nullptr, FAIL},
    {"allow-missing", no_argument, nullptr, ALLOW_MISSING},
    {"format", required_argument, nullptr, FORMAT},
    {"output", required_argument, nullptr, OUTPUT},
    {"only-flagged", no_argument, nullptr, ONLY_FLAGGED},
    {"filter", required_argument, nullptr, FILTER},
    {"sort", required_argument, nullptr, SORT},
    {"per-run", no_argument, nullptr, PER_RUN},
    {"color", required_argument, nullptr, COLOR},
};

// Patterns and paths are kept as pointers into the argument, not copied, so valeur must outlive
// options. An option given twice keeps its last value.
void lit_option_rapport(int code, const char* valeur, S_OPTIONS_RAPPORT& options)
{
    switch (code) {
    case THRESHOLD:
        if (!lit_nombre(valeur, &options.seuils.pourcentage) || options.seuils.pourcentage < 0)
            refuse("--threshold wants a percent, 0 or more");
        break;
    case MIN_CHANGE: {
        double minimum;
        // Up to 1e15 a double holds every whole number exactly and the conversion to int64_t
        // cannot overflow. 2.5 is refused because its floor is 2.
        if (!lit_nombre(valeur, &minimum) || minimum < 0 || minimum != std::floor(minimum) || minimum > 1e15)
            refuse("--min-change wants a whole number, 0 or more");
        options.seuils.changement_minimum = int64_t(minimum);
        break;
    }
    case ALPHA:
        if (!lit_nombre(valeur, &options.seuils.alpha) || options.seuils.alpha <= 0 || options.seuils.alpha >= 1)
            refuse("--alpha wants a number between 0 and 1");
        break;
    case TEST:
        options.seuils.test = T_TEST(choix(valeur, {"moderated", "welch", "u"}, "--test wants moderated, welch or u"));
        break;
    case CORRECTION:
        options.seuils.correction = T_CORRECTION(choix(valeur, {"bh", "none"}, "--correction wants bh or none"));
        break;
    case FAIL_ON_RISE: options.hausse_fatale = valeur; break;
    case FAIL: options.echec_si_regression = true; break;
    case ALLOW_MISSING: options.manquants_permis = true; break;
    case FORMAT:
        options.format = T_FORMAT(choix(valeur, {"text", "csv", "json", "html", "markdown"},
                                        "--format wants text, csv, json, html or markdown"));
        break;
    case OUTPUT: options.sortie = valeur; break;
    case ONLY_FLAGGED: options.seulement_signalees = true; break;
    case FILTER: options.filtre = valeur; break;
    // The 1 skips T_TRI::table, the default order, which no name selects: "change" has rank 1 and
    // gives 2.
    case SORT: options.tri = T_TRI(1 + choix(valeur, {"key", "change", "percent"}, "--sort wants key, change or percent")); break;
    case PER_RUN: options.par_run = true; break;
    case COLOR:
        options.couleur = T_COULEUR(choix(valeur, {"auto", "always", "never"}, "--color wants auto, always or never"));
        break;
    }
}

void compile_motifs(const S_OPTIONS_RAPPORT& options, S_MOTIFS_RAPPORT& motifs)
{
    // Null means the option was not given; an empty pattern is not null and is compiled like the
    // others.
    if (options.filtre)
        compile(motifs.filtre, options.filtre, "--filter");
    if (options.hausse_fatale)
        compile(motifs.hausse_fatale, options.hausse_fatale, "--fail-on-rise");
}

void ouvre_sortie_rapport(S_SORTIE_RAPPORT& sortie, const char* chemin)
{
    // errno is read straight after the failed call; a call put in between could replace the
    // reason.
    if (chemin && !ouvre_fichier_de_sortie(&sortie.fichier, chemin))
        throw S_SORTIE_IMPOSSIBLE{chemin, errno};
}

void valide_sortie_rapport(S_SORTIE_RAPPORT& sortie, const char* chemin)
{
    if (!valide_fichier_de_sortie(&sortie.fichier))
        throw S_SORTIE_IMPOSSIBLE{chemin, errno};
}

int ecrit_rapport(S_TABLE& table, S_PRESENTATION presentation, const S_OPTIONS_RAPPORT& options,
                  const S_MOTIFS_RAPPORT& motifs, S_SORTIE_RAPPORT& sortie)
{
    // Comes before the selection, the writing and resume, since changement looks up the fatal
    // rises when it sets a row's flag.
    if (motifs.hausse_fatale.compile)
        marque_hausses_fatales(table, motifs.hausse_fatale.motif);
    std::vector<uint32_t> lignes;
    S_SELECTION selection;
    selection.filtre = motifs.filtre.si_compile();
    selection.seulement_signalees = options.seulement_signalees;
    selection.tri = options.tri;
    // presentation borrows lignes, which must live until the writing is done. Null stands for the
    // whole table, whereas an empty list writes no row.
    presentation.lignes = selectionne_lignes(table, selection, lignes) ? &lignes : nullptr;
    presentation.par_run = options.par_run;
    presentation.couleur = options.format == T_FORMAT::texte &&
                           en_couleur(options.couleur, std::getenv("TERM"), std::getenv("NO_COLOR"));
    S_TAMPON tampon;
    switch (options.format) {
    case T_FORMAT::texte: ecrit_texte(tampon, table, presentation); break;
    case T_FORMAT::csv: ecrit_csv(tampon, table, presentation); break;
    case T_FORMAT::json: ecrit_json(tampon, table, presentation); break;
    case T_FORMAT::html: ecrit_html(tampon, table, presentation); break;
    case T_FORMAT::markdown: ecrit_markdown(tampon, table, presentation); break;
    }
    ecrit_tampon(tampon);
    fflush_verifie();
    int statut = STATUT_FAIT;
    if (options.echec_si_regression) {
        // Counts the whole table, not the selection: a regression that --filter hides from the
        // report still fails the gate.
        const S_RESUME total = resume(table);
        // An ambiguous row fails the gate when a pairing as good regresses;
        // a gate that cannot test does not pass in silence.
        if (total.regressions || total.regressions_ambigues || (total.manquants && !options.manquants_permis))
            statut = STATUT_REGRESSION;
        else if (verdict_impossible(table))
            statut = STATUT_INDECIS;
    }
    // Reached with a failing status too, so the report of a regression is put in place; only an
    // exception skips it.
    valide_sortie_rapport(sortie, options.sortie);
    return statut;
}
