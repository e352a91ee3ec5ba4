// zirozev-history: every campaign recorded in a store (an SQLite file or a
// PostgreSQL server), listed, forgotten, and followed key by key over the
// nights.
#include "catalogues.h"
#include "checked_calls.h"
#include "fatal_errors.h"
#include "scanner.h"
#include "compare/command_line.h"
#include "compare/output_file.h"
#include "compare/report.h"
#include "history/check.h"
#include "history/errors.h"
#include "history/recording.h"
#include "history/series.h"
#include "history/store.h"
#include "history/times.h"
#include "history/writers.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <getopt.h>
#include <optional>
#include <regex.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns the command line into an S_COMMANDE, runs that command against the store and answers with
// the exit status. analyse_commande fills the structure in two passes of getopt, execute branches
// on its command, and enregistre and tendances do the longer work of record and trend. Failures
// travel as exceptions up to main, which translates their messages and chooses the status. The
// messages are kept as source text until they are written, so the translators have to be installed
// before the parsing starts.
const char CONTEXTE[] = "zirozev-history";

const char USAGE[] = "Usage: zirozev-history [--db=DB] COMMAND [OPTION]...\n";
const char ESSAI[] = "Try 'zirozev-history --help' for more information.\n";

const char AIDE[] =
    "Records the runs of each campaign in a history store, gates a campaign's runs\n"
    "against the nights before it, and finds when each row changed.\n"
    "\n"
    "  --db=DB               the store: an SQLite file, created when absent, or a\n"
    "                        postgresql:// or postgres:// URI (default:\n"
    "                        $ZIROZEV_HISTORY, else zirozev-history.db)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "record --campaign=NAME [--time=ISO-8601] [--tag=KEY=VALUE]... REPORT_FILE...\n"
    "  records the report files as the runs of one campaign (time: now by default)\n"
    "  --replace             record anew a campaign already there\n"
    "  --allow-incomplete    record the readable runs and flag the campaign, instead\n"
    "                        of failing with status 4\n"
    "\n"
    "check [--campaign=NAME] [--window=N] [OPTION]...\n"
    "  compares the runs of campaign NAME (default: the latest) with the N campaigns\n"
    "  before it (default 30), one value per night (the median of its runs); a row's\n"
    "  window starts at its last change point inside it. It takes zirozev-compare's\n"
    "  --threshold, --min-change, --alpha, --test, --correction, --fail-on-rise,\n"
    "  --fail-on-regression, --allow-missing, --format, --output, --only-flagged,\n"
    "  --filter, --sort, --per-run and --color, and writes zirozev-compare's report.\n"
    "  Its default test, the moderated t on the logarithms, tests one run against\n"
    "  the nights' spread, shrunk towards the noise of all rows.\n"
    "\n"
    "trend [OPTION]...\n"
    "  per key, its median campaign by campaign and its change points\n"
    "  --filter=REGEX        only the keys that match REGEX\n"
    "  --last=N              only the last N campaigns\n"
    "  --only-changed        only the keys with a change point\n"
    "  --significance=P      the level of the change points' tests (default 0.01)\n"
    "  --format=FORMAT       text, csv, json, markdown or html (default text)\n"
    "  --output=FILE         write to FILE instead of standard output\n"
    "\n"
    "list [--format=FORMAT]  the campaigns, oldest first (text, csv, json, markdown)\n"
    "forget --campaign=NAME  removes one campaign\n"
    "\n"
    "The rows and keys are zirozev-compare's for each campaign's runs; SEND and\n"
    "MESSAGE rows keep their own time. A --time without a zone is UTC; campaigns\n"
    "are ordered by time, ties in the order they were recorded. A change point\n"
    "splits a key's medians (as logarithms) where the means of the two sides\n"
    "differ most, at least 3 campaigns each side, when a t test with Bonferroni's\n"
    "factor over the candidate splits gives p below the level; each side is split\n"
    "again. REGEX is a POSIX extended regular expression.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line, or a campaign already there or not\n"
    "there; 3 the gate failed under --fail-on-regression; 4 an incomplete\n"
    "campaign, nothing recorded; 5 not a history store, or one of a newer version;\n"
    "6 the gate could not decide under --fail-on-regression (sides too small for\n"
    "its test, as the U test's with one run); 7 a write, the store or an\n"
    "allocation failed.\n"
    "When VORPEXDIR is set and holds lib/locale, its catalogues are used.\n";

