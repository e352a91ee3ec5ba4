// zirozev-compare run as a user runs it: formats, loading, exit statuses.
#include "../test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// EXAMPLES must be a string literal: the path is made by joining two adjacent literals. The three
// example runs feed many tests that state exact results, such as "rows: 19, regressions: 3,
// missing: 1, new: 1", so a change to one of these reports means new expected texts, keys and exit
// statuses below.
const std::string RUN1 = EXAMPLES "/run1.rod";
const std::string RUN2 = EXAMPLES "/run2.rod";
const std::string RUN3 = EXAMPLES "/run3.rod";
// The parent directory does not exist either, so opening this path fails with "No such file or
// directory", the text that the expected messages quote.
const std::string MANQUANT = "/nonexistent/missing.rod";
// ESSAI has to stay above USAGE: objects at namespace scope are initialised in the order they are
// defined in the file, and USAGE copies ESSAI's text into its own.
const std::string ESSAI = "Try 'zirozev-compare --help' for more information.\n";
const std::string USAGE = "Usage: zirozev-compare [OPTION]... REPORT_FILE...\n" + ESSAI;

// Runs the program once. environnement holds "NAME=value" strings, and sortie_vers names a file
// that takes standard output, such as /dev/full to make writing fail; left empty, the output comes
// back in the result's sortie.
ResultatProgramme compare(const std::vector<std::string>& arguments, const std::vector<std::string>& environnement = {},
                          const std::string& sortie_vers = "")
{
    Conditions conditions;
    conditions.sortie_vers = sortie_vers;
    return lance_programme(COMPARE_PROGRAM, arguments, environnement, conditions);
}

