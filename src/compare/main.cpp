// zirozev-compare: the report files of a campaign read as zirozev reads
// them, each run's elements aligned with the baseline's list by list, every
// row keyed and compared against the baseline runs, written as text, CSV,
// JSON, HTML or Markdown, with a verdict for continuous integration.
#include "catalogues.h"
#include "checked_calls.h"
#include "compare/load.h"
#include "compare/report.h"
#include "compare/sides.h"
#include "exit_statuses.h"
#include "fatal_errors.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

// Turns the command line into the two sides of a comparison, loads the report files, builds the
// table and writes the report, giving the result as an exit status. main sets up the translators,
// then passes one S_COMMANDE from analyse_commande to comparaison_de and on to compare. Users
// count runs from 1, but past lit_liste each run is an index from 0 into the report files. A
// command line error travels as an S_REFUS holding the English text, which main translates, so the
// translators must be installed before the options are read.
const char CONTEXTE[] = "zirozev-compare";

// Translated apart from AIDE because it is printed twice over: at the head of the help, and after
// the message of a refused command line.
const char USAGE[] = "Usage: zirozev-compare [OPTION]... REPORT_FILE...\n";
const char ESSAI[] = "Try 'zirozev-compare --help' for more information.\n";

// The pieces join into one literal, and that whole literal is the key of its translation. A change
// to any byte here needs the same change in the catalogues, or the help falls back to English.
const char AIDE[] =
    "Compares the runs of a campaign, element by element, against baseline runs.\n"
    "The report files are read as zirozev reads them; each run's lists are aligned\n"
    "with the baseline's by kind and label.\n"
    "\n"
    "  --baseline=LIST       the baseline runs: 2, 1-3, 1,2,5 (default 1); runs count\n"
    "                        from 1 in the order of the report files\n"
    "  --candidate=LIST      the runs compared with them (default: all others)\n"
    "  --baseline-files=PATTERN  the baseline runs by a shell pattern of the report\n"
    "                        files as typed ('base/*'; '*' also matches '/'), which\n"
    "                        may be repeated...\n"
    "  --candidate-files=PATTERN  ...and the candidate runs: every file must match\n"
    "                        one side and every pattern a file; not with --baseline\n"
    "                        or --candidate\n"
    "  --threshold=PCT       a change is beyond the thresholds when larger than PCT\n"
    "                        percent of the baseline (default 10)...\n"
    "  --min-change=N        ...and larger than N in the row's unit (default 0)\n"
    "  --alpha=A             with several baseline runs, flag a change only when its\n"
    "                        test is significant at level A (default 0.05): with\n"
    "                        the correction, a campaign without a real change\n"
    "                        fails with a probability of at most A\n"
    "  --test=TEST           the test of the sides: moderated (default: a t test on\n"
    "                        the logarithms whose row variances borrow strength from\n"
    "                        all the rows), welch (Welch's t on the logarithms) or u\n"
    "                        (Mann-Whitney U on the numbers)\n"
    "  --correction=METHOD   bh (default: Benjamini-Hochberg's false discovery rate\n"
    "                        over the rows tested) or none (each row alone)\n"
    "  --min-runs=N          the gate cannot decide when a side has fewer than N runs\n"
    "                        that gave rows (default 1)\n"
    "  --fail-on-rise=REGEX  PRINT rows whose key matches count as regressions when\n"
    "                        they rise beyond the thresholds (error counters)\n"
    "  --fail-on-regression  exit with status 3 on a regression (also under another\n"
    "                        pairing as good, for an ambiguous row), or on a baseline\n"
    "                        row missing from a candidate run; else with status 6\n"
    "                        when the gate cannot decide\n"
    "  --allow-missing       with --fail-on-regression, missing rows do not fail\n"
    "  --allow-incomplete    write the report of an incomplete campaign, its runs\n"
    "                        flagged, instead of failing with status 4\n"
    "  --format=FORMAT       text, csv, json, html or markdown (default text)\n"
    "  --output=FILE         write to FILE instead of standard output\n"
    "  --only-flagged        write only the flagged rows\n"
    "  --filter=REGEX        write only the rows whose key matches REGEX\n"
    "  --sort=ORDER          key, change or percent (default: the baseline's order)\n"
    "  --per-run             each run's numbers after each row's summary in the text\n"
    "                        and Markdown tables, and opened in the HTML page\n"
    "  --color=WHEN          auto, always or never: colours in the text format (auto:\n"
    "                        on a terminal, TERM not dumb and NO_COLOR unset)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Each row has a key: the labels of its scenarios, procedures and WAITTIL\n"
    "commands, then its own, divided by '/'; \"#N\" marks occurrence N >= 2 of a\n"
    "label at the same place; '\\', '/', '#', control bytes and bytes that are not\n"
    "UTF-8 are escaped as \\\\, \\/, \\#, \\t and \\xHH. SEND and MESSAGE rows are\n"
    "compared by their own time (the number their line carries), SCENARIO and PRINT\n"
    "rows by their values. REGEX is a POSIX extended regular expression, without\n"
    "back-references (\\1 to \\9). A row that a run pairs by a guess among\n"
    "alignments as long is ambiguous ('?'): its note gives the numbers that the\n"
    "other pairings give.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 a report file could not be read;\n"
    "3 the gate failed under --fail-on-regression; 4 an incomplete campaign (a file\n"
    "that cannot be opened or read, a parse that stopped, a run without rows);\n"
    "6 the gate could not decide: too few runs to test (under --fail-on-regression:\n"
    "no candidate run, sides too small for the test, a side below --min-runs);\n"
    "7 a write or an allocation failed.\n"
    "When VORPEXDIR is set and holds lib/locale, its catalogues are used.\n";