// The source text is itself the key of the catalogue, looked up under CONTEXTE. Qt gives the text
// back when no catalogue has it, so a reworded message appears untranslated until the catalogues
// follow.
QString traduit(const char* texte)
{
    return QCoreApplication::translate(CONTEXTE, texte);
}

// aucune holds while the global options are read. aide and version come from --help and --version,
// not from a command's name.
enum class T_COMMANDE : uint8_t { aucune, record, check, list, forget, trend, aide, version };

// The char pointers point into argv, not to copies, so argv must outlive this. A null pointer
// means that the option was not given: for check, no campagne means the latest, and no sortie
// means standard output.
struct S_COMMANDE {
    T_COMMANDE commande = T_COMMANDE::aucune;
    std::string base;  // --db
    const char* campagne = nullptr;
    const char* temps = nullptr;
    std::vector<S_ETIQUETTE> etiquettes;
    bool remplace = false;
    bool incomplet_permis = false;
    T_FORMAT_HISTOIRE format = T_FORMAT_HISTOIRE::texte;
    const char* sortie = nullptr;
    const char* filtre = nullptr;
    uint32_t dernieres = 0;  // 0: all
    bool seulement_changees = false;
    double significativite = 0.01;
    uint32_t fenetre = 30;
    S_OPTIONS_RAPPORT rapport;  // check's
    std::vector<char*> fichiers;
};

// The codes start at 256, above any character, so they cannot be mistaken for the ':' and '?' that
// getopt returns; analyse_commande also relies on this to tell a long option in optopt. They must
// stay below CODE_OPTION_RAPPORT, from which codes go to lit_option_rapport.
enum T_OPTION {
    DB = 256, HELP, VERSION, CAMPAIGN, TIME, TAG, REPLACE, ALLOW_INCOMPLETE, FORMAT, OUTPUT, FILTER, LAST,
    ONLY_CHANGED, SIGNIFICANCE, WINDOW,
};

// The options of every command but check's report options.
const option OPTIONS_PROPRES[] = {
    {"db", required_argument, nullptr, DB},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {"campaign", required_argument, nullptr, CAMPAIGN},
    {"time", required_argument, nullptr, TIME},
    {"tag", required_argument, nullptr, TAG},
    {"replace", no_argument, nullptr, REPLACE},
    {"allow-incomplete", no_argument, nullptr, ALLOW_INCOMPLETE},
    {"format", required_argument, nullptr, FORMAT},
    {"output", required_argument, nullptr, OUTPUT},
    {"filter", required_argument, nullptr, FILTER},
    {"last", required_argument, nullptr, LAST},
    {"only-changed", no_argument, nullptr, ONLY_CHANGED},
    {"significance", required_argument, nullptr, SIGNIFICANCE},
    {"window", required_argument, nullptr, WINDOW},
};

