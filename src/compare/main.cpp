// zirozev-compare: the report files of a campaign loaded as zirozev loads
// them, each row keyed and compared against a baseline run, written as text,
// CSV, JSON or HTML, with a verdict for continuous integration.
#include "catalogues.h"
#include "checked_calls.h"
#include "fatal_errors.h"
#include "load.h"
#include "output_file.h"
#include "writers.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int STATUT_USAGE = 1;
constexpr int STATUT_REGRESSION = 3;

const char USAGE[] = "Usage: zirozev-compare [OPTION]... REPORT_FILE...\n";

const char AIDE[] =
    "Compares the report files of system-testing runs, row by row, against a\n"
    "baseline run. The files are read as zirozev reads them.\n"
    "\n"
    "  --baseline=N          compare against run N, 1 for the first report file (default 1)\n"
    "  --threshold=PCT       flag a change larger than PCT percent (default 10)\n"
    "  --format=FORMAT       text, csv, json or html (default text)\n"
    "  --output=FILE         write to FILE instead of standard output\n"
    "  --fail-on-regression  exit with status 3 when a time-like row got worse\n"
    "                        than the baseline beyond the threshold\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Each row has a key: the labels of its scenarios, procedures and WAITTIL\n"
    "commands, then its own, divided by '/'; \"#N\" marks occurrence N >= 2 of a\n"
    "label at the same place; '\\', '/', '#' and control bytes in labels are\n"
    "escaped as \\\\, \\/, \\#, \\t and \\xHH.\n"
    "SEND and MESSAGE rows are compared by their time within their scenario (value\n"
    "minus the first SEND or MESSAGE value of the same scenario in the same run),\n"
    "SCENARIO and PRINT rows by their values. A change is beyond the threshold when\n"
    "its size is more than PCT percent of the baseline's; a change from a baseline\n"
    "of 0 has no percent (n/a, empty or null) and is always beyond the threshold.\n"
    "Flags: new, missing, and beyond the threshold: regression or improvement for\n"
    "SCENARIO, SEND and MESSAGE rows, changed for PRINT rows, which are counters.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 a report file could not be read;\n"
    "3 a regression under --fail-on-regression; 7 a write or an allocation failed.\n"
    "When VORPEXDIR is set and holds lib/locale, its catalogues are used.\n";

enum class T_FORMAT { texte, csv, json, html };

enum class T_ACTION { compare, aide, version };

struct S_COMMANDE {
    T_ACTION action = T_ACTION::compare;
    uint32_t reference = 0;  // from 0
    double seuil = 10;
    T_FORMAT format = T_FORMAT::texte;
    const char* sortie = nullptr;
    bool echec_si_regression = false;
    char** runs = nullptr;
    uint32_t nb_runs = 0;
};

// A refused command line, thrown up to main: the message (none: the usage
// alone).
struct S_REFUS {
    std::string message;
};

[[noreturn]] void refuse(const std::string& message)
{
    throw S_REFUS{message};
}

void ecrit_refus(const S_REFUS& refus)
{
    if (!refus.message.empty())
        std::fprintf(stderr, "zirozev-compare: %s\n", refus.message.c_str());
    std::fputs(USAGE, stderr);
    std::fputs("Try 'zirozev-compare --help' for more information.\n", stderr);
}

bool lit_nombre(const char* texte, double* nombre)
{
    const char* fin = texte + std::strlen(texte);
    const auto lu = std::from_chars(texte, fin, *nombre);
    return *texte && lu.ec == std::errc() && lu.ptr == fin && std::isfinite(*nombre);
}