// A message of zirozev-compare in the user's language and encoding.
QByteArray traduit(const char* texte)
{
    // translate answers the source text itself when no catalogue has it under this context, so an
    // unknown text still comes out, in English. The result owns its bytes: callers use constData()
    // within the same expression, before the temporary goes.
    return en_codage_local(QCoreApplication::translate(CONTEXTE, texte));
}

// aide and version end main before the sides are worked out, so neither needs a report file.
enum class T_ACTION { compare, aide, version };

// What the options say, before it is checked against the number of report files. references,
// candidats and runs point into argv and own nothing.
struct S_COMMANDE {
    T_ACTION action = T_ACTION::compare;
    uint32_t runs_minimum = 1;  // --min-runs
    // Null when the option is absent: comparaison_de then takes run 1 as the baseline, and for the
    // candidates every run that is not a baseline.
    const char* references = nullptr;
    const char* candidats = nullptr;
    S_MOTIFS_COTES motifs;  // --baseline-files, --candidate-files
    S_OPTIONS_RAPPORT rapport;
    bool incomplet_permis = false;
    char** runs = nullptr;
    uint32_t nb_runs = 0;
};

// A list of runs such as 2, 1-3 or 1,2,5, from 1 to nb_runs: the runs from
// 0, in order, each once.
std::vector<uint32_t> lit_liste(const char* texte, const char* option, uint32_t nb_runs)
{
    const char* const demande = "%1 wants run numbers such as 2, 1-3 or 1,2,5";
    // One mark per run, so that order and repeats in the text do not matter: with 5 files,
    // "3,1-2,2" marks the first three places and gives 0, 1, 2. Callers search the result with
    // binary_search, which needs this rising order.
    std::vector<uint8_t> pris(nb_runs, 0);
    const char* p = texte;
    // Reads one number at p and moves p behind it. An empty place, a sign, a number too large for
    // 32 bits and 0 are all refused, so "1,,2" and a trailing comma fail here.
    const auto numero = [&](uint32_t* n) {
        const auto lu = std::from_chars(p, texte + std::strlen(texte), *n);
        if (lu.ec != std::errc() || *n == 0)
            refuse(demande, option);
        p = lu.ptr;
    };
    // Each turn reads one number or range. The test at the end also steps over the comma, so p
    // stands on the next number when the loop goes on.
    do {
        uint32_t debut, fin;
        numero(&debut);
        // A single number is a range of one: "4" gives debut = fin = 4.
        fin = debut;
        if (*p == '-') {
            ++p;
            numero(&fin);
        }
        // The second half accepts a comma or the end of the text behind the range and nothing
        // else: for "2x" the character is compared with the terminator and refused. A falling
        // range such as "3-1" is refused too.
        if (fin < debut || *p != (*p == ',' ? ',' : '\0'))
            refuse(demande, option);
        // debut is at least 1 and fin at most nb_runs after this check, which keeps run - 1 inside
        // pris in the loop below.
        if (fin > nb_runs)
            refuse("%1 names a run beyond the report files", option);
        for (uint32_t run = debut; run <= fin; ++run)
            pris[run - 1] = 1;
    } while (*p++ == ',');
    std::vector<uint32_t> runs;
    for (uint32_t run = 0; run < nb_runs; ++run)
        if (pris[run])
            runs.push_back(run);
    return runs;
}