// Check's report options share names with others (--format, --output,
// --filter): getopt takes those of the command's own table, check's the
// report's, and every command knows the other names.
std::vector<option> options_de_getopt(T_COMMANDE commande)
{
    std::vector<option> table;
    // The first entry of a name wins, so the order of the calls below decides which code --format,
    // --output and --filter return. For check the report's come first; for the others, those of
    // OPTIONS_PROPRES do.
    const auto ajoute = [&](const option& o) {
        for (const option& deja : table)
            if (!std::strcmp(deja.name, o.name))
                return;
        table.push_back(o);
    };
    if (commande == T_COMMANDE::check)
        std::for_each(std::begin(OPTIONS_RAPPORT), std::end(OPTIONS_RAPPORT), ajoute);
    std::for_each(std::begin(OPTIONS_PROPRES), std::end(OPTIONS_PROPRES), ajoute);
    std::for_each(std::begin(OPTIONS_RAPPORT), std::end(OPTIONS_RAPPORT), ajoute);
    // getopt_long finds the end of the table by this entry of zeros.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The options each command takes; the global ones stand before it.
const std::vector<int>& options_de(T_COMMANDE commande)
{
    static const std::vector<int> GLOBALES = {DB, HELP, VERSION};
    static const std::vector<int> RECORD = {CAMPAIGN, TIME, TAG, REPLACE, ALLOW_INCOMPLETE};
    static const std::vector<int> LIST = {FORMAT};
    static const std::vector<int> FORGET = {CAMPAIGN};
    static const std::vector<int> TREND = {FILTER, LAST, ONLY_CHANGED, SIGNIFICANCE, FORMAT, OUTPUT};
    // Built from OPTIONS_RAPPORT, so an option added to the report is accepted by check with no
    // change here. WINDOW and CAMPAIGN are the two that check adds.
    static const std::vector<int> CHECK = [] {
        std::vector<int> codes = {CAMPAIGN, WINDOW};
        for (const option& o : OPTIONS_RAPPORT)
            codes.push_back(o.val);
        return codes;
    }();
    // The default serves aucune, the state of the first pass, where no command is known yet.
    switch (commande) {
    case T_COMMANDE::record: return RECORD;
    case T_COMMANDE::check: return CHECK;
    case T_COMMANDE::trend: return TREND;
    case T_COMMANDE::list: return LIST;
    case T_COMMANDE::forget: return FORGET;
    default: return GLOBALES;
    }
}

// An unknown name ends in refuse, so what is returned is one of the five commands of the table.
T_COMMANDE commande_nommee(const char* nom)
{
    static const std::pair<const char*, T_COMMANDE> COMMANDES[] = {
        {"record", T_COMMANDE::record}, {"check", T_COMMANDE::check}, {"list", T_COMMANDE::list}, {"forget", T_COMMANDE::forget},
        {"trend", T_COMMANDE::trend}};
    for (const auto& [texte, commande] : COMMANDES)
        if (!std::strcmp(nom, texte))
            return commande;
    refuse("unknown command '%1'", nom);
}

// Gives the full name for a message, even when the user typed a shortened one, which getopt_long
// accepts: --camp is reported as --campaign. A code found in neither table gives an empty name.
const char* nom_option(int code)
{
    for (const option& connue : OPTIONS_PROPRES)
        if (connue.val == code)
            return connue.name;
    for (const option& connue : OPTIONS_RAPPORT)
        if (connue.val == code)
            return connue.name;
    return "";
}

// With "zirozev-history --db=x list --format=csv", the first pass reads --db and stops at "list",
// at index 2. argv then moves on by 2, so that "list" takes the place of the program's name, and
// the second pass reads --format=csv with the options of list. What concerns the command as a
// whole, such as a needed --campaign, is checked after both passes.
S_COMMANDE analyse_commande(int argc, char** argv, const char* base_par_defaut)
{
    S_COMMANDE commande;
    // A variable that is set but empty counts as not set.
    commande.base = base_par_defaut && *base_par_defaut ? base_par_defaut : "zirozev-history.db";
    // Silences getopt's own messages: the refusals below replace them, translated.
    opterr = 0;
    // The global options, then the command and its own: getopt stops at the
    // command, then starts again after it.
    optind = 1;
    for (int phase = 0; phase < 2; ++phase) {
        // Taken anew in each pass, since the command is known only in the second.
        const std::vector<int>& permises = options_de(commande.commande);
        const std::vector<option> table = options_de_getopt(commande.commande);
        // The leading ':' makes a missing argument return ':' instead of '?'. The '+' stops the
        // first pass at the first word that is no option, the command; without it, getopt would go
        // on and read the command's options as global ones. The second pass leaves it out, so
        // options may also follow the report files.
        for (int code; (code = getopt_long(argc, argv, phase ? ":" : "+:", table.data(), nullptr)) != -1;) {
            if (code == ':')
                refuse("option '%1' requires an argument", argv[optind - 1]);
            // '?' stands for two mistakes. When a flag is given a value, as in --replace=yes,
            // optopt holds the option's code, 256 or more. For an unknown option it holds the
            // letter of a short one, or 0 for a long one, whose text is then taken from argv.
            if (code == '?') {
                if (optopt >= DB)
                    refuse("option '%1' doesn't allow an argument", std::string("--") + nom_option(optopt));
                refuse("unrecognized option '%1'",
                       optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]));
            }
            // The table knows the names of all commands, so a real option in the wrong place gets
            // this message and not "unrecognized": "list --last=3" is refused here, and so is --db
            // after the command.
            if (std::find(permises.begin(), permises.end(), code) == permises.end())
                refuse("option '%1' is not one of this command's", std::string("--") + nom_option(code));
            // For check, --format, --output and --filter come through here as well: its values are
            // in commande.rapport, while commande.format, sortie and filtre keep their defaults.
            if (code >= CODE_OPTION_RAPPORT) {
                lit_option_rapport(code, optarg, commande.rapport);
                continue;
            }
            switch (code) {
            case DB: commande.base = optarg; break;
            // Returns at once, so --help works without a command and the rest of the line is not
            // looked at.
            case HELP: commande.commande = T_COMMANDE::aide; return commande;
            case VERSION: commande.commande = T_COMMANDE::version; return commande;
            case CAMPAIGN: commande.campagne = optarg; break;
            case TIME: commande.temps = optarg; break;
            case TAG: {
                // Split at the first '=': "a=b=c" gives the key "a" and the value "b=c", and "a="
                // an empty value. "=b" is refused for want of a key.
                const char* egal = std::strchr(optarg, '=');
                if (!egal || egal == optarg)
                    refuse("--tag wants KEY=VALUE");
                commande.etiquettes.push_back({std::string(optarg, size_t(egal - optarg)), std::string(egal + 1)});
                break;
            }
            case REPLACE: commande.remplace = true; break;
            case ALLOW_INCOMPLETE: commande.incomplet_permis = true; break;
            case FORMAT: {
                // The list has no page.
                static const char* const NOMS[] = {"text", "csv", "json", "markdown", "html"};
                // With 4, the search ends before "html", the last name, so only trend finds it.
                const int nb = commande.commande == T_COMMANDE::trend ? 5 : 4;
                int rang = 0;
                while (rang < nb && std::strcmp(optarg, NOMS[rang]))
                    ++rang;
                if (rang == nb)
                    refuse(nb == 5 ? "--format wants text, csv, json, markdown or html"
                                   : "--format wants text, csv, json or markdown");
                // The rank becomes the format as it is: NOMS must keep the order of
                // T_FORMAT_HISTOIRE.
                commande.format = T_FORMAT_HISTOIRE(rang);
                break;
            }
            case OUTPUT: commande.sortie = optarg; break;
            case FILTER: commande.filtre = optarg; break;
            case LAST: commande.dernieres = lit_entier_positif(optarg, "--last wants a whole number, 1 or more"); break;
            case ONLY_CHANGED: commande.seulement_changees = true; break;
            case WINDOW: commande.fenetre = lit_entier_positif(optarg, "--window wants a whole number, 1 or more"); break;
            case SIGNIFICANCE:
                // Both ends are excluded: 0 and 1 are refused too.
                if (!lit_nombre(optarg, &commande.significativite) || commande.significativite <= 0 ||
                    commande.significativite >= 1)
                    refuse("--significance wants a number between 0 and 1");
                break;
            }
        }
        // Between the passes: the word at which getopt stopped must be the command.
        if (phase == 0) {
            if (optind >= argc)
                refuse("no command");
            commande.commande = commande_nommee(argv[optind]);
            // The command is argv[0] of its own options; getopt starts anew.
            argc -= optind;
            argv += optind;
            // 0 rather than 1: with it the GNU getopt starts afresh, forgets its place in the old
            // argv and reads the new option string, now without '+'.
            optind = 0;
        }
    }
    // getopt has moved the words that are no options behind the options, so they stand together
    // from optind on, in the order they were typed.
    for (int k = optind; k < argc; ++k)
        commande.fichiers.push_back(argv[k]);
    if (commande.commande == T_COMMANDE::record && commande.fichiers.empty())
        refuse("no report file");
    // record alone takes file names; elsewhere the first stray word is named.
    if (commande.commande != T_COMMANDE::record && !commande.fichiers.empty())
        refuse("unexpected argument '%1'", commande.fichiers[0]);
    if ((commande.commande == T_COMMANDE::record || commande.commande == T_COMMANDE::forget) && !commande.campagne)
        refuse("--campaign=NAME is needed");
    return commande;
}