// Reads a whole file byte for byte, so that "\r\n" and UTF-8 compare as written. A file that does
// not open gives an empty string and no error, because the iterator over a closed stream is at its
// end from the start.
std::string lit(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

TEST(Comparaison, TexteDeLaCampagneExemple)
{
    // Run from the project's root, so that the runs are named as typed there.
    const ResultatProgramme depuis_la_racine =
        lance_programme("/bin/sh", {"-c", "cd " EXAMPLES "/.. && exec " COMPARE_PROGRAM " --min-change=2 examples/run1.rod examples/run2.rod examples/run3.rod"}, {});
    // The whole text is compared, so a change in any column, space or summary line needs both
    // example.txt and the README's block to follow.
    EXPECT_EQ(depuis_la_racine.sortie, lit(FIXTURES "/example.txt"));
    // The README shows it as an indented block.
    std::string bloc;
    // Each non-empty line gets four spaces and an empty line stays empty: "a\n\nb\n" becomes "
    // a\n\n    b\n". Indenting the empty lines too would leave trailing spaces that the README's
    // block has not, and the search would find nothing.
    std::istringstream lignes(depuis_la_racine.sortie);
    for (std::string ligne; std::getline(lignes, ligne);)
        bloc += (ligne.empty() ? "" : "    " + ligne) + "\n";
    EXPECT_NE(lit(EXAMPLES "/../README.md").find(bloc), std::string::npos);
    EXPECT_EQ(depuis_la_racine.erreurs, "");
    EXPECT_EQ(depuis_la_racine.statut, 0);
}

TEST(Comparaison, ResumeDAbordEtChaqueRunADemande)
{
    // Each row's summary first; --per-run adds each run's columns after it
    // in the text and Markdown tables and opens the page's parts.
    struct Cas {
        std::vector<std::string> options;
        // Sought anywhere in the output. The final "\n" counts: it shows that no further column
        // follows, so the first case, ending in "flagged\n", would not match the --per-run header,
        // where "flagged" is followed by the runs' columns.
        std::string titres;
    };
    // The spaces after KEY are part of the text sought in the four plain text cases, so a change
    // in the key column's width breaks these four together.
    const std::string cle = "  TYPE      KEY                                    ";
    const std::vector<Cas> table = {
        {{}, cle + "baseline  change         spread  largest             flagged\n"},
        {{"--per-run"},
         cle + "baseline  change         spread  largest             flagged          1     2     3  change 2      "
               "change 3\n"},
        {{"--baseline=1-2"}, cle + "baseline  change          adjusted  ratio\n"},
        {{"--baseline=1-2", "--per-run"}, cle + "baseline  change          adjusted  ratio                  1     2     3\n"},
        {{"--format=markdown"}, "| flag | key | type | baseline | change | spread | largest | flagged |\n"},
        {{"--format=markdown", "--per-run"},
         "| flag | key | type | baseline | change | spread | largest | flagged | run 2 | change 2 | run 3 | change 3 |\n"},
        {{"--format=markdown", "--baseline=1-2", "--alpha=0.7", "--per-run"},
         "| flag | key | type | baseline | spread | candidates | spread | change | p | adjusted | ratio | run 1 | run 2 | "
         "run 3 |\n"},
        {{"--format=html"}, "<details><summary>Each run's values (3 runs)</summary>\n"},
        {{"--format=html", "--per-run"}, "<details open><summary>Each run's values (3 runs)</summary>\n"},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> arguments = cas.options;
        // The options come before the files. With --baseline=1-2, run 3 is left as the one
        // candidate run, which is why those headers show no column of changes per run.
        arguments.insert(arguments.end(), {"--min-change=2", RUN1, RUN2, RUN3});
        const ResultatProgramme r = compare(arguments);
        EXPECT_EQ(r.statut, 0);
        EXPECT_NE(r.sortie.find(cas.titres), std::string::npos) << cas.titres << r.sortie.substr(0, 2000);
    }
    // One candidate run: its runs' cells are the whole table.
    for (const std::string& option : {std::string("--min-change=2"), std::string("--per-run")})
        EXPECT_NE(compare({option, RUN1, RUN2}).sortie.find("  1     2  change 2\n"), std::string::npos) << option;
}

// One command line and all that is expected of it. The rows of the table fill the fields by
// position, so a field added in the middle shifts the meaning of every row after it.
struct CasStatut {
    const char* nom;
    std::vector<std::string> arguments;
    std::vector<std::string> environnement;
    std::string sortie_vers;
    std::string debut_sortie;   // what standard output starts with
    std::string erreurs;        // standard error, whole
    // In the cases below: 0 when a report is written and no gate objects, 1 for a refused command
    // line, 2 for a failure of the scanner, 3 when --fail-on-regression meets a regression, a rise
    // or a missing row, 4 for an incomplete campaign, 6 when the gate cannot decide, 7 when the
    // output cannot be written.
    int statut;
};

// A campaign large enough for its rows to be formatted by several threads:
// 3 runs of 300 scenarios of 250 SENDs, times differing from run to run.
std::vector<std::string> grande_campagne()
{
    std::vector<std::string> runs;
    for (int run = 0; run < 3; ++run) {
        std::string rapport = "VEX_\n";
        for (int s = 0; s < 300; ++s) {
            rapport += "DS\n";
            for (int e = 0; e < 250; ++e) {
                // For run 1, s 2, e 3: 2000 + 3 * 4 + 6 % 17 = 2018. From one run to the next the
                // same place gains e, so the first SEND of a scenario never changes and the last
                // gains 249.
                const int temps = 1000 * s + e * (3 + run) + (e * s) % 17;
                // Only 40 labels serve 250 SENDs, so each label comes back 6 or 7 times in a
                // scenario (250 = 6 * 40 + 10) and the rows of one name have to be told apart by
                // their place.
                rapport += "SN \"e" + std::to_string(e % 40) + "\" \"\" \"" + std::to_string(temps) + "\" \"0\"\nCH\n";
            }
            // Scenario names repeat every 7 scenarios, and the value grows with the run: s 10
            // gives 10, 20 and 30 in the three runs.
            rapport += "FS \"s" + std::to_string(s % 7) + "\" \"" + std::to_string(s * (run + 1)) + "\"\n";
        }
        runs.push_back(fichier_temporaire(rapport));
    }
    return runs;
}

TEST(Comparaison, StatutsDeSortie)
{
    // One empty directory plays three parts below: a report file that cannot be read as a file, an
    // --output that cannot be written, and a VORPEXDIR that has no lib/locale.
    const std::string repertoire = repertoire_temporaire();
    const std::string fatal_printf = "FATAL ERROR on printf (%s),\n Please contact your administrative.\n";
    const std::vector<std::string> grande = grande_campagne();
    // An option refused on the command line leaves standard output empty and ends its message with
    // the usage lines. A shortened option is reported under its full name: --only-f=yes is
    // answered about '--only-flagged'. Options are also taken after the files, until "--": the
    // last case passes "--baseline=2" after it, and the message shows it taken as a report file.
    const std::vector<CasStatut> table = {
        {"aide", {"--help"}, {}, "", "Usage: zirozev-compare [OPTION]... REPORT_FILE...\nCompares", "", 0},
        {"version", {"--version"}, {}, "", "zirozev-compare " ZIROZEV_VERSION "\n", "", 0},
        {"sans fichier", {}, {}, "", "", "zirozev-compare: no report file\n" + USAGE, 1},
        {"option inconnue", {"--bogus", RUN1}, {}, "", "", "zirozev-compare: unrecognized option '--bogus'\n" + USAGE, 1},
        {"option courte inconnue", {"-x", RUN1}, {}, "", "", "zirozev-compare: unrecognized option '-x'\n" + USAGE, 1},
        {"valeur a une option sans argument", {"--help=1", RUN1}, {}, "", "",
         "zirozev-compare: option '--help' doesn't allow an argument\n" + USAGE, 1},
        {"valeur a une option abregee sans argument", {"--only-f=yes", RUN1}, {}, "", "",
         "zirozev-compare: option '--only-flagged' doesn't allow an argument\n" + USAGE, 1},
        {"valeur a --fail-on-regression", {RUN1, "--fail-on-regression=", RUN2}, {}, "", "",
         "zirozev-compare: option '--fail-on-regression' doesn't allow an argument\n" + USAGE, 1},
        {"baseline sans valeur", {RUN1, "--baseline"}, {}, "", "",
         "zirozev-compare: option '--baseline' requires an argument\n" + USAGE, 1},
        {"baseline 0", {"--baseline=0", RUN1}, {}, "", "",
         "zirozev-compare: --baseline wants run numbers such as 2, 1-3 or 1,2,5\n" + USAGE, 1},
        {"baseline fractionnaire", {"--baseline=1.5", RUN1, RUN2}, {}, "", "",
         "zirozev-compare: --baseline wants run numbers such as 2, 1-3 or 1,2,5\n" + USAGE, 1},
        {"baseline en plage a l'envers", {"--baseline=2-1", RUN1, RUN2}, {}, "", "",
         "zirozev-compare: --baseline wants run numbers such as 2, 1-3 or 1,2,5\n" + USAGE, 1},
        {"baseline au-dela des fichiers", {"--baseline=1,3", RUN1, RUN2}, {}, "", "",
         "zirozev-compare: --baseline names a run beyond the report files\n" + USAGE, 1},
        {"candidat de reference", {"--baseline=1-2", "--candidate=2-3", RUN1, RUN2, RUN3}, {}, "", "",
         "zirozev-compare: --candidate names a baseline run\n" + USAGE, 1},
        {"alpha hors de ]0, 1[", {"--alpha=1", RUN1}, {}, "", "",
         "zirozev-compare: --alpha wants a number between 0 and 1\n" + USAGE, 1},
        {"plancher fractionnaire", {"--min-change=0.5", RUN1}, {}, "", "",
         "zirozev-compare: --min-change wants a whole number, 0 or more\n" + USAGE, 1},
        {"tri inconnu", {"--sort=size", RUN1}, {}, "", "", "zirozev-compare: --sort wants key, change or percent\n" + USAGE, 1},
        {"test inconnu", {"--test=t", RUN1}, {}, "", "", "zirozev-compare: --test wants moderated, welch or u\n" + USAGE, 1},
        {"correction inconnue", {"--correction=holm", RUN1}, {}, "", "",
         "zirozev-compare: --correction wants bh or none\n" + USAGE, 1},
        {"couleur inconnue", {"--color=yes", RUN1}, {}, "", "",
         "zirozev-compare: --color wants auto, always or never\n" + USAGE, 1},
        {"filtre invalide", {"--filter=(", RUN1}, {}, "", "",
         "zirozev-compare: --filter wants a POSIX extended regular expression\n" + USAGE, 1},
        {"reference arriere dans --filter", {"--filter=(a*)*\\1c", RUN1}, {}, "", "",
         "zirozev-compare: --filter takes no back-reference (\\1 to \\9): POSIX extended regular expressions have "
         "none\n" + USAGE, 1},
        {"reference arriere dans --fail-on-rise", {"--fail-on-rise=(e)\\1", RUN1}, {}, "", "",
         "zirozev-compare: --fail-on-rise takes no back-reference (\\1 to \\9): POSIX extended regular expressions "
         "have none\n" + USAGE, 1},
        {"seuil 0 accepte", {"--threshold=0", "--format=csv", RUN1, RUN2}, {}, "", "key,type,label,", "", 0},
        {"seuil negatif", {"--threshold=-1", RUN1}, {}, "", "", "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"seuil non numerique", {"--threshold=10%", RUN1}, {}, "", "",
         "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"seuil infini", {"--threshold=inf", RUN1}, {}, "", "", "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"format inconnu", {"--format=xml", RUN1}, {}, "", "",
         "zirozev-compare: --format wants text, csv, json, html or markdown\n" + USAGE, 1},
        {"un repertoire comme second fichier", {RUN1, repertoire}, {}, "", "", "input in flex scanner failed\n", 2},
        {"regression sous --fail-on-regression", {"--fail-on-regression", RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 3},
        {"sans regression au-dela d'un seuil et d'un plancher plus larges",
         {"--fail-on-regression", "--threshold=20", "--min-change=2", "--allow-missing", RUN1, RUN2, RUN3}, {}, "",
         "run 1: ", "", 0},
        {"un manquant fait echouer", {"--fail-on-regression", "--threshold=60", RUN1, RUN2}, {}, "", "run 1: ", "", 3},
        {"sauf --allow-missing", {"--fail-on-regression", "--threshold=60", "--allow-missing", RUN1, RUN2}, {}, "",
         "run 1: ", "", 0},
        {"une hausse de compteur sous --fail-on-rise",
         {"--fail-on-regression", "--threshold=60", "--allow-missing", "--fail-on-rise=errors$", RUN1, RUN2}, {}, "",
         "run 1: ", "", 3},
        {"que des references: aucun candidat, rien ne manque, la porte ne peut decider",
         {"--fail-on-regression", "--baseline=1-3", RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 6},
        {"regression sans --fail-on-regression", {RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 0},
        {"autre reference: plus de regression",
         {"--fail-on-regression", "--allow-missing", "--baseline=3", RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 0},
        {"sortie pleine", {RUN1, RUN2}, {}, "/dev/full", "", fatal_printf, 7},
        {"fichier de sortie impossible", {"--output=/nonexistent/report.html", RUN1}, {}, "", "",
         "zirozev-compare: /nonexistent/report.html: No such file or directory\n", 7},
        {"fichier de sortie repertoire", {"--output=" + repertoire, RUN1}, {}, "", "",
         "zirozev-compare: " + repertoire + ": Is a directory\n", 7},
        {"catalogues de VORPEXDIR", {RUN1, RUN2}, {INSTALLATION, "LANG=fr_FR.UTF-8"}, "/dev/full", "",
         "ERREUR FATALE sur printf (%s),\n Contactez votre administrateur.\n", 7},
        {"VORPEXDIR sans lib/locale: sans catalogues", {RUN1, RUN2}, {"VORPEXDIR=" + repertoire, "LANG=fr_FR.UTF-8"},
         "/dev/full", "", fatal_printf, 7},
        {"sortie pleine, lignes formatees par des threads", grande, {"ZIROZEV_THREADS=4"}, "/dev/full", "",
         fatal_printf, 7},
        {"messages du catalogue francais", {"--bogus", RUN1}, {"VORPEXDIR=" ZIROZEV_INSTALLATION, "LANG=fr_FR.UTF-8"}, "", "",
         "zirozev-compare: option \xC2\xAB --bogus \xC2\xBB inconnue\nUsage : zirozev-compare [OPTION]... "
         "FICHIER_DE_RAPPORT...\nEssayez \xC2\xAB zirozev-compare --help \xC2\xBB pour plus d'informations.\n", 1},
        {"valeur a une option sans argument, en francais", {"--version=2", RUN1},
         {"VORPEXDIR=" ZIROZEV_INSTALLATION, "LANG=fr_FR.UTF-8"}, "", "",
         "zirozev-compare: l'option \xC2\xAB --version \xC2\xBB n'accepte pas d'argument\nUsage : zirozev-compare "
         "[OPTION]... FICHIER_DE_RAPPORT...\nEssayez \xC2\xAB zirozev-compare --help \xC2\xBB pour plus d'informations.\n", 1},
        {"campagne incomplete en francais", {RUN1, MANQUANT}, {"VORPEXDIR=" ZIROZEV_INSTALLATION, "LANG=fr_FR.UTF-8"}, "",
         "", "zirozev-compare : " + MANQUANT + " : ouverture impossible : Aucun fichier ou dossier de ce type\n"
         "zirozev-compare : campagne incompl\xC3\xA8te, aucun rapport \xC3\xA9" "crit (--allow-incomplete l'\xC3\xA9" "crit "
         "avec les runs signal\xC3\xA9s)\n", 4},
        {"options apres les fichiers", {RUN1, RUN2, "--format=csv"}, {}, "", "key,type,label,", "", 0},
        {"-- termine les options", {"--format=csv", "--allow-incomplete", "--", RUN1, "--baseline=2"}, {}, "",
         "key,type,label,", "zirozev-compare: --baseline=2: cannot be opened: No such file or directory\n", 0},
    };
    for (const CasStatut& cas : table) {
        const ResultatProgramme r = compare(cas.arguments, cas.environnement, cas.sortie_vers);
        // Only the start is compared, because the rest of a report is checked by other tests. An
        // empty debut_sortie compares two empty strings and so proves nothing by itself.
        EXPECT_EQ(r.sortie.substr(0, cas.debut_sortie.size()), cas.debut_sortie) << cas.nom;
        // Turns an empty debut_sortie into a real check: nothing at all may have been written. It
        // is left out when standard output was sent elsewhere.
        if (cas.debut_sortie.empty() && cas.sortie_vers.empty()) {
            EXPECT_EQ(r.sortie, "") << cas.nom;
        }
        // Standard error is compared whole for every case, the successful ones included, so a
        // stray warning fails the test.
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

// A run of one scenario per value: SEND "a" of own time temps in each.
std::string run_de(const std::vector<int>& temps)
{
    // The first line carries the "VEX_" tag, without which a report file in first place is not
    // read.
    std::string rapport = "VEX_\n";
    // Each value gives two rows, the scenario, whose time is 1 in every run, and its SEND. So {10,
    // 10, 10} gives six rows: s0, s0/a, s1, s1/a, s2 and s2/a, and only the three SEND rows can
    // differ between two runs made here.
    for (size_t s = 0; s < temps.size(); ++s)
        rapport += "DS\nSN \"a\" \"\" \"0\" \"" + std::to_string(temps[s]) + "\"\nCH\nFS \"s" + std::to_string(s) +
                   "\" \"1\"\n";
    return rapport;
}

struct CasPorte {
    const char* nom;
    std::vector<std::string> arguments;
    std::string erreurs;  // standard error, whole
    // A part of standard output. An empty string is found in any output, so the cases that expect
    // a refusal rest on erreurs and statut alone.
    std::string dans_la_sortie;
    int statut;
};

// The CI gate as a new user meets it: sides by patterns of the report
// files' names, a candidate run cut after a scenario, sides too small to
// decide, no candidate run, a floor of runs. Each in both thread modes.
TEST(Comparaison, PorteDeCI)
{
    const std::string racine = repertoire_temporaire();
    // The directories come first: an output stream creates a file but not the directory that holds
    // it, and it would fail without a word.
    for (const char* repertoire : {"/base", "/new"})
        std::filesystem::create_directory(racine + repertoire);
    const auto ecrit = [&](const std::string& nom, const std::string& contenu) {
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file. The path returned next therefore names a complete file that another
        // process can read.
        std::ofstream(racine + "/" + nom, std::ios::binary) << contenu;
        return racine + "/" + nom;
    };
    // Three scenarios of 10 ms in every baseline run, 900 ms in the slow
    // candidates; a candidate that ends cleanly after its first scenario.
    std::vector<std::string> base, lents, egaux;
    // Five runs of each kind are written, and the cases take the first 1, 3, 4 or 5. The names
    // matter as much as the contents: the patterns below sort the runs into sides by directory,
    // and by "run1" to "run4".
    for (int r = 1; r <= 5; ++r) {
        base.push_back(ecrit("base/run" + std::to_string(r) + ".rod", run_de({10, 10, 10})));
        lents.push_back(ecrit("new/slow" + std::to_string(r) + ".rod", run_de({900, 900, 900})));
        egaux.push_back(ecrit("new/same" + std::to_string(r) + ".rod", run_de({10, 10, 10})));
    }
    // Only s0 and s0/a are in this run. Against a baseline of six rows it lacks s1, s1/a, s2 and
    // s2/a, the "missing: 4" that the cases expect.
    const std::string coupe = ecrit("new/cut.rod", run_de({10}));
    // A fast req inserted before a req that slowed down.
    const std::string req = "VEX_\nDS\nSN \"req\" \"\" \"0\" \"100\"\nCH\nFS \"s\" \"1\"\n";
    // The baseline's single req of 100 can be paired with the 5 or with the 900. The first pairing
    // reads as an improvement of 95, the second as a regression, and neither fits better. The row
    // is then marked ambiguous and the gate fails on the worse reading. The other req becomes
    // s/req#2, a new row that is ambiguous too: hence "ambiguous rows: 2".
    const std::string req_insere =
        "VEX_\nDS\nSN \"req\" \"\" \"0\" \"5\"\nCH\nSN \"req\" \"\" \"0\" \"900\"\nCH\nFS \"s\" \"1\"\n";
    std::vector<std::string> req_base, req_new;
    for (int r = 1; r <= 4; ++r) {
        req_base.push_back(ecrit("base/req" + std::to_string(r) + ".rod", req));
        req_new.push_back(ecrit("new/req" + std::to_string(r) + ".rod", req_insere));
    }
    // It lies beside base and new, not in them, so neither directory's pattern matches it.
    const std::string ailleurs = ecrit("other.rod", run_de({10, 10, 10}));
    // The pattern covers the whole path as given on the command line. A * also goes across
    // slashes: the case with "*.rod" expects it to match files in base, which puts them on both
    // sides.
    const std::string motifs_base = "--baseline-files=" + racine + "/base/*";
    const std::string motifs_new = "--candidate-files=" + racine + "/new/*";
    // Appends the files of each side to a copy of the options, in the order given. That order sets
    // the run numbers, whatever the side: with one slow run, four baseline runs, then two slow
    // runs, base[0] is run 2, as the second case expects.
    const auto campagne = [](std::vector<std::string> options, const std::vector<std::vector<std::string>>& cotes) {
        for (const std::vector<std::string>& cote : cotes)
            options.insert(options.end(), cote.begin(), cote.end());
        return options;
    };
    const std::vector<std::string> quatre_base(base.begin(), base.begin() + 4);
    const std::vector<std::string> trois_base(base.begin(), base.begin() + 3);
    const std::vector<std::string> trois_lents(lents.begin(), lents.begin() + 3);
    const std::vector<std::string> quatre_egaux(egaux.begin(), egaux.begin() + 4);
    const std::string erreur = "zirozev-compare: ";
    // The U test knows only ranks. Three runs against three can be ordered in 20 ways, so its
    // smallest two-sided p-value is 2/20 = 0.1, never below 0.05, even for 10 against 900 (+8900
    // %). The gate then ends with 6 and not with a pass. A regression that was found comes before
    // a floor of runs that was not reached: with --min-runs=5 and four baseline runs, equal
    // candidates give 6 and slow ones 3.
    const std::vector<CasPorte> table = {
        {"par motifs: 4 references, 5 candidats lents", campagne({"--fail-on-regression", motifs_base, motifs_new},
                                                                 {quatre_base, lents}),
         "", "regressions: 3,", 3},
        {"les runs gardent leur numero de la ligne de commande",
         campagne({"--fail-on-regression", motifs_base, motifs_new}, {{lents[0]}, quatre_base, {lents[1], lents[2]}}),
         "", "run 2: " + base[0] + " (baseline)\n", 3},
        {"motifs repetes",
         campagne({"--fail-on-regression", "--baseline-files=" + racine + "/base/run[12]*",
                   "--baseline-files=*/run[34].rod", motifs_new},
                  {quatre_base, lents}),
         "", "regressions: 3,", 3},
        {"un fichier d'aucun cote", campagne({motifs_base, motifs_new}, {quatre_base, {ailleurs}, lents}),
         erreur + ailleurs + " matches neither --baseline-files nor --candidate-files\n" + USAGE, "", 1},
        {"un fichier des deux cotes", campagne({motifs_base, "--candidate-files=*.rod"}, {quatre_base, lents}),
         erreur + base[0] + " matches both --baseline-files and --candidate-files\n" + USAGE, "", 1},
        {"un motif sans fichier",
         campagne({motifs_base, motifs_new, "--candidate-files=*/newer/*"}, {quatre_base, lents}),
         erreur + "--candidate-files=*/newer/* matches no report file\n" + USAGE, "", 1},
        {"motifs et numeros a la fois", campagne({motifs_base, "--candidate=5"}, {quatre_base, lents}),
         erreur + "--baseline-files and --candidate-files exclude --baseline and --candidate\n" + USAGE, "", 1},
        {"des candidats sans reference", campagne({motifs_new}, {lents}),
         erreur + "--candidate-files needs --baseline-files\n" + USAGE, "", 1},
        {"un candidat coupe apres un scenario manque ses lignes",
         campagne({"--fail-on-regression", motifs_base, motifs_new}, {quatre_base, quatre_egaux, {coupe}}), "",
         "missing: 4,", 3},
        {"de meme contre une reference", campagne({"--fail-on-regression"}, {{base[0]}, {coupe}}), "", "missing: 4,",
         3},
        {"--allow-missing: la porte passe",
         campagne({"--fail-on-regression", "--allow-missing", motifs_base, motifs_new},
                  {quatre_base, quatre_egaux, {coupe}}),
         "", "missing: 4,", 0},
        {"3 contre 3, test U: +8900 % ne se teste pas",
         campagne({"--fail-on-regression", "--test=u", motifs_base, motifs_new}, {trois_base, trois_lents}), "",
         "the gate cannot decide\n", 6},
        {"sans --fail-on-regression le rapport dit pourquoi",
         campagne({"--test=u", motifs_base, motifs_new}, {trois_base, trois_lents}), "",
         "too few runs: 3 baseline and 3 candidate runs cannot give a p-value below 0.05", 0},
        {"1 contre 1 le signale par seuil", campagne({"--fail-on-regression"}, {{base[0]}, {lents[0]}}), "",
         "regressions: 3,", 3},
        {"aucun candidat", campagne({"--fail-on-regression", motifs_base}, {base}), "",
         "no candidate run, so nothing is compared: the gate cannot decide\n", 6},
        {"--min-runs au-dessus d'un cote", campagne({"--fail-on-regression", "--min-runs=5", motifs_base, motifs_new},
                                                    {quatre_base, egaux}),
         "", "4 baseline and 5 candidate runs gave rows, fewer than --min-runs=5 on a side", 6},
        {"une regression l'emporte sur --min-runs", campagne({"--fail-on-regression", "--min-runs=5", motifs_base,
                                                              motifs_new}, {quatre_base, lents}),
         "", "regressions: 3,", 3},
        {"--min-runs atteint", campagne({"--fail-on-regression", "--min-runs=4", motifs_base, motifs_new},
                                        {quatre_base, egaux}),
         "", "regressions: 0, missing: 0,", 0},
        {"un req insere devant son homonyme: la regression d'un autre appariement", campagne({"--fail-on-regression"},
                                                                                          {{req_base[0]}, {req_new[0]}}),
         "", "-95 (-95.0%) improvement  run 2 ambiguous: 5 to 900, regression at 900\n", 3},
        {"sans --fail-on-regression il est signale", campagne({}, {{req_base[0]}, {req_new[0]}}), "",
         "ambiguous rows: 2 (1 a regression under another pairing as good)\n", 0},
        {"de meme entre cotes", campagne({"--fail-on-regression", motifs_base, motifs_new}, {req_base, req_new}), "",
         "ambiguous rows: 2 (1 a regression under another pairing as good)\n", 3},
        {"--min-runs=0 refuse", campagne({"--min-runs=0"}, {{base[0]}}),
         erreur + "--min-runs wants a whole number, 1 or more\n" + USAGE, "", 1},
    };
    for (const CasPorte& cas : table) {
        const ResultatProgramme r = lance_dans_les_deux_modes(COMPARE_PROGRAM, cas.arguments, {});
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
        // The whole output is added to the failure message, since a missing part gives no hint of
        // what was written in its place.
        EXPECT_NE(r.sortie.find(cas.dans_la_sortie), std::string::npos) << cas.nom << "\n" << r.sortie;
    }
}

// An ambiguous row is marked in every format.
TEST(Comparaison, LigneAmbigueDansChaqueFormat)
{
    // One req of 100 against a 5 and a 900 of the same name: two pairings as good as each other,
    // hence two ambiguous rows.
    const std::string reference = fichier_temporaire("VEX_\nDS\nSN \"req\" \"\" \"0\" \"100\"\nCH\nFS \"s\" \"1\"\n");
    const std::string candidat = fichier_temporaire(
        "VEX_\nDS\nSN \"req\" \"\" \"0\" \"5\"\nCH\nSN \"req\" \"\" \"0\" \"900\"\nCH\nFS \"s\" \"1\"\n");
    // Each text shows the value chosen, 5, with its change of -95 %, and the range of the other
    // pairings. Each format has its own quoting: CSV puts the mark between quotes because it holds
    // a comma, and Markdown puts a backslash before characters it would read as markup.
    const std::vector<std::pair<const char*, std::string>> table = {
        {"--format=text", "! SEND      s/req    100    5  -95 (-95.0%) improvement  run 2 ambiguous: 5 to 900, regression at 900\n"
                          "? SEND      s/req#2       900  new                       run 2 ambiguous: 5 to 900\n"},
        {"--format=csv", ",improvement,\"ambiguous: 5 to 900, regression at 900\"\r\n"},
        {"--format=json", "\"flag\":\"improvement\",\"ambiguous\":{\"smallest\":5,\"largest\":900,\"worst_flag\":\"regression\"}}"},
        {"--format=html", "-95 (-95.0%) (ambiguous: 5 to 900, regression at 900)</td>"},
        {"--format=markdown", "| **regression** | s/req | SEND | 100 | 5 | \\-95 \\(\\-95\\.0%\\) \\(ambiguous: 5 to 900, "
                              "regression at 900\\) |\n| new | s/req\\#2 | SEND |  | 900 | new \\(ambiguous: 5 to 900\\) |\n"},
    };
    // The first member of the pair is the option itself, passed to the program, and also the name
    // shown when a check fails. No gate is asked for, so the status is 0 in spite of the
    // regression in the other pairing.
    for (const auto& [format, attendu] : table) {
        const ResultatProgramme r = lance_dans_les_deux_modes(COMPARE_PROGRAM, {format, reference, candidat}, {});
        EXPECT_EQ(r.statut, 0) << format;
        EXPECT_NE(r.sortie.find(attendu), std::string::npos) << format << "\n" << r.sortie;
    }
}

TEST(Comparaison, MemeSortieQuelQueSoitLeNombreDeThreads)
{
    // Rows formatted in batches by threads come out in the table's order,
    // byte for byte as from one thread, in every format (2 and 3 parts),
    // each run's columns too.
    // With sides, the tests are decided by threads too: the prior and the
    // correction read every row the same whatever their number.
    const std::vector<std::string> campagne = grande_campagne();
    // Run 1 alone as baseline leaves two candidates compared one by one; runs 1 and 2 make a side
    // of two, which brings in the statistical columns. The third entry tests those sides by ranks.
    for (const char* cotes : {"--baseline=1", "--baseline=1-2", "--test=u"})
        for (const std::string options : {"--format=text", "--format=text --per-run", "--format=csv", "--format=json",
                                          "--format=html", "--format=markdown", "--format=markdown --per-run"}) {
            // An entry holds one or two options separated by a space. "--format=text --per-run" is
            // cut at index 13 into "--format=text" and, from index 14, "--per-run". Without a
            // space, find gives npos, substr takes the whole string, and the size test below adds
            // nothing.
            const std::string format = options.substr(0, options.find(' '));
            std::vector<std::string> arguments{format, cotes};
            if (options.size() > format.size())
                arguments.push_back(options.substr(format.size() + 1));
            // --test=u says how to test but not which runs form the baseline, so the side of two
            // is added here.
            if (cotes == std::string("--test=u"))
                arguments.push_back("--baseline=1-2");
            arguments.insert(arguments.end(), campagne.begin(), campagne.end());
            // The output of one thread is what the others are held to. The assertion on its status
            // stops the test if it failed, since two failed runs with the same output would
            // otherwise agree.
            const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
            ASSERT_EQ(seul.statut, 0) << format << " " << cotes;
            for (const char* ouvriers : {"ZIROZEV_THREADS=2", "ZIROZEV_THREADS=16"}) {
                const ResultatProgramme r = compare(arguments, {ouvriers});
                EXPECT_EQ(r.statut, 0) << format << " " << cotes << " " << ouvriers;
                // Compared with == inside EXPECT_TRUE: a difference is reported by its case alone,
                // without printing two reports of a campaign that has 75300 entries per run.
                EXPECT_TRUE(r.sortie == seul.sortie) << format << " " << cotes << " " << ouvriers;
                EXPECT_EQ(r.erreurs, seul.erreurs) << format << " " << cotes << " " << ouvriers;
            }
        }
}

TEST(Comparaison, FichierDeSortie)
{
    const std::string chemin = repertoire_temporaire() + "/report.csv";
    const ResultatProgramme r = compare({"--format=csv", "--output=" + chemin, RUN1, RUN2});
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.statut, 0);
    // The file must hold what standard output would have received, to the byte.
    EXPECT_EQ(lit(chemin), compare({"--format=csv", RUN1, RUN2}).sortie);
    // Guards the comparison above, which two empty texts would pass: the first 16 characters of
    // the header have to be there.
    EXPECT_EQ(lit(chemin).substr(0, 16), "key,type,label,v");
}

// The rows of a CSV without its header, whose labels here hold no comma or
// quote: their cells.
std::vector<std::vector<std::string>> lignes_du_csv(const std::string& csv)
{
    std::istringstream flux(csv);
    std::string ligne;
    std::vector<std::vector<std::string>> lignes;
    // Reads the header only to step over it.
    std::getline(flux, ligne);
    while (std::getline(flux, ligne)) {
        // The CSV ends its rows with "\r\n". getline removes the "\n", and the "\r" left behind
        // would stick to the last cell if it were not taken off here.
        EXPECT_EQ(ligne.back(), '\r');
        ligne.pop_back();
        std::vector<std::string> champs;
        std::istringstream morceaux(ligne);
        // getline gives no cell for an empty field at the very end of the row: "a,b," yields "a"
        // and "b" only.
        for (std::string champ; std::getline(morceaux, champ, ',');)
            champs.push_back(champ);
        // Guarantees the key, type and label cells, which callers read by index. A row that ends
        // in an empty label gives two cells and gets its third, empty, here.
        champs.resize(std::max<size_t>(champs.size(), 3));
        lignes.push_back(champs);
    }
    return lignes;
}

// A campaign of 5 baseline and 5 candidate runs: 60 scenarios of 5 SENDs,
// each SEND with a typical own time and a log noise of its own (10 to 30 %),
// fixed by its place; facteur(run, element) multiplies the own times (runs
// from 0, the candidates from 5; elements from 0 to 299).
std::vector<std::string> campagne_de_cotes(const std::function<double(int run, int element)>& facteur)
{
    std::vector<std::string> runs;
    for (int run = 0; run < 10; ++run) {
        std::string rapport = "VEX_\n";
        for (int s = 0; s < 60; ++s) {
            rapport += "DS\n";
            int somme = 0;
            for (int e = 0; e < 5; ++e) {
                // Numbers the SENDs through the whole campaign: e2 of scenario 8 is element 5 * 8
                // + 2 = 42, the one that the gate test slows down.
                const int element = 5 * s + e;
                // Uniform numbers in [0, 1) from a hash of the place
                // (splitmix64's finaliser); the noise is of variance 1.
                const auto hasard = [](uint64_t graine) {
                    // A shift binds tighter than ^, so this is graine ^ (graine >> 30). The
                    // arithmetic is on unsigned 64-bit numbers and wraps, which gives the same
                    // campaign at every call; the expected flagged rows depend on that.
                    graine = (graine ^ graine >> 30) * 0xbf58476d1ce4e5b9u;
                    graine = (graine ^ graine >> 27) * 0x94d049bb133111ebu;
                    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly.
                    // Multiplied by 2 to the power -53, they give a number from 0 up to but not
                    // including 1, without rounding.
                    return double((graine ^ graine >> 31) >> 11) * 0x1p-53;
                };
                // The element fills the upper 32 bits of the seed and the lower ones say what the
                // number is for: 1 the typical time, 2 the noise level, run + 3 (3 to 12) the
                // noise of one run. No two uses share a seed. The first two do not depend on the
                // run, so an element keeps its time, from 20 to 1000, and its noise level in all
                // ten runs.
                const double typique = 20 + 980 * hasard(uint64_t(element) << 32 | 1);
                const double sigma = 0.1 + 0.2 * hasard(uint64_t(element) << 32 | 2);
                // A uniform number has a variance of 1/12, so after centring on 0 it is multiplied
                // by the square root of 12 to reach 1. The result stays within about -1.73 and
                // 1.73, so no run strays far by chance.
                const double bruit = (hasard(uint64_t(element) << 32 | uint64_t(run + 3)) - 0.5) * std::sqrt(12.0);
                // With a typical time of 100, sigma 0.2, noise 1 and a factor of 20: 100 * e^0.2 *
                // 20 is about 2442.8, written as 2443. The floor of 1 keeps the baseline from
                // being 0, which would leave no percent to compute.
                const int temps =
                    std::max(1, int(std::lround(typique * std::exp(sigma * bruit) * facteur(run, element))));
                // The scenario's time is the sum of its five SENDs, so one much slower SEND lifts
                // its scenario's row as well.
                somme += temps;
                rapport += "SN \"e" + std::to_string(e) + "\" \"\" \"0\" \"" + std::to_string(temps) + "\"\nCH\n";
            }
            rapport += "FS \"s" + std::to_string(s) + "\" \"" + std::to_string(somme) + "\"\n";
        }
        runs.push_back(fichier_temporaire(rapport));
    }
    return runs;
}

struct CasPorteDesCotes {
    const char* nom;
    std::function<double(int run, int element)> facteur;
    std::vector<std::string> options;
    int statut;
    // "*" stands for at least one flagged row, whichever it is. An empty string means that none
    // may be flagged.
    std::string signalees;  // the flagged rows' keys, "," between them
};

// The gate on sides of 5 runs over 360 rows: the noise alone passes it
// under the correction and fails it without; a slowdown of one element in
// every candidate run fails it, its scenario's row flagged with it; one
// slow run of five passes it; the U test cannot reach alpha under the
// correction over so many rows, however large the change.
TEST(Comparaison, PorteDesCotes)
{
    const auto rien = [](int, int) { return 1.0; };
    // Runs 5 to 9 are the candidates, so the slowdown is in all of them. Element 42 is e2 of
    // scenario 8, hence the two expected keys "s8,s8/e2": the SEND and the scenario whose sum it
    // raises.
    const auto ralenti = [](int run, int element) { return run >= 5 && element == 42 ? 20.0 : 1.0; };
    // Run 7 is one candidate of five: the mean of its side moves a lot, but so does the spread,
    // and the change has to stay unflagged.
    const auto accroc = [](int run, int element) { return run == 7 && element == 42 ? 20.0 : 1.0; };
    // The campaign gives 60 scenarios and 300 SENDs, 360 rows. At 0.05 a row, noise alone can be
    // expected to flag some, which is the second case. For the U test, five runs against five can
    // be ordered in 252 ways, so its smallest two-sided p-value is 2/252, about 0.008, while 0.05
    // shared over 360 rows leaves a lone row about 0.00014.
    const std::vector<CasPorteDesCotes> table = {
        {"le bruit seul passe", rien, {}, 0, ""},
        {"le bruit seul, chaque ligne a alpha", rien, {"--correction=none"}, 3, "*"},
        {"un element 20 fois plus lent", ralenti, {}, 3, "s8,s8/e2"},
        {"un element 20 fois plus lent, Welch", ralenti, {"--test=welch"}, 3, "s8,s8/e2"},
        {"un run lent sur cinq passe", accroc, {}, 0, ""},
        {"le test U sous la correction ne trouve rien", ralenti, {"--test=u"}, 0, ""},
    };
    for (const CasPorteDesCotes& cas : table) {
        // --only-flagged reduces the CSV to the flagged rows, so the first cell of each row is
        // directly the list to check.
        std::vector<std::string> arguments = {"--baseline=1-5", "--fail-on-regression", "--only-flagged",
                                              "--format=csv"};
        arguments.insert(arguments.end(), cas.options.begin(), cas.options.end());
        const std::vector<std::string> runs = campagne_de_cotes(cas.facteur);
        arguments.insert(arguments.end(), runs.begin(), runs.end());
        const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
        EXPECT_EQ(seul.statut, cas.statut) << cas.nom;
        std::string signalees;
        // Joins the keys in the order of the table, so the expected text fixes their order too:
        // the scenario before its SEND.
        for (const std::vector<std::string>& ligne : lignes_du_csv(seul.sortie))
            signalees += (signalees.empty() ? "" : ",") + ligne[0];
        if (cas.signalees == "*") {
            EXPECT_NE(signalees, "") << cas.nom;
        } else {
            EXPECT_EQ(signalees, cas.signalees) << cas.nom;
        }
        // The same files are given again to four threads, and both the verdict and the bytes of
        // the report must be those of one thread.
        const ResultatProgramme ouvriers = compare(arguments, {"ZIROZEV_THREADS=4"});
        EXPECT_EQ(ouvriers.statut, seul.statut) << cas.nom;
        EXPECT_TRUE(ouvriers.sortie == seul.sortie) << cas.nom;
    }
}

TEST(Comparaison, FichierDeSortieEgalAUnRapport)
{
    // An output that would replace one of the report files, however it is
    // named, is refused before anything is read: status 1, the report file
    // as it was and nothing beside it. A copy of a report file is another
    // file.
    struct Cas {
        const char* nom;
        std::string sortie;             // --output, in the directory
        std::vector<std::string> runs;  // the report files, in the directory
        bool refuse;
    };
    // The names differ but the file is the same in every refused case, so comparing paths as text
    // would let most of them through. The last case shows the other side: equal contents do not
    // make two names the same file.
    const std::vector<Cas> table = {
        {"the same path", "a.rod", {"a.rod", "b.rod"}, true},
        {"the second report file", "b.rod", {"a.rod", "b.rod"}, true},
        {"another path to it", "sub/../a.rod", {"a.rod", "b.rod"}, true},
        {"through a symbolic link", "lien.rod", {"a.rod", "b.rod"}, true},
        {"the report file through a symbolic link", "a.rod", {"lien.rod", "b.rod"}, true},
        {"a hard link", "dur.rod", {"a.rod", "b.rod"}, true},
        {"through /dev/stdin", "a.rod", {"/dev/stdin", "b.rod"}, true},
        {"a copy", "copie.rod", {"a.rod", "b.rod"}, false},
    };
    for (const Cas& cas : table) {
        const std::string repertoire = repertoire_temporaire();
        // The first pair spells out its type because a list in a range-based for takes its type
        // from its elements; the bare braces after it rely on that.
        for (const auto& [nom, source] : {std::pair<const char*, std::string>{"a.rod", RUN1}, {"b.rod", RUN2},
                                          {"copie.rod", RUN1}})
            std::ofstream(repertoire + "/" + nom, std::ios::binary) << lit(source);
        // "sub/../a.rod" resolves only if sub exists, since the system goes through each step of a
        // path.
        std::filesystem::create_directory(repertoire + "/sub");
        // The link's target is relative and so is looked up from the link's own directory, not
        // from where the test runs.
        std::filesystem::create_symlink("a.rod", repertoire + "/lien.rod");
        // A hard link is a second name for the same file, with no link to follow: only the file's
        // identity on its device shows that both are one.
        std::filesystem::create_hard_link(repertoire + "/a.rod", repertoire + "/dur.rod");
        std::vector<std::string> arguments{"--output=" + repertoire + "/" + cas.sortie};
        // A name that starts with "/" (here /dev/stdin) is kept as it is; the others are placed in
        // this case's directory.
        for (const std::string& run : cas.runs)
            arguments.push_back(run[0] == '/' ? run : repertoire + "/" + run);
        Conditions conditions;
        // Standard input is a.rod in every case, which makes /dev/stdin one more name of that
        // file. The cases that do not name it are not affected.
        conditions.entree_vers = repertoire + "/a.rod";
        const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, arguments, {}, conditions);
        if (cas.refuse) {
            // arguments[0] is the --output option, so the first report file is arguments[1] and
            // the second arguments[2]. Only an output of "b.rod" meets the second. The message
            // names the report file as the user typed it, /dev/stdin for instance, and not the
            // output's name.
            const std::string nomme = arguments[1 + size_t(cas.sortie == "b.rod")];
            EXPECT_EQ(r.erreurs, "zirozev-compare: --output names the report file " + nomme +
                                     ", which the report would replace\n" + USAGE)
                << cas.nom;
            EXPECT_EQ(r.statut, 1) << cas.nom;
            // The refusal must come before the output is opened for writing, since opening alone
            // would already have emptied the report.
            EXPECT_EQ(lit(repertoire + "/a.rod"), lit(RUN1)) << cas.nom;
            EXPECT_EQ(lit(repertoire + "/b.rod"), lit(RUN2)) << cas.nom;
        } else {
            EXPECT_EQ(r.statut, 0) << cas.nom << r.erreurs;
        }
        // Lists what the directory holds afterwards. A temporary file left beside the report would
        // appear here, for refused and accepted outputs alike: the accepted one replaces copie.rod
        // and adds no name.
        std::set<std::string> fichiers;
        for (const auto& entree : std::filesystem::directory_iterator(repertoire))
            fichiers.insert(entree.path().filename().string());
        EXPECT_EQ(fichiers, (std::set<std::string>{"a.rod", "b.rod", "copie.rod", "dur.rod", "lien.rod", "sub"}))
            << cas.nom;
    }
}

TEST(Comparaison, HtmlBorneSurUneGrandeCampagne)
{
    // One scenario of 150 SENDs, each slower by half in run 2: 151 rows, 149
    // regressions, the 40 first rows charted and 100 largest changes listed.
    std::string rapport = "VEX_\nDS \"s\"\n", lent = rapport;
    // The count starts at 0, so a0 has time 0 in both runs and does not change. a1 goes from 100
    // to 150 and a149 from 14900 to 22350: 149 regressions, and 151 rows with the scenario's own.
    for (int i = 0; i < 150; ++i) {
        const std::string label = "SN \"a" + std::to_string(i) + "\" \"\" \"0\" \"";
        rapport += label + std::to_string(100 * i) + "\"\nCH\n";
        lent += label + std::to_string(150 * i) + "\"\nCH\n";
    }
    rapport += "FS \"s\" \"1\"\n";
    lent += "FS \"s\" \"1\"\n";
    const ResultatProgramme r = compare({"--format=html", fichier_temporaire(rapport), fichier_temporaire(lent)});
    ASSERT_EQ(r.statut, 0);
    EXPECT_NE(r.sortie.find("regressions: <b>149</b>"), std::string::npos);
    EXPECT_NE(r.sortie.find("100 of 149 rows with changes beyond the thresholds shown."), std::string::npos);
    EXPECT_NE(r.sortie.find("40 of 151 rows shown."), std::string::npos);
    size_t lignes = 0;
    // Counts the table rows really present, to hold the page to the figure it announces above.
    // Each search starts one character after the last find, and npos ends the loop.
    for (size_t i = r.sortie.find("<tr data-row="); i != std::string::npos; i = r.sortie.find("<tr data-row=", i + 1))
        ++lignes;
    EXPECT_EQ(lignes, 40u);
}

TEST(Comparaison, ChargementCommeZirozev)
{
    // Every run's cells are the column of zirozev's table for its file, row
    // for row (kind, label, number); the baseline's rows come in zirozev's
    // order, the others where the alignment puts them.
    const char* const ab = "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nCH\nSN \"B\" \"x\" \"0\" \"2\"\nCH\nFS \"S\" \"9\"\n";
    // The same two SENDs as in ab, in the other order, so that the alignment has to move the rows
    // of one run.
    const char* const ba = "VEX_\nDS\nSN \"B\" \"x\" \"0\" \"2\"\nSN \"A\" \"x\" \"0\" \"1\"\nCH\nFS \"S\" \"9\"\n";
    // It has no tag and its first line is already a statement. It is given as the second file,
    // where a tag is not asked for, and its rows have to be loaded all the same.
    const char* const premiere_ligne_codee = "DS\nFS \"second\" \"2\"\n";
    const std::vector<std::vector<std::string>> campagnes = {
        {fichier_temporaire(ab), fichier_temporaire(premiere_ligne_codee)},
        {fichier_temporaire(ab), fichier_temporaire(ba), fichier_temporaire(ab)},
        {RUN1, RUN2, RUN3},
        {RUN3, RUN1, RUN2},
    };
    for (const std::vector<std::string>& campagne : campagnes) {
        // The expected table is not written down here: it is what the zirozev program prints for
        // the same files, so the two programs are held to loading alike, messages on standard
        // error included.
        const ResultatProgramme attendu = lance_programme(ZIROZEV_PROGRAM, campagne, {INSTALLATION});
        std::vector<std::string> arguments{"--format=csv"};
        arguments.insert(arguments.end(), campagne.begin(), campagne.end());
        const ResultatProgramme r = compare(arguments);
        ASSERT_EQ(r.statut, 0) << campagne[0] << r.erreurs;
        EXPECT_EQ(r.erreurs, attendu.erreurs) << campagne[0];
        std::vector<std::vector<std::string>> table;
        // The banner at the head of the output is cut off by its length, so only the rows are left
        // to split.
        std::istringstream flux(attendu.sortie.substr(BANDEAU.size()));
        for (std::string ligne; std::getline(flux, ligne);) {
            std::vector<std::string> cellules;
            // The added tab keeps an empty last cell, which getline would drop: "a\tb\t" gives two
            // cells, "a\tb\t\t" gives three. Without it, a row that the last run lacks would have
            // no cell to read at 2 + run.
            std::istringstream morceaux(ligne + "\t");
            for (std::string cellule; std::getline(morceaux, cellule, '\t');)
                cellules.push_back(cellule);
            table.push_back(cellules);
        }
        const std::vector<std::vector<std::string>> csv = lignes_du_csv(r.sortie);
        // The runs' cells start at index 2 in zirozev's table, after kind and label, and at index
        // 3 in the CSV, which puts the key first. An empty cell means that the run has no such
        // row, and it is skipped on both sides.
        for (size_t run = 0; run < campagne.size(); ++run) {
            // A multiset keeps count of equal rows but not of their order: a row lost or doubled
            // shows, a row moved by the alignment does not.
            std::multiset<std::string> de_zirozev, du_csv;
            std::vector<std::string> ordre_zirozev, ordre_csv;
            for (const auto& cellules : table)
                if (!cellules[2 + run].empty()) {
                    de_zirozev.insert(cellules[0] + " " + cellules[1] + " " + cellules[2 + run]);
                    ordre_zirozev.push_back(cellules[0] + " " + cellules[1] + " " + cellules[2 + run]);
                }
            for (const auto& champs : csv)
                if (!champs[3 + run].empty()) {
                    du_csv.insert(champs[1] + " " + champs[2] + " " + champs[3 + run]);
                    ordre_csv.push_back(champs[1] + " " + champs[2] + " " + champs[3 + run]);
                }
            EXPECT_EQ(du_csv, de_zirozev) << campagne[0] << " run " << run + 1;
            // Run 1 is the baseline here, as no option names another, and its rows are the only
            // ones sure to keep zirozev's order.
            if (run == 0) {
                EXPECT_EQ(ordre_csv, ordre_zirozev) << campagne[0];
            }
        }
    }
}

// A case of the strict rule: a run that cannot be loaded whole stops the report unless
// --allow-incomplete is given.
struct CasVerdict {
    const char* nom;
    std::vector<std::string> arguments;
    std::string erreurs;  // standard error, whole
    int statut;
    bool rapport;  // whether a report was written
};

TEST(Comparaison, VerdictStrict)
{
    const std::string ab = fichier_temporaire("VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nCH\nFS \"S\" \"9\"\n");
    const std::string syntaxe = fichier_temporaire("VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nCH\nYT\nFS \"S\" \"9\"\n");
    const std::string sans_marque = fichier_temporaire("REPORT\nDS\nFS \"S\" \"1\"\n");
    // It has the tag but no row, so it parses to the end and is still an incomplete run.
    const std::string sans_ligne = fichier_temporaire("VEX_\n");
    const std::string vide = fichier_temporaire("");
    // Comes after the message of each run concerned, once for the campaign, and tells the user
    // which option would write the report.
    const std::string incomplet =
        "zirozev-compare: incomplete campaign, no report written (--allow-incomplete writes it with the runs "
        "flagged)\n";
    const std::string yyerror = "yyerror: syntax error\n";
    // An incomplete campaign gives 4 even under --fail-on-regression, since no comparison took
    // place. With --allow-incomplete the comparison goes on, and the rows that the unopened run
    // lacks count as missing: status 3 under the gate, 0 without it.
    const std::vector<CasVerdict> table = {
        {"complet", {ab, ab}, "", 0, true},
        {"un fichier qui ne s'ouvre pas", {ab, MANQUANT},
         "zirozev-compare: " + MANQUANT + ": cannot be opened: No such file or directory\n" + incomplet, 4, false},
        {"une analyse arretee: le fichier et la ligne", {ab, syntaxe},
         yyerror + "zirozev-compare: " + syntaxe + ": the parse stopped at line 5\n" + incomplet, 4, false},
        {"sous --fail-on-regression aussi", {"--fail-on-regression", syntaxe, ab},
         yyerror + "zirozev-compare: " + syntaxe + ": the parse stopped at line 5\n" + incomplet, 4, false},
        {"un run sans ligne", {ab, sans_ligne}, "zirozev-compare: " + sans_ligne + ": no row\n" + incomplet, 4, false},
        {"le premier fichier sans marque: rien n'est lu", {sans_marque, ab},
         "zirozev-compare: " + sans_marque + ": no report tag \"VEX_\" in its first line\n" + "zirozev-compare: " +
             ab + ": not read: the first report file that opened has no report tag\n" + incomplet,
         4, false},
        {"un fichier vide en premier", {vide, ab},
         "zirozev-compare: " + vide + ": no report tag \"VEX_\" in its first line\n" + "zirozev-compare: " + ab +
             ": not read: the first report file that opened has no report tag\n" + incomplet,
         4, false},
        {"--allow-incomplete: le rapport, le run marque", {"--allow-incomplete", ab, MANQUANT},
         "zirozev-compare: " + MANQUANT + ": cannot be opened: No such file or directory\n", 0, true},
        {"--allow-incomplete et le manquant sous --fail-on-regression",
         {"--allow-incomplete", "--fail-on-regression", ab, MANQUANT},
         "zirozev-compare: " + MANQUANT + ": cannot be opened: No such file or directory\n", 3, true},
    };
    for (const CasVerdict& cas : table) {
        const ResultatProgramme r = compare(cas.arguments);
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
        EXPECT_EQ(!r.sortie.empty(), cas.rapport) << cas.nom;
        // When a report is written in spite of a file that did not open, it has to say so itself,
        // next to the run's name: whoever reads the report may never see standard error.
        if (cas.rapport && r.erreurs.find(MANQUANT) != std::string::npos) {
            EXPECT_NE(r.sortie.find(MANQUANT + " (incomplete: cannot be opened: No such file or directory)"),
                      std::string::npos)
                << cas.nom;
        }
    }
}

TEST(Comparaison, CleUtf8AligneeASaLargeur)
{
    // A key of two-byte characters is padded to its width in characters:
    // the number after it stands in the same column as after an ASCII key.
    const std::string rapport = fichier_temporaire("VEX_\nDS\nPT \"caf\xc3\xa9\xc3\xa9\" \"\" \"1\"\nPT \"abcdef\" \"\" \"2\"\nFS \"S\" \"9\"\n");
    const ResultatProgramme r = compare({rapport});
    ASSERT_EQ(r.statut, 0);
    // Finds the line that holds the key, from the newline before it to the one after, then counts
    // the characters in front of the last occurrence of the digit. The last one is taken because
    // the number stands after the key.
    const auto colonne_du_nombre = [&](const std::string& cle, char nombre) {
        const size_t debut = r.sortie.rfind('\n', r.sortie.find(cle)) + 1;
        const std::string ligne = r.sortie.substr(debut, r.sortie.find('\n', debut) - debut);
        const std::string avant = ligne.substr(0, ligne.rfind(nombre));
        size_t caracteres = 0;
        // In UTF-8 the second and later bytes of a character have the form 10xxxxxx; leaving them
        // out counts characters. The accented key's last step has 7 bytes but 5 characters, so
        // padding by bytes would put its number two columns too far left.
        for (const char c : avant)
            caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return caracteres;
    };
    EXPECT_EQ(colonne_du_nombre("S/caf\xc3\xa9\xc3\xa9", '1'), colonne_du_nombre("S/abcdef", '2'));
}

TEST(Comparaison, HtmlReferenceEtOrdreDesPlusGrandsChangements)
{
    // Run 2 is the baseline. Largest changes: the regression first, then by
    // percent, then the changes from 0 (no percent).
    const std::string base = fichier_temporaire("VEX_\nDS\nSN \"lent\" \"\" \"0\" \"100\"\nCH\nPT \"compteur\" \"\" \"0\"\n"
                                                "PT \"jauge\" \"\" \"10\"\nFS \"S\" \"9\"\n");
    const std::string autre = fichier_temporaire("VEX_\nDS\nSN \"lent\" \"\" \"0\" \"120\"\nCH\nPT \"compteur\" \"\" \"50\"\n"
                                                 "PT \"jauge\" \"\" \"100\"\nFS \"S\" \"9\"\n");
    // The baseline is given second, so that run 1 is the candidate and a page that took the first
    // file as its baseline would show every change reversed.
    const ResultatProgramme r = compare({"--format=html", "--baseline=2", autre, base});
    ASSERT_EQ(r.statut, 0);
    EXPECT_NE(r.sortie.find("<tr data-run=\"2\"><td class=\"n\">2</td><td>" + base +
                            "</td><td class=\"role\">baseline</td></tr>"),
              std::string::npos);
    EXPECT_NE(r.sortie.find("<th scope=\"col\" class=\"n\">2 (baseline)</th>"), std::string::npos);
    // Run 1 against run 2: lent 100 to 120 (a regression), jauge 10 to 100,
    // compteur 0 to 50 (from 0).
    const size_t changements = r.sortie.find("<table id=\"changes\">");
    // The searches start at the table of changes because the same keys occur in other parts of the
    // page. lent gains 20 % and jauge 900 %, yet lent comes first as a regression; compteur starts
    // from 0, has no percent, and comes last.
    const size_t jauge = r.sortie.find("S/<wbr>jauge", changements), compteur = r.sortie.find("S/<wbr>compteur", changements),
                 lent = r.sortie.find("S/<wbr>lent", changements);
    ASSERT_NE(changements, std::string::npos);
    EXPECT_LT(lent, jauge);
    EXPECT_LT(jauge, compteur);
    EXPECT_NE(r.sortie.find("<tr class=\"regression\"><td class=\"key\">S/<wbr>lent"), std::string::npos);
}

TEST(Comparaison, MemeTubeNommeDeuxFois)
{
    // Loaded as zirozev loads it: the first name of the pipe reads all of
    // it, the second finds its end, a run without rows, whatever the
    // threads (the helper runs one and several).
    std::string rapport = "VEX_\n";
    // About 113 kB in all, more than the 64 KiB that a Linux pipe holds by default: cat is still
    // writing when the program begins to read, so the end of the pipe is not there at once.
    for (int s = 0; s < 3000; ++s)
        rapport += "DS\nPT \"p" + std::to_string(s) + "\" \"\" \"" + std::to_string(s) + "\"\nFS \"s" +
                   std::to_string(s) + "\" \"1\"\n";
    // After sh -c, the first argument following the script is $0 and the next $1: the report file
    // and the program. Both names of /dev/stdin lead to the one pipe, which can be read only once,
    // so --allow-incomplete is needed for the empty second run.
    const ResultatProgramme r = lance_dans_les_deux_modes(
        "/bin/sh",
        {"-c", "cat \"$0\" | exec \"$1\" --format=csv --allow-incomplete /dev/stdin /dev/stdin",
         fichier_temporaire(rapport), COMPARE_PROGRAM},
        {});
    EXPECT_EQ(r.erreurs, "zirozev-compare: /dev/stdin: no row\n");
    EXPECT_EQ(r.statut, 0);
    // The last scenario's PRINT shows that the first run read the pipe to its end; "missing" shows
    // that the second run got nothing.
    EXPECT_NE(r.sortie.find("\r\ns2999/p2999,PRINT,p2999,2999,,,,,,missing,\r\n"), std::string::npos);
}

TEST(Comparaison, DescripteursPartagesParLesOuvriers)
{
    // Twelve runs under a limit that leaves one descriptor for the report
    // files: whatever the threads, every run is loaded, as by one thread.
#ifdef ZIROZEV_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes open files of their own as they check";
#endif
    std::vector<std::string> arguments{"--format=csv"};
    // Four times the three examples: twelve files to share among at most 16 threads.
    for (int fois = 0; fois < 4; ++fois)
        arguments.insert(arguments.end(), {RUN1, RUN2, RUN3});
    const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
    ASSERT_EQ(seul.statut, 0);
    Conditions quatre;
    // The standard streams take descriptors 0, 1 and 2, so a limit of 4 leaves only number 3. A
    // thread that finds none free has to wait for another to close its file, and must not report
    // the run as one that cannot be opened.
    quatre.limite_descripteurs = 4;
    for (const char* ouvriers : {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=2", "ZIROZEV_THREADS=4", "ZIROZEV_THREADS=16"})
        for (int essai = 0; essai < 3; ++essai) {
            const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, arguments, {ouvriers}, quatre);
            EXPECT_EQ(r.sortie, seul.sortie) << ouvriers;
            EXPECT_EQ(r.erreurs, "") << ouvriers;
            EXPECT_EQ(r.statut, 0) << ouvriers;
        }
}


// Three runs of 300 top-level scenarios each, merged by the flow of four
// threads.
std::vector<std::string> campagne_du_flux()
{
    std::vector<std::string> fichiers;
    for (int run = 0; run < 3; ++run) {
        std::string texte = "VEX_REPORT \"flux\"\n";
        for (int s = 0; s < 300; ++s) {
            texte += "DS\n";
            // The labels shift with the run: for s 0 they are s0, s7, s5, s3 in run 1, s1, s8, s6,
            // s4 in run 2 and s2, s0, s7, s5 in run 3. Neighbouring runs can have no label in
            // common while others share some, which gives the merge real aligning to do.
            for (int l = 0; l < 4; ++l)
                texte += "SN \"s" + std::to_string((l * 7 + s + run) % 9) + "\" \"x\" \"" + std::to_string(s * 10 + l) +
                         "\" \"" + std::to_string(l + run) + "\"\nCH \"a\" \"b\"\n";
            // 40 names for 300 scenarios, so each name comes back 7 or 8 times at the top level.
            texte += "FS \"S" + std::to_string(s % 40) + "\" \"" + std::to_string(s) + "\"\n";
        }
        fichiers.push_back(fichier_temporaire(texte));
    }
    return fichiers;
}

TEST(Comparaison, ThreadsRefusesMemeRapport)
{
    // Each thread creation in turn refused, once or from then on: the
    // members that start, or the calling thread alone, give the report of
    // one thread.
    const std::vector<std::string> fichiers = campagne_du_flux();
    // The expected report comes from one thread and without the preloaded failures, so nothing
    // that the test provokes can touch it.
    const ResultatProgramme seul = compare(fichiers, {"ZIROZEV_THREADS=1"});
    ASSERT_EQ(seul.statut, 0) << seul.erreurs;
    std::vector<std::string> environnement = defaillances_prechargees();
    // Four threads are asked for so that there are creations to refuse; with one, the failing path
    // would not be reached.
    environnement.push_back("ZIROZEV_THREADS=4");
    verifie_threads_refuses(COMPARE_PROGRAM, fichiers, environnement, seul, 12);
}

#if !defined(ZIROZEV_SANITIZE) && !defined(__SANITIZE_THREAD__)
TEST(Comparaison, AllocationRefuseeDansLeFluxDeFusion)
{
    // Each allocation of a threaded campaign in turn fails once, in
    // whichever thread meets it, then among the allocations of the members
    // alone: the run ends with the report of a run without failure, with
    // status 7 and the memory message, or with the scanner's own (status
    // 2), never hung. Every pas-th allocation, pas keeping the runs to
    // about 400 per walk. (The sanitizer runtimes need the heap in the
    // threads that start.)
    const std::vector<std::string> fichiers = campagne_du_flux();
    // The reference uses four threads, as the failing runs do, so that the refused allocation is
    // the only difference between them.
    const ResultatProgramme reference = compare(fichiers, {"ZIROZEV_THREADS=4"});
    ASSERT_EQ(reference.statut, 0) << reference.erreurs;
    std::vector<std::string> environnement = defaillances_prechargees();
    environnement.push_back("ZIROZEV_THREADS=4");
    verifie_allocations_refusees(COMPARE_PROGRAM, fichiers, environnement, reference,
                                 "FATAL ERROR on malloc,\n Please contact your administrative.\n", 400);
}
#endif

#if !defined(ZIROZEV_SANITIZE) && !defined(__SANITIZE_THREAD__)
TEST(Comparaison, DecisionsDesCotesSansThreadOuSansMemoire)
{
    // Sides of runs 1 and 2 on a campaign of several parts of rows: the
    // decisions' jobs (the tests, the prior, the correction) with each
    // thread creation refused in turn give the report of one thread; with
    // each of their allocations refused in turn, the report of a run
    // without failure or the memory message, never a hang.
    std::vector<std::string> arguments = {"--baseline=1-2", "--format=csv"};
    const std::vector<std::string> campagne = grande_campagne();
    // With runs 1 and 2 as the baseline, run 3 is the only candidate and the rows are decided by
    // tests on sides, not by the thresholds of one run against another.
    arguments.insert(arguments.end(), campagne.begin(), campagne.end());
    // Serves both checks below: a refused thread and a refused allocation that is overcome must
    // each lead to this same report.
    const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
    ASSERT_EQ(seul.statut, 0) << seul.erreurs;
    std::vector<std::string> environnement = defaillances_prechargees();
    environnement.push_back("ZIROZEV_THREADS=4");
    verifie_threads_refuses(COMPARE_PROGRAM, arguments, environnement, seul, 12);
    verifie_allocations_refusees(COMPARE_PROGRAM, arguments, environnement, seul,
                                 "FATAL ERROR on malloc,\n Please contact your administrative.\n", 150);
}
#endif

TEST(Comparaison, ImbricationProfondeSurUnePetitePile)
{
    // 50000 nested procedures around one SEND, in every format, on a stack of
    // 256 KiB: one row whose key has 50000 steps.
    const int profondeur = 50000;
    // As many FP as DP, so the nesting closes exactly before the scenario ends.
    const std::string rapport = fichier_temporaire("VEX_\nDS \"s\"\n" + repete("DP \"p\"\n", profondeur) +
                                                   "SN \"a\" \"\" \"1\" \"0\"\nCH\n" + repete("FP\n", profondeur) +
                                                   "FS \"s\" \"1\"\n");
    // ulimit counts in KiB and acts on the shell, and the program inherits it through exec, so the
    // test's own stack is untouched. 256 KiB over 50000 levels is about 5 bytes a level: any walk
    // that calls itself once per level, in loading, merging or writing, would overflow it.
    for (const char* format : {"text", "csv", "json", "html"}) {
        const ResultatProgramme r = lance_programme(
            "/bin/sh", {"-c", std::string("ulimit -s 256 && exec " COMPARE_PROGRAM " --format=") + format + " " + rapport + " " + rapport}, {});
        EXPECT_EQ(r.statut, 0) << format;
        EXPECT_EQ(r.erreurs, "") << format;
        EXPECT_NE(r.sortie.find("s/" + repete("p/", profondeur) + "a"), std::string::npos) << format;
    }
}

// The keys of the rows of a text report, in order.
std::vector<std::string> cles_du_texte(const std::string& texte)
{
    std::vector<std::string> cles;
    // Starts at the table's header and so skips the list of runs and the summary above it. A text
    // without that header makes substr throw std::out_of_range, which fails the test.
    std::istringstream lignes(texte.substr(texte.find("  TYPE")));
    std::string ligne;
    std::getline(lignes, ligne);
    // The empty line after the table ends the walk, so later text is not taken for rows.
    while (std::getline(lignes, ligne) && !ligne.empty()) {
        // The first two characters are the flag's column, such as "! " or two spaces. They are cut
        // off because a mark would otherwise be read as the type, and the type as the key.
        std::istringstream mots(ligne.substr(2));
        std::string type, cle;
        mots >> type >> cle;
        cles.push_back(cle);
    }
    return cles;
}

TEST(Comparaison, LignesChoisiesEtLeurOrdre)
{
    struct Cas {
        std::vector<std::string> options;
        std::vector<std::string> cles;
    };
    // The first three cases choose the same six rows and differ only in their order, so they test
    // the sort alone. The filter is a search in the whole key: "^logout" also keeps the rows below
    // that scenario.
    const std::vector<Cas> table = {
        {{"--only-flagged"},
         {"login/authenticate/auth_reply/auth_ok", "transfer/lock_file", "transfer/ready/write_done",
          "transfer/checksum", "transfer/checksum/crc_errors", "transfer/retry"}},
        {{"--only-flagged", "--sort=percent"},
         {"transfer/lock_file", "transfer/ready/write_done", "login/authenticate/auth_reply/auth_ok",
          "transfer/checksum", "transfer/checksum/crc_errors", "transfer/retry"}},
        {{"--only-flagged", "--sort=change"},
         {"transfer/checksum", "transfer/ready/write_done", "login/authenticate/auth_reply/auth_ok",
          "transfer/checksum/crc_errors", "transfer/lock_file", "transfer/retry"}},
        {{"--filter=^transfer/(ready|lock)", "--sort=key"},
         {"transfer/lock_file", "transfer/ready/storage", "transfer/ready/write_done"}},
        {{"--filter=^logout"}, {"logout", "logout/disconnect", "logout/duration_total"}},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> arguments = cas.options;
        arguments.insert(arguments.end(), {"--min-change=2", RUN1, RUN2, RUN3});
        const ResultatProgramme r = compare(arguments);
        EXPECT_EQ(r.statut, 0) << cas.options[0];
        EXPECT_EQ(cles_du_texte(r.sortie), cas.cles) << cas.options[0] << " " << cas.options.back();
        // The summary counts every row.
        EXPECT_NE(r.sortie.find("rows: 19, regressions: 3, missing: 1, new: 1"), std::string::npos) << cas.options[0];
    }
}

// Rows whose baseline is 0 change from 0, even where a run stays at 0: by
// percent they come after the rows with a percent, by their difference.
TEST(Comparaison, TriDesChangementsDepuisZero)
{
    const auto run = [](int a, int b, int c) {
        return fichier_temporaire("VEX_\nDS \"s\"\nPT \"a\" \"\" \"" + std::to_string(a) + "\"\nPT \"b\" \"\" \"" +
                                  std::to_string(b) + "\"\nPT \"c\" \"\" \"" + std::to_string(c) +
                                  "\"\nPT \"d\" \"\" \"0\"\nFS \"s\" \"100\"\n");
    };
    // Over the three runs, a goes 0, 0, 50, b goes 0, 1, 60, c goes 10, 11, 12, d stays at 0 and
    // the scenario at 100.
    const std::vector<std::string> runs = {run(0, 0, 10), run(0, 1, 11), run(50, 60, 12)};
    struct Cas {
        std::vector<std::string> options;
        std::vector<std::string> cles;
    };
    // By percent, c leads with 20 % (10 to 12), then s with 0 %, then the rows that start from 0
    // by their difference: b 60, a 50, d 0. By change, b and a come before c, which gains only 2.
    // Neither s nor d changes, so --only-flagged drops both.
    const std::vector<Cas> table = {
        {{"--sort=percent"}, {"s/c", "s", "s/b", "s/a", "s/d"}},
        {{"--sort=percent", "--only-flagged"}, {"s/c", "s/b", "s/a"}},
        {{"--sort=change"}, {"s/b", "s/a", "s/c", "s", "s/d"}},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> arguments = cas.options;
        arguments.insert(arguments.end(), runs.begin(), runs.end());
        const ResultatProgramme r = compare(arguments);
        EXPECT_EQ(r.statut, 0) << cas.options.back();
        EXPECT_EQ(cles_du_texte(r.sortie), cas.cles) << cas.options.back();
    }
}

TEST(Comparaison, Couleurs)
{
    struct Cas {
        std::vector<std::string> options;
        std::vector<std::string> environnement;
        bool couleur;
    };
    // Standard output is a file here: auto gives none, always forces them.
    const std::vector<Cas> table = {
        {{}, {"TERM=xterm"}, false},
        {{"--color=always"}, {"TERM=dumb", "NO_COLOR=1"}, true},
        {{"--color=never"}, {"TERM=xterm"}, false},
        {{"--color=always", "--format=csv"}, {}, false},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> arguments = cas.options;
        arguments.insert(arguments.end(), {RUN1, RUN2, RUN3});
        const ResultatProgramme r = compare(arguments, cas.environnement);
        // The sequence for bold red. The three example runs hold regressions, so it has to appear
        // whenever colours are on, and its absence means that they are off.
        EXPECT_EQ(r.sortie.find("\033[1;31m") != std::string::npos, cas.couleur) << cas.options.size();
    }
}

TEST(Comparaison, HtmlSansScriptNiRequete)
{
    const ResultatProgramme r = compare({"--format=html", FIXTURES "/hostile1.rod", FIXTURES "/hostile2.rod"});
    ASSERT_EQ(r.statut, 0);
    // With default-src 'none' a browser refuses whatever the page does not allow by name, even if
    // markup from a label were to get through.
    EXPECT_NE(r.sortie.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
              std::string::npos);
    // Each of these would run code or fetch something when the page is opened; "url(" and
    // "@import" are the two ways a style sheet can do so.
    for (const char* interdit : {"<script", "<img", "<link", "<iframe", "<object", "<embed", "url(", "@import"})
        EXPECT_EQ(r.sortie.find(interdit), std::string::npos) << interdit;
    // Shows that the label with markup did reach the page, as escaped text. Without this, the
    // absences checked above would also hold for a page that had dropped the label.
    EXPECT_NE(r.sortie.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

}  // namespace