// Reads options up to the first --help or --version, or to the end. The run lists are only kept as
// text here, because their bounds depend on the number of report files, known once all the options
// are read.
S_COMMANDE analyse_commande(int argc, char** argv)
{
    // The codes start above every character value, so that none can be taken for the ':' and '?'
    // that getopt_long returns itself, or for a short option's letter in optopt.
    enum { BASELINE = 256, CANDIDATE, BASELINE_FILES, CANDIDATE_FILES, MIN_RUNS, ALLOW_INCOMPLETE, HELP, VERSION };
    static const std::vector<option> options = [] {
        std::vector<option> toutes = {
            {"baseline", required_argument, nullptr, BASELINE},
            {"candidate", required_argument, nullptr, CANDIDATE},
            {"baseline-files", required_argument, nullptr, BASELINE_FILES},
            {"candidate-files", required_argument, nullptr, CANDIDATE_FILES},
            {"min-runs", required_argument, nullptr, MIN_RUNS},
            {"allow-incomplete", no_argument, nullptr, ALLOW_INCOMPLETE},
            {"help", no_argument, nullptr, HELP},
            {"version", no_argument, nullptr, VERSION},
        };
        toutes.insert(toutes.end(), OPTIONS_RAPPORT, OPTIONS_RAPPORT + NB_OPTIONS_RAPPORT);
        // getopt_long finds the end of the table by this entry of zeros, so it must stay last,
        // behind the report's own options.
        toutes.push_back({nullptr, 0, nullptr, 0});
        return toutes;
    }();
    S_COMMANDE commande;
    // getopt's own messages would name the program by its path.
    opterr = 0;
    // The leading ':' in the option string makes a missing argument come back as ':' instead of
    // '?', which gives it a message of its own. The variable hides getopt's struct of the same
    // name, hence ::option below.
    for (int option; (option = getopt_long(argc, argv, ":", options.data(), nullptr)) != -1;) {
        switch (option) {
        // A repeated --baseline or --candidate replaces the earlier one, while the patterns below
        // add up.
        case BASELINE: commande.references = optarg; break;
        case CANDIDATE: commande.candidats = optarg; break;
        case BASELINE_FILES: commande.motifs.references.push_back(optarg); break;
        case CANDIDATE_FILES: commande.motifs.candidats.push_back(optarg); break;
        case MIN_RUNS: commande.runs_minimum = lit_entier_positif(optarg, "--min-runs wants a whole number, 1 or more"); break;
        case ALLOW_INCOMPLETE: commande.incomplet_permis = true; break;
        // Returns at once: options further on are not read, and the check for a report file is not
        // reached. Errors in the options before it have already been refused.
        case HELP: commande.action = T_ACTION::aide; return commande;
        case VERSION: commande.action = T_ACTION::version; return commande;
        // getopt_long has moved past the option by now, so argv[optind - 1] is the option as
        // typed. This case has no break and relies on refuse not returning.
        case ':': refuse("option '%1' requires an argument", argv[optind - 1]);
        case '?':
            // A long option given a value it takes none of: getopt names it
            // by its code.
            for (const ::option& connue : options)
                if (connue.name && optopt == connue.val)
                    refuse("option '%1' doesn't allow an argument", std::string("--") + connue.name);
            // For an unknown short option optopt holds its letter; for an unknown long one it is
            // 0, and the word as typed is shown instead.
            refuse("unrecognized option '%1'", optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]));
        default: lit_option_rapport(option, optarg, commande.rapport);
        }
    }
    if (optind >= argc)
        refuse("no report file");
    // getopt_long moves the operands behind the options as it reads, so the report files are the
    // rest of argv from optind, in the order typed. That order numbers the runs.
    commande.runs = argv + optind;
    commande.nb_runs = uint32_t(argc - optind);
    return commande;
}