// The message with %1, %2... replaced at once, so that an argument that
// holds "%2" stays as it is.
QString remplit(const QString& message, const QStringList& arguments)
{
    // The forms of arg with several arguments replace all places in one go, where a chain of
    // single calls would search the text already inserted. At most three arguments are used, so a
    // message with a %4 needs a case of its own.
    switch (arguments.size()) {
    case 0: return message;
    case 1: return message.arg(arguments[0]);
    case 2: return message.arg(arguments[0], arguments[1]);
    default: return message.arg(arguments[0], arguments[1], arguments[2]);
    }
}

void ecrit_texte_seul(const std::string& texte)
{
    ecrit_verifie(texte.data(), texte.size(), "%s");
    fflush_verifie();
}

// Writes why each incomplete run is; answers whether any is.
bool signale_incomplets(const std::vector<S_ETAT_RUN>& etats, const std::vector<char*>& fichiers)
{
    bool incomplet = false;
    // The states and the files go by the same index, so fichiers has to be the list that was
    // measured.
    for (size_t run = 0; run < etats.size(); ++run) {
        if (etats[run].etat == T_ETAT_RUN::complet)
            continue;
        incomplet = true;
        // Both texts go in with one call, so a file name that holds "%2" stays as it is.
        ecrit_chaine(traduit("zirozev-history: %1: %2\n")
                         .arg(QString::fromLocal8Bit(fichiers[run]), QString::fromLocal8Bit(raison_incomplet(etats[run]).c_str())),
                     stderr);
    }
    return incomplet;
}