S_COMMANDE analyse_commande(int argc, char** argv)
{
    enum { BASELINE = 256, THRESHOLD, FORMAT, OUTPUT, FAIL, HELP, VERSION };
    static const option options[] = {
        {"baseline", required_argument, nullptr, BASELINE},
        {"threshold", required_argument, nullptr, THRESHOLD},
        {"format", required_argument, nullptr, FORMAT},
        {"output", required_argument, nullptr, OUTPUT},
        {"fail-on-regression", no_argument, nullptr, FAIL},
        {"help", no_argument, nullptr, HELP},
        {"version", no_argument, nullptr, VERSION},
        {nullptr, 0, nullptr, 0},
    };
    S_COMMANDE commande;
    double baseline = 1;
    // getopt's own messages would name the program by its path.
    opterr = 0;
    for (int option; (option = getopt_long(argc, argv, ":", options, nullptr)) != -1;) {
        switch (option) {
        case BASELINE:
            if (!lit_nombre(optarg, &baseline) || baseline < 1 || baseline != std::floor(baseline))
                refuse("--baseline wants a run number, 1 or more");
            break;
        case THRESHOLD:
            if (!lit_nombre(optarg, &commande.seuil) || commande.seuil < 0)
                refuse("--threshold wants a percent, 0 or more");
            break;
        case FORMAT:
            if (!std::strcmp(optarg, "text"))
                commande.format = T_FORMAT::texte;
            else if (!std::strcmp(optarg, "csv"))
                commande.format = T_FORMAT::csv;
            else if (!std::strcmp(optarg, "json"))
                commande.format = T_FORMAT::json;
            else if (!std::strcmp(optarg, "html"))
                commande.format = T_FORMAT::html;
            else
                refuse("--format wants text, csv, json or html");
            break;
        case OUTPUT:
            commande.sortie = optarg;
            break;
        case FAIL:
            commande.echec_si_regression = true;
            break;
        case HELP:
            commande.action = T_ACTION::aide;
            return commande;
        case VERSION:
            commande.action = T_ACTION::version;
            return commande;
        case ':':
            refuse("option '" + std::string(argv[optind - 1]) + "' requires an argument");
        default:
            refuse("unrecognized option '" +
                   (optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1])) + "'");
        }
    }
    if (optind >= argc)
        refuse("no report file");
    commande.runs = argv + optind;
    commande.nb_runs = uint32_t(argc - optind);
    if (baseline > commande.nb_runs)
        refuse("--baseline names a run beyond the report files");
    commande.reference = uint32_t(baseline) - 1;
    return commande;
}

// An output file that cannot be made or put in place: a failed write, which
// main reports with the path and the system's reason.
struct S_SORTIE_IMPOSSIBLE {
    const char* chemin;
    int erreur;
};

// Removes the temporary output however the run ends before it is in place.
struct S_GARDE_SORTIE {
    S_FICHIER_DE_SORTIE fichier;
    ~S_GARDE_SORTIE() { abandonne_fichier_de_sortie(&fichier); }
};

void ecrit_texte_seul(const std::string& texte)
{
    ecrit_verifie(texte.data(), texte.size(), "%s");
    fflush_verifie();
}

int compare(const S_COMMANDE& commande, uint32_t nb_fils, const S_ROD_COMPARE* arbre)
{
    const S_TABLE table = construit_table(arbre, commande.nb_runs, commande.reference, commande.seuil, nb_fils);
    // Only now: the output file may be one of the report files.
    S_GARDE_SORTIE sortie;
    if (commande.sortie && !ouvre_fichier_de_sortie(&sortie.fichier, commande.sortie))
        throw S_SORTIE_IMPOSSIBLE{commande.sortie, errno};
    S_TAMPON tampon;
    switch (commande.format) {
    case T_FORMAT::texte: {
        const bool couleur = isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR");
        ecrit_texte(tampon, table, commande.runs, couleur);
        break;
    }
    case T_FORMAT::csv: ecrit_csv(tampon, table); break;
    case T_FORMAT::json: ecrit_json(tampon, table, commande.runs); break;
    case T_FORMAT::html: ecrit_html(tampon, table, commande.runs); break;
    }
    ecrit_tampon(tampon);
    fflush_verifie();
    if (!valide_fichier_de_sortie(&sortie.fichier))
        throw S_SORTIE_IMPOSSIBLE{commande.sortie, errno};
    return commande.echec_si_regression && resume(table).regressions ? STATUT_REGRESSION : 0;
}

}  // namespace

int main(int argc, char** argv)
try {
    QCoreApplication* application = cree_application_console(argc, argv);
    // The writers gather large blocks themselves; a failed write is seen at
    // the block that failed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Without an installation the texts stay in English rather than end
    // the run.
    installe_traducteurs(application, prefixes_catalogues());
    const S_COMMANDE commande = analyse_commande(argc, argv);
    if (commande.action == T_ACTION::aide) {
        ecrit_texte_seul(std::string(USAGE) + AIDE);
        return 0;
    }
    if (commande.action == T_ACTION::version) {
        ecrit_texte_seul("zirozev-compare " ZIROZEV_VERSION "\n");
        return 0;
    }
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_fils = nombre_de_fils(std::getenv("ZIROZEV_THREADS"), cpus_disponibles());
    return avec_arbre_comparaison(commande.runs, commande.nb_runs, reglages, [&](const S_ROD_COMPARE* arbre) {
        return compare(commande, reglages.nb_fils, arbre);
    });
} catch (const S_REFUS& refus) {
    ecrit_refus(refus);
    return STATUT_USAGE;
} catch (const S_SORTIE_IMPOSSIBLE& sortie) {
    std::fprintf(stderr, "zirozev-compare: %s: %s\n", sortie.chemin, std::strerror(sortie.erreur));
    return STATUT_ERREUR_FATALE;
} catch (...) {
    return ecrit_erreur_de_fin();
}