// The sides chosen by patterns of the report files' names.
void repartit(const S_COMMANDE& commande, S_COMPARAISON& comparaison)
{
    // comparaison_de comes here when at least one kind of pattern was given, so an empty baseline
    // list means that only candidate patterns were.
    if (commande.motifs.references.empty())
        refuse("--candidate-files needs --baseline-files");
    S_REPARTITION repartition = repartit_par_motifs(commande.runs, commande.nb_runs, commande.motifs);
    // The cases after faite have no break: refuse leaves by an exception, so the moves below are
    // reached only with a complete division.
    switch (repartition.issue) {
    case T_REPARTITION::faite: break;
    case T_REPARTITION::fichier_sans_cote:
        refuse("%1 matches neither --baseline-files nor --candidate-files", commande.runs[repartition.fichier]);
    case T_REPARTITION::fichier_des_deux_cotes:
        refuse("%1 matches both --baseline-files and --candidate-files", commande.runs[repartition.fichier]);
    case T_REPARTITION::motif_sans_fichier:
        refuse("%1 matches no report file",
               std::string(repartition.motif_de_reference ? "--baseline-files=" : "--candidate-files=") +
                   repartition.motif);
    }
    comparaison.references = std::move(repartition.references);
    comparaison.candidats = std::move(repartition.candidats);
}

// The baseline and candidate runs of the command line.
S_COMPARAISON comparaison_de(const S_COMMANDE& commande)
{
    S_COMPARAISON comparaison;
    comparaison.seuils = commande.rapport.seuils;
    comparaison.runs_minimum = commande.runs_minimum;
    // The two ways of choosing sides do not mix: one pattern is enough to take this path, and a
    // run list beside it is refused.
    if (!commande.motifs.references.empty() || !commande.motifs.candidats.empty()) {
        if (commande.references || commande.candidats)
            refuse("--baseline-files and --candidate-files exclude --baseline and --candidate");
        repartit(commande, comparaison);
        return comparaison;
    }
    // A list holds at least one valid number or is refused, so this side has at least one run, and
    // references[0] can be read in compare.
    comparaison.references = lit_liste(commande.references ? commande.references : "1", "--baseline", commande.nb_runs);
    if (commande.candidats) {
        comparaison.candidats = lit_liste(commande.candidats, "--candidate", commande.nb_runs);
        // A run on both sides would be compared with itself. binary_search may be used because
        // lit_liste gives its runs in rising order.
        for (const uint32_t run : comparaison.candidats)
            if (std::binary_search(comparaison.references.begin(), comparaison.references.end(), run))
                refuse("--candidate names a baseline run");
    } else {
        // With 5 files and --baseline=1-2 the references are 0 and 1, and the candidates become 2,
        // 3 and 4. When the baseline takes every file the candidates stay empty, which is not
        // refused here.
        for (uint32_t run = 0; run < commande.nb_runs; ++run)
            if (!std::binary_search(comparaison.references.begin(), comparaison.references.end(), run))
                comparaison.candidats.push_back(run);
    }
    return comparaison;
}