// A store already there and current, opened and its keys read in a thread
// of its own while the report files load; joined however record ends.
struct S_LECTURE_ANTICIPEE {
    // The thread writes historique, cles and erreur: they may be read only after attend().
    // historique stays empty when there was no current store to open; enregistre then opens it
    // itself.
    std::optional<S_HISTORIQUE> historique;
    S_CLES_DE_L_HISTORIQUE cles;
    std::exception_ptr erreur;
    // Must stay the last field: the thread starts as soon as it is built and writes the fields
    // above, which have to exist by then.
    std::thread fil;

    // The address is copied into the thread, but the fields are reached through this, so the
    // object must stay where it was built.
    explicit S_LECTURE_ANTICIPEE(const std::string& adresse)
        : fil([this, adresse] {
              try {
                  historique = ouvre_historique_existant(adresse);
                  if (historique)
                      historique->lit_cles(cles);
              } catch (...) {
                  // An exception that left the thread's function would end the program. It is kept
                  // here for enregistre to throw again in the main thread.
                  erreur = std::current_exception();
              }
          })
    {
    }
    // Destroying a thread that has not been joined ends the program, so this also covers an
    // exception thrown while the files load.
    ~S_LECTURE_ANTICIPEE() { attend(); }
    void attend()
    {
        // Makes a second call harmless: enregistre waits by itself, then the destructor comes here
        // again.
        if (fil.joinable())
            fil.join();
    }
};

// Measures the report files as the runs of one campaign, then stores them. The store may already
// be opening in S_LECTURE_ANTICIPEE meanwhile, but nothing is recorded before all files are
// judged: an incomplete campaign either returns early or is measured again from its readable
// files.
int enregistre(const S_COMMANDE& commande, const S_REGLAGES_CHARGEMENT& reglages)
{
    S_CAMPAGNE_HISTOIRE campagne;
    campagne.nom = commande.campagne;
    campagne.etiquettes = commande.etiquettes;
    if (commande.temps) {
        // Parsed before any file is loaded, so a bad --time is refused at once.
        if (!analyse_temps(commande.temps, &campagne.temps_us))
            refuse("--time wants an ISO-8601 date and time, such as 2027-01-05T22:30:00Z");
    } else {
        // Times are in microseconds: the clock's whole seconds are multiplied by 1000000.
        campagne.temps_us = int64_t(std::time(nullptr)) * 1000000;
    }
    // With one thread, everything in turn: the files, then the store.
    std::optional<S_LECTURE_ANTICIPEE> anticipee;
    // Built in place, since the running thread holds the object's address.
    if (reglages.nb_ouvriers > 1)
        anticipee.emplace(commande.base);
    std::vector<char*> fichiers = commande.fichiers;
    S_MESURES_CAMPAGNE mesures;
    std::vector<S_ETAT_RUN> etats;
    mesure_fichiers(fichiers.data(), uint32_t(fichiers.size()), reglages, mesures, etats);
    // From here on, the store, its keys and its error can be read without a race.
    if (anticipee)
        anticipee->attend();
    if (signale_incomplets(etats, fichiers)) {
        // With three files of which the second is unreadable, this keeps the first and the third,
        // which become runs 0 and 1 of the new measure.
        std::vector<char*> lisibles;
        for (size_t run = 0; run < etats.size(); ++run)
            if (etats[run].etat == T_ETAT_RUN::complet)
                lisibles.push_back(fichiers[run]);
        // Returns without looking at the thread's error, so an incomplete campaign gives the same
        // status whether or not the store could be opened. Even with --allow-incomplete, at least
        // one run must be readable.
        if (!commande.incomplet_permis || lisibles.empty()) {
            ecrit_chaine(traduit(commande.incomplet_permis
                                     ? "zirozev-history: no readable run, nothing recorded\n"
                                     : "zirozev-history: incomplete campaign, nothing recorded "
                                       "(--allow-incomplete records the readable runs)\n"),
                         stderr);
            return STATUT_INCOMPLET;
        }
        // The keys of the readable runs alone, as zirozev-compare gives them.
        fichiers = lisibles;
        mesure_fichiers(fichiers.data(), uint32_t(fichiers.size()), reglages, mesures, etats);
        campagne.incomplete = true;
    }
    // The store's failure once the files' is known, as in turn.
    if (anticipee && anticipee->erreur)
        std::rethrow_exception(anticipee->erreur);
    S_CLES_DE_L_HISTORIQUE cles;
    // The store read ahead is used with the keys it already holds, which saves opening and reading
    // it again.
    if (anticipee && anticipee->historique) {
        anticipee->historique->enregistre(campagne, mesures, commande.remplace, anticipee->cles);
        return 0;
    }
    // Reached with one thread, or when the thread found no current store. cles is passed empty
    // here.
    S_HISTORIQUE historique = ouvre_historique(commande.base);
    historique.enregistre(campagne, mesures, commande.remplace, cles);
    return 0;
}

// Opens --output first, before anything is read, and refuses an output
// that would replace the store.
void ouvre_sortie(S_SORTIE_RAPPORT& sortie, const char* chemin, const std::string& base)
{
    // Opened before the comparison, which needs the open output to tell whether it would replace
    // the store's file.
    ouvre_sortie_rapport(sortie, chemin);
    if (est_le_fichier_remplace(sortie.fichier, base.c_str()))
        refuse("--output names the store %1, which the report would replace", base);
}