// For --help and --version, which write no report; the flush comes before main returns its status.
void ecrit_texte_seul(const std::string& texte)
{
    ecrit_verifie(texte.data(), texte.size(), "%s");
    fflush_verifie();
}

// Writes why each incomplete run is; answers whether any is.
bool signale_incomplets(const S_CAMPAGNE& campagne, char* const* runs)
{
    bool incomplet = false;
    // Goes through all the runs without stopping at the first bad one, so that one call names
    // every incomplete file. etats and runs share their index.
    for (uint32_t run = 0; run < campagne.etats.size(); ++run) {
        const S_ETAT_RUN& etat = campagne.etats[run];
        if (etat.etat == T_ETAT_RUN::complet)
            continue;
        incomplet = true;
        QString message;
        switch (etat.etat) {
        case T_ETAT_RUN::non_ouvert:
            // Both texts go into one arg call, which replaces %1 and %2 together: a "%2" inside a
            // file name is then not taken for a place to fill.
            message = QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: cannot be opened: %2\n")
                          .arg(QString::fromLocal8Bit(runs[run]), QString::fromLocal8Bit(std::strerror(etat.erreur_ouverture)));
            break;
        case T_ETAT_RUN::sans_marque:
            message = QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: no report tag \"VEX_\" in its first line\n")
                          .arg(QString::fromLocal8Bit(runs[run]));
            break;
        case T_ETAT_RUN::non_lu:
            message = QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: not read: the first report file that opened has no report tag\n")
                          .arg(QString::fromLocal8Bit(runs[run]));
            break;
        case T_ETAT_RUN::analyse_arretee:
            // A stop line of 0 means that no line is known, and picks the message without a
            // number.
            message = etat.ligne_arret
                          ? QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: the parse stopped at line %2\n")
                                .arg(QString::fromLocal8Bit(runs[run]))
                                .arg(qulonglong(etat.ligne_arret))
                          : QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: the parse stopped\n")
                                .arg(QString::fromLocal8Bit(runs[run]));
            break;
        case T_ETAT_RUN::sans_ligne:
            message = QCoreApplication::translate(CONTEXTE, "zirozev-compare: %1: no row\n").arg(QString::fromLocal8Bit(runs[run]));
            break;
        // Not reached, as complete runs were skipped at the top of the loop.
        case T_ETAT_RUN::complet: break;
        }
        ecrit_chaine(message, stderr);
    }
    return incomplet;
}