// Reads the series of the last campaigns, finds their change points, chooses the series to show
// and writes them in the format asked for. The filter and the output are prepared before the store
// is opened, so a mistake in either is found before the long work.
int tendances(const S_COMMANDE& commande)
{
    S_MOTIF filtre;
    if (commande.filtre)
        compile(filtre, commande.filtre, "--filter");
    S_SORTIE_RAPPORT sortie;
    ouvre_sortie(sortie, commande.sortie, commande.base);
    S_HISTORIQUE historique = ouvre_historique(commande.base);
    S_PORTEE portee;
    // 0, the default, takes all campaigns.
    portee.nombre = commande.dernieres;
    S_SERIES series = lit_series(historique, portee);
    // Done for all series before the choice below, since --only-changed needs to know which have a
    // change point.
    trouve_ruptures_des_series(series, commande.significativite);
    S_PRESENTATION_TENDANCES presentation;
    // Only the address is kept, so series must live until the writer has finished.
    presentation.series = &series;
    presentation.significativite = commande.significativite;
    // Keeps the indexes of the series to write, in their order, without copying them. Both
    // conditions must hold; without --filter the second is true for all. regexec returns 0 for a
    // match and looks anywhere in the key, so "SEND" also finds keys that merely contain it,
    // unless the expression is anchored with ^ or $.
    for (uint32_t s = 0; s < series.series.size(); ++s)
        if ((!commande.seulement_changees || !series.series[s].ruptures.empty()) &&
            (!filtre.compile || regexec(&filtre.motif, series.cles[series.series[s].cle].texte.c_str(), 0, nullptr, 0) == 0))
            presentation.ecrites.push_back(s);
    S_TAMPON tampon;
    switch (commande.format) {
    case T_FORMAT_HISTOIRE::texte: ecrit_tendances_texte(tampon, presentation); break;
    case T_FORMAT_HISTOIRE::csv: ecrit_tendances_csv(tampon, presentation); break;
    case T_FORMAT_HISTOIRE::json: ecrit_tendances_json(tampon, presentation); break;
    case T_FORMAT_HISTOIRE::markdown: ecrit_tendances_markdown(tampon, presentation); break;
    case T_FORMAT_HISTOIRE::html: ecrit_tendances_html(tampon, presentation); break;
    }
    // The order matters: the buffer goes to stdout, stdout is flushed with its errors checked, and
    // only then is the output made valid. Validated sooner, a file could take its final place
    // without its last bytes.
    ecrit_tampon(tampon);
    fflush_verifie();
    valide_sortie_rapport(sortie, commande.sortie);
    return STATUT_FAIT;
}

// Runs one command and returns its exit status; failures leave as exceptions. Each command that
// needs the store opens it itself, so --help and --version work without touching it.
int execute(const S_COMMANDE& commande, const S_REGLAGES_CHARGEMENT& reglages)
{
    switch (commande.commande) {
    case T_COMMANDE::record: return enregistre(commande, reglages);
    case T_COMMANDE::list: {
        S_HISTORIQUE historique = ouvre_historique(commande.base);
        S_TAMPON tampon;
        // list has no --output: its text goes to standard output.
        ecrit_liste(tampon, historique.liste(), commande.format);
        ecrit_tampon(tampon);
        fflush_verifie();
        return 0;
    }
    case T_COMMANDE::forget: {
        S_HISTORIQUE historique = ouvre_historique(commande.base);
        historique.oublie(commande.campagne);
        return 0;
    }
    case T_COMMANDE::trend: return tendances(commande);
    case T_COMMANDE::check: {
        S_MOTIFS_RAPPORT motifs;
        // Same order as in tendances: the expressions, the output, then the store, so mistakes on
        // the command line show before the history is read.
        compile_motifs(commande.rapport, motifs);
        S_SORTIE_RAPPORT sortie;
        ouvre_sortie(sortie, commande.rapport.sortie, commande.base);
        S_HISTORIQUE historique = ouvre_historique(commande.base);
        S_REGLAGES_CONTROLE demande;
        demande.campagne = commande.campagne;
        demande.fenetre = commande.fenetre;
        demande.seuils = commande.rapport.seuils;
        // The comparison gets the same number of threads as the loading of files would.
        demande.parallelisme.nb_ouvriers = reglages.nb_ouvriers;
        S_CONTROLE controle;
        prepare_controle(historique, demande, controle);
        // The status comes from the report's writer, which is given check's options, so this is
        // where the gate's verdict becomes the exit status.
        return ecrit_rapport(controle.table.table, controle.presentation(), commande.rapport, motifs, sortie);
    }
    // The usage line is a text of its own because main also writes it after a refusal; here the
    // help follows it.
    case T_COMMANDE::aide: ecrit_texte_seul(std::string(en_codage_local(traduit(USAGE)).constData()) +
                                            en_codage_local(traduit(AIDE)).constData());
        return 0;
    case T_COMMANDE::version: ecrit_texte_seul("zirozev-history " ZIROZEV_VERSION "\n"); return 0;
    // Not reached after analyse_commande, which returns help, version or a named command; the case
    // keeps the switch complete.
    case T_COMMANDE::aucune: break;
    }
    return 0;
}

}  // namespace

// Two levels of try: the inner one turns the program's own exceptions into messages and statuses,
// the outer one catches what is thrown before it, while Qt and the catalogues are set up, or by
// the inner handlers themselves.
int main(int argc, char** argv)
try {
    QCoreApplication* application = cree_application_console(argc, argv);
    // stdout keeps no buffer of its own: the reports are already gathered in S_TAMPON.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Before the parsing, so that refusals of the command line are translated too.
    installe_traducteurs(application, prefixes_catalogues());
    // Outside the inner try, so that its last handler can read it; it stays false if the parsing
    // itself fails.
    bool enregistrement = false;
    try {
        const S_COMMANDE commande = analyse_commande(argc, argv, std::getenv("ZIROZEV_HISTORY"));
        enregistrement = commande.commande == T_COMMANDE::record;
        S_REGLAGES_CHARGEMENT reglages;
        reglages.nb_ouvriers = nombre_d_ouvriers(std::getenv("ZIROZEV_THREADS"), ouvriers_possibles());
        return execute(commande, reglages);
    } catch (const S_REFUS& refus) {
        // Translated first, filled in after: the catalogue knows the text with its %1, not with
        // the user's word.
        QString message = traduit(refus.message);
        if (!refus.argument.empty())
            message = message.arg(QString::fromLocal8Bit(refus.argument.c_str()));
        ecrit_chaine("zirozev-history: " + message + "\n", stderr);
        ecrit_chaine(traduit(USAGE), stderr);
        ecrit_chaine(traduit(ESSAI), stderr);
        return STATUT_USAGE;
    } catch (const S_SORTIE_IMPOSSIBLE& sortie) {
        // The error number travels in the exception, as errno may have changed before this handler
        // runs.
        std::fprintf(stderr, "zirozev-history: %s: %s\n", sortie.chemin, std::strerror(sortie.erreur));
        return STATUT_ERREUR_FATALE;
    } catch (const S_ERREUR_HISTOIRE& erreur) {
        QStringList arguments;
        for (const std::string& argument : erreur.arguments)
            arguments << QString::fromLocal8Bit(argument.c_str());
        ecrit_chaine("zirozev-history: " + remplit(traduit(erreur.message), arguments) + "\n", stderr);
        return erreur.statut;
    } catch (...) {
        // A report file that cannot be read is an unreadable run.
        const int statut = ecrit_erreur_de_fin();
        // The scanner's error becomes the incomplete status for record alone, so a script sees the
        // same status however a report file proves unreadable. The other commands, and other
        // errors, keep their own status.
        return enregistrement && statut == STATUT_ERREUR_SCANNER ? STATUT_INCOMPLET : statut;
    }
} catch (...) {
    return ecrit_erreur_de_fin();
}