// The steps in order: open the output, check it against the inputs, load, report incomplete runs,
// build the table, write it. The result is the exit status that main returns.
int compare(const S_COMMANDE& commande, const S_COMPARAISON& comparaison, const S_REGLAGES_CHARGEMENT& reglages,
            const S_MOTIFS_RAPPORT& motifs)
{
    // First, so that an output that would replace a report file is refused
    // before anything is read (through a link or another path to it too).
    S_SORTIE_RAPPORT sortie;
    ouvre_sortie_rapport(sortie, commande.rapport.sortie);
    // Every report file is checked, not only the runs on one of the sides, since a run left out of
    // the comparison is loaded as well.
    for (uint32_t run = 0; run < commande.nb_runs; ++run)
        if (est_le_fichier_remplace(sortie.fichier, commande.runs[run]))
            refuse("--output names the report file %1, which the report would replace", commande.runs[run]);
    S_CAMPAGNE campagne;
    // The first baseline run goes in by its index: with --baseline=2 it is 1, not 0.
    charge_campagne(commande.runs, commande.nb_runs, comparaison.references[0], reglages, campagne);
    // The call stands first in the condition so that the reasons are written to stderr even when
    // --allow-incomplete lets the report go on.
    if (signale_incomplets(campagne, commande.runs) && !commande.incomplet_permis) {
        std::fputs(traduit("zirozev-compare: incomplete campaign, no report written "
                           "(--allow-incomplete writes it with the runs flagged)\n")
                       .constData(),
                   stderr);
        // Leaves before the table is built and before ecrit_rapport is called.
        return STATUT_INCOMPLET;
    }
    S_PARALLELISME parallelisme;
    parallelisme.nb_ouvriers = reglages.nb_ouvriers;
    S_TABLE table = construit_table(campagne.runs, comparaison, parallelisme);
    S_PRESENTATION presentation;
    presentation.runs = commande.runs;
    // A pointer into campagne, which must therefore live until ecrit_rapport has returned.
    presentation.etats = &campagne.etats;
    return ecrit_rapport(table, presentation, commande.rapport, motifs, sortie);
}

}  // namespace

// The try covers the whole body, so that an exception from the set-up, before the inner try
// begins, also ends in the last handler with an exit status.
int main(int argc, char** argv)
try {
    QCoreApplication* application = cree_application_console(argc, argv);
    // The writers gather large blocks themselves; a failed write is seen at
    // the block that failed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Without an installation the texts stay in English rather than end
    // the run.
    installe_traducteurs(application, prefixes_catalogues());
    // Refusals are caught here, inside the set-up, because their messages need the translators.
    try {
        const S_COMMANDE commande = analyse_commande(argc, argv);
        if (commande.action == T_ACTION::aide) {
            // Both translated texts are temporaries, alive until the end of this statement; the
            // concatenation copies them into one string first.
            ecrit_texte_seul(std::string(traduit(USAGE).constData()) + traduit(AIDE).constData());
            return STATUT_FAIT;
        }
        if (commande.action == T_ACTION::version) {
            ecrit_texte_seul("zirozev-compare " ZIROZEV_VERSION "\n");
            return STATUT_FAIT;
        }
        // The sides and the regular expressions are settled before anything is loaded, so a
        // mistake in them costs no reading of large reports.
        const S_COMPARAISON comparaison = comparaison_de(commande);
        S_MOTIFS_RAPPORT motifs;
        compile_motifs(commande.rapport, motifs);
        S_REGLAGES_CHARGEMENT reglages;
        // getenv gives null when the variable is unset; the number chosen here serves both the
        // loading and the building of the table.
        reglages.nb_ouvriers = nombre_d_ouvriers(std::getenv("ZIROZEV_THREADS"), ouvriers_possibles());
        return compare(commande, comparaison, reglages, motifs);
    } catch (const S_REFUS& refus) {
        QString message = QCoreApplication::translate(CONTEXTE, refus.message);
        // Messages without an argument have no %1, and calling arg on them would make Qt print a
        // warning.
        if (!refus.argument.empty())
            message = message.arg(QString::fromLocal8Bit(refus.argument.c_str()));
        ecrit_chaine("zirozev-compare: " + message + "\n", stderr);
        std::fputs(traduit(USAGE).constData(), stderr);
        std::fputs(traduit(ESSAI).constData(), stderr);
        return STATUT_USAGE;
    } catch (const S_SORTIE_IMPOSSIBLE& sortie) {
        // The output file could not be used: this is not a usage error, so no usage text follows
        // and the status differs.
        std::fprintf(stderr, "zirozev-compare: %s: %s\n", sortie.chemin, std::strerror(sortie.erreur));
        return STATUT_ERREUR_FATALE;
    }
} catch (...) {
    // Whatever the inner handlers did not take ends here, and the status comes from
    // ecrit_erreur_de_fin.
    return ecrit_erreur_de_fin();
}
