// zirozev-compare run as a user runs it: formats, loading, exit statuses.
#include "../test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string RUN1 = EXAMPLES "/run1.rod";
const std::string RUN2 = EXAMPLES "/run2.rod";
const std::string RUN3 = EXAMPLES "/run3.rod";
const std::string MANQUANT = "/nonexistent/missing.rod";
const std::string ESSAI = "Try 'zirozev-compare --help' for more information.\n";
const std::string USAGE = "Usage: zirozev-compare [OPTION]... REPORT_FILE...\n" + ESSAI;

ResultatProgramme compare(const std::vector<std::string>& arguments, const std::vector<std::string>& environnement = {},
                          const std::string& sortie_vers = "")
{
    Conditions conditions;
    conditions.sortie_vers = sortie_vers;
    return lance_programme(COMPARE_PROGRAM, arguments, environnement, conditions);
}

std::string lit(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

TEST(Comparaison, TexteDeLaCampagneExemple)
{
    // Run from the project's root, so that the runs are named as typed there.
    const ResultatProgramme depuis_la_racine =
        lance_programme("/bin/sh", {"-c", "cd " EXAMPLES "/.. && exec " COMPARE_PROGRAM " examples/run1.rod examples/run2.rod examples/run3.rod"}, {});
    EXPECT_EQ(depuis_la_racine.sortie, lit(FIXTURES "/example.txt"));
    // The README shows it as an indented block.
    std::string bloc;
    std::istringstream lignes(depuis_la_racine.sortie);
    for (std::string ligne; std::getline(lignes, ligne);)
        bloc += (ligne.empty() ? "" : "    " + ligne) + "\n";
    EXPECT_NE(lit(EXAMPLES "/../README.md").find(bloc), std::string::npos);
    EXPECT_EQ(depuis_la_racine.erreurs, "");
    EXPECT_EQ(depuis_la_racine.statut, 0);
}

struct CasStatut {
    const char* nom;
    std::vector<std::string> arguments;
    std::vector<std::string> environnement;
    std::string sortie_vers;
    std::string debut_sortie;   // what standard output starts with
    std::string erreurs;        // standard error, whole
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
                const int temps = 1000 * s + e * (3 + run) + (e * s) % 17;
                rapport += "SN \"e" + std::to_string(e % 40) + "\" \"\" \"" + std::to_string(temps) + "\" \"0\"\nCH\n";
            }
            rapport += "FS \"s" + std::to_string(s % 7) + "\" \"" + std::to_string(s * (run + 1)) + "\"\n";
        }
        runs.push_back(fichier_temporaire(rapport));
    }
    return runs;
}

TEST(Comparaison, StatutsDeSortie)
{
    const std::string repertoire = repertoire_temporaire();
    const std::string fatal_printf = "FATAL ERROR on printf (%s),\n Please contact your administrative.\n";
    const std::vector<std::string> grande = grande_campagne();
    const std::vector<CasStatut> table = {
        {"aide", {"--help"}, {}, "", "Usage: zirozev-compare [OPTION]... REPORT_FILE...\nCompares", "", 0},
        {"version", {"--version"}, {}, "", "zirozev-compare " ZIROZEV_VERSION "\n", "", 0},
        {"sans fichier", {}, {}, "", "", "zirozev-compare: no report file\n" + USAGE, 1},
        {"option inconnue", {"--bogus", RUN1}, {}, "", "", "zirozev-compare: unrecognized option '--bogus'\n" + USAGE, 1},
        {"option courte inconnue", {"-x", RUN1}, {}, "", "", "zirozev-compare: unrecognized option '-x'\n" + USAGE, 1},
        {"baseline sans valeur", {RUN1, "--baseline"}, {}, "", "",
         "zirozev-compare: option '--baseline' requires an argument\n" + USAGE, 1},
        {"baseline 0", {"--baseline=0", RUN1}, {}, "", "", "zirozev-compare: --baseline wants a run number, 1 or more\n" + USAGE, 1},
        {"baseline fractionnaire", {"--baseline=1.5", RUN1, RUN2}, {}, "", "",
         "zirozev-compare: --baseline wants a run number, 1 or more\n" + USAGE, 1},
        {"baseline au-dela des fichiers", {"--baseline=3", RUN1, RUN2}, {}, "", "",
         "zirozev-compare: --baseline names a run beyond the report files\n" + USAGE, 1},
        {"seuil negatif", {"--threshold=-1", RUN1}, {}, "", "", "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"seuil non numerique", {"--threshold=10%", RUN1}, {}, "", "",
         "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"seuil infini", {"--threshold=inf", RUN1}, {}, "", "", "zirozev-compare: --threshold wants a percent, 0 or more\n" + USAGE, 1},
        {"format inconnu", {"--format=xml", RUN1}, {}, "", "", "zirozev-compare: --format wants text, csv, json or html\n" + USAGE, 1},
        {"un repertoire comme second fichier", {RUN1, repertoire}, {}, "", "", "input in flex scanner failed\n", 2},
        {"regression sous --fail-on-regression", {"--fail-on-regression", RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 3},
        {"sans regression au-dela d'un seuil plus large", {"--fail-on-regression", "--threshold=20", RUN1, RUN2, RUN3}, {},
         "", "run 1: ", "", 0},
        {"regression sans --fail-on-regression", {RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 0},
        {"autre reference: plus de regression", {"--fail-on-regression", "--baseline=3", RUN1, RUN2, RUN3}, {}, "", "run 1: ", "", 0},
        {"sortie pleine", {RUN1, RUN2}, {}, "/dev/full", "", fatal_printf, 7},
        {"fichier de sortie plein", {"--format=json", "--output=/dev/full", RUN1, RUN2}, {}, "", "", fatal_printf, 7},
        {"fichier de sortie impossible", {"--output=/nonexistent/report.html", RUN1}, {}, "", "",
         "zirozev-compare: /nonexistent/report.html: No such file or directory\n", 7},
        {"catalogues de VORPEXDIR", {RUN1, RUN2}, {INSTALLATION, "LANG=fr_FR.UTF-8"}, "/dev/full", "",
         "ERREUR FATALE sur printf (%s),\n Contactez votre administrateur.\n", 7},
        {"VORPEXDIR sans lib/locale: sans catalogues", {RUN1, RUN2}, {"VORPEXDIR=" + repertoire, "LANG=fr_FR.UTF-8"},
         "/dev/full", "", fatal_printf, 7},
        {"sortie pleine, lignes formatees par des threads", grande, {"ZIROZEV_THREADS=4"}, "/dev/full", "",
         fatal_printf, 7},
        {"options apres les fichiers", {RUN1, RUN2, "--format=csv"}, {}, "", "key,type,label,", "", 0},
        {"-- termine les options", {"--format=csv", "--", RUN1, "--baseline=2"}, {}, "", "key,type,label,", "", 0},
    };
    for (const CasStatut& cas : table) {
        const ResultatProgramme r = compare(cas.arguments, cas.environnement, cas.sortie_vers);
        EXPECT_EQ(r.sortie.substr(0, cas.debut_sortie.size()), cas.debut_sortie) << cas.nom;
        if (cas.debut_sortie.empty() && cas.sortie_vers.empty()) {
            EXPECT_EQ(r.sortie, "") << cas.nom;
        }
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

TEST(Comparaison, MemeSortieQuelQueSoitLeNombreDeThreads)
{
    // Rows formatted in batches by threads come out in the table's order,
    // byte for byte as from one thread, in every format (2 and 3 parts).
    const std::vector<std::string> campagne = grande_campagne();
    for (const char* format : {"--format=text", "--format=csv", "--format=json", "--format=html"}) {
        std::vector<std::string> arguments{format};
        arguments.insert(arguments.end(), campagne.begin(), campagne.end());
        const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
        ASSERT_EQ(seul.statut, 0) << format;
        for (const char* fils : {"ZIROZEV_THREADS=2", "ZIROZEV_THREADS=16"}) {
            const ResultatProgramme r = compare(arguments, {fils});
            EXPECT_EQ(r.statut, 0) << format << " " << fils;
            EXPECT_TRUE(r.sortie == seul.sortie) << format << " " << fils;
            EXPECT_EQ(r.erreurs, seul.erreurs) << format << " " << fils;
        }
    }
}

TEST(Comparaison, FichierDeSortie)
{
    const std::string chemin = repertoire_temporaire() + "/report.csv";
    const ResultatProgramme r = compare({"--format=csv", "--output=" + chemin, RUN1, RUN2});
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(lit(chemin), compare({"--format=csv", RUN1, RUN2}).sortie);
    EXPECT_EQ(lit(chemin).substr(0, 16), "key,type,label,v");
}

// zirozev's rows (TYPE, LABEL, values, tab-separated) from the CSV, whose
// labels here hold no comma or quote.
std::string lignes_du_csv(const std::string& csv, int nb_runs)
{
    std::istringstream flux(csv);
    std::string ligne, resultat;
    std::getline(flux, ligne);
    while (std::getline(flux, ligne)) {
        EXPECT_EQ(ligne.back(), '\r');
        ligne.pop_back();
        std::vector<std::string> champs;
        std::istringstream morceaux(ligne);
        for (std::string champ; std::getline(morceaux, champ, ',');)
            champs.push_back(champ);
        champs.resize(size_t(3 + nb_runs));
        resultat += champs[1] + "\t" + champs[2];
        for (int run = 0; run < nb_runs; ++run)
            resultat += "\t" + champs[size_t(3 + run)];
        resultat += "\n";
    }
    return resultat;
}

TEST(Comparaison, FichierDeSortieEgalAUnRapport)
{
    // The report file is read before the output file is written over it.
    const std::string chemin = fichier_temporaire(lit(RUN1));
    const ResultatProgramme r = compare({"--format=csv", "--output=" + chemin, chemin, RUN2});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(lit(chemin), compare({"--format=csv", RUN1, RUN2}).sortie);
}

TEST(Comparaison, HtmlBorneSurUneGrandeCampagne)
{
    // One scenario of 150 SENDs, each slower by half in run 2: 151 rows, 150
    // regressions, the 40 first rows charted and 100 largest changes listed.
    std::string rapport = "VEX_\nDS \"s\"\n", lent = rapport;
    for (int i = 0; i < 150; ++i) {
        const std::string label = "SN \"a" + std::to_string(i) + "\" \"\" \"";
        rapport += label + std::to_string(100 * i) + "\" \"0\"\nCH\n";
        lent += label + std::to_string(150 * i) + "\" \"0\"\nCH\n";
    }
    rapport += "FS \"s\" \"1\"\n";
    lent += "FS \"s\" \"1\"\n";
    const ResultatProgramme r = compare({"--format=html", fichier_temporaire(rapport), fichier_temporaire(lent)});
    ASSERT_EQ(r.statut, 0);
    EXPECT_NE(r.sortie.find("regressions: <b>149</b>"), std::string::npos);
    EXPECT_NE(r.sortie.find("100 of 149 changes beyond the threshold shown."), std::string::npos);
    EXPECT_NE(r.sortie.find("40 of 151 rows shown."), std::string::npos);
    size_t lignes = 0;
    for (size_t i = r.sortie.find("<tr data-row="); i != std::string::npos; i = r.sortie.find("<tr data-row=", i + 1))
        ++lignes;
    EXPECT_EQ(lignes, 40u);
}

TEST(Comparaison, ChargementCommeZirozev)
{
    const char* const ab = "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nCH\nSN \"B\" \"x\" \"0\" \"2\"\nCH\nFS \"S\" \"9\"\n";
    const char* const sans_etiquette = "REPORT\nDS\nFS \"never\" \"1\"\n";
    const char* const erreur_de_syntaxe = "VEX_\nDS\nPT \"lost\" \"x\" \"1\"\nYT\nFS \"S\" \"1\"\n";
    const char* const premiere_ligne_codee = "DS\nFS \"second\" \"2\"\n";
    const std::vector<std::vector<std::string>> campagnes = {
        {MANQUANT, fichier_temporaire(ab)},
        {fichier_temporaire(sans_etiquette), fichier_temporaire(ab)},
        {fichier_temporaire(""), fichier_temporaire(ab)},
        {fichier_temporaire(erreur_de_syntaxe), fichier_temporaire(ab)},
        {fichier_temporaire(ab), fichier_temporaire(premiere_ligne_codee)},
        {RUN1, RUN2, RUN3},
        {RUN3, RUN1, MANQUANT},
    };
    for (const std::vector<std::string>& campagne : campagnes) {
        const ResultatProgramme attendu = lance_programme(ZIROZEV_PROGRAM, campagne, {INSTALLATION});
        const ResultatProgramme r = compare([&] {
            std::vector<std::string> arguments{"--format=csv"};
            arguments.insert(arguments.end(), campagne.begin(), campagne.end());
            return arguments;
        }());
        EXPECT_EQ(lignes_du_csv(r.sortie, int(campagne.size())), attendu.sortie.substr(BANDEAU.size())) << campagne[0];
        EXPECT_EQ(r.erreurs, attendu.erreurs) << campagne[0];
        EXPECT_EQ(r.statut, attendu.statut) << campagne[0];
    }
}

TEST(Comparaison, DescripteursPartagesParLesFils)
{
    // Twelve runs under a limit that leaves one descriptor for the report
    // files: whatever the threads, every run is loaded, as by one thread.
#ifdef ZIROZEV_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes open files of their own as they check";
#endif
    std::vector<std::string> arguments{"--format=csv"};
    for (int fois = 0; fois < 4; ++fois)
        arguments.insert(arguments.end(), {RUN1, RUN2, RUN3});
    const ResultatProgramme seul = compare(arguments, {"ZIROZEV_THREADS=1"});
    ASSERT_EQ(seul.statut, 0);
    Conditions quatre;
    quatre.limite_descripteurs = 4;
    for (const char* fils : {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=2", "ZIROZEV_THREADS=4", "ZIROZEV_THREADS=16"})
        for (int essai = 0; essai < 3; ++essai) {
            const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, arguments, {fils}, quatre);
            EXPECT_EQ(r.sortie, seul.sortie) << fils;
            EXPECT_EQ(r.erreurs, "") << fils;
            EXPECT_EQ(r.statut, 0) << fils;
        }
}

TEST(Comparaison, ImbricationProfondeSurUnePetitePile)
{
    // 50000 nested procedures around one SEND, in every format, on a stack of
    // 256 KiB: one row whose key has 50000 steps.
    const int profondeur = 50000;
    const std::string rapport = fichier_temporaire("VEX_\nDS \"s\"\n" + repete("DP \"p\"\n", profondeur) +
                                                   "SN \"a\" \"\" \"1\" \"0\"\nCH\n" + repete("FP\n", profondeur) +
                                                   "FS \"s\" \"1\"\n");
    for (const char* format : {"text", "csv", "json", "html"}) {
        const ResultatProgramme r = lance_programme(
            "/bin/sh", {"-c", std::string("ulimit -s 256 && exec " COMPARE_PROGRAM " --format=") + format + " " + rapport + " " + rapport}, {});
        EXPECT_EQ(r.statut, 0) << format;
        EXPECT_EQ(r.erreurs, "") << format;
        EXPECT_NE(r.sortie.find("s/" + repete("p/", profondeur) + "a"), std::string::npos) << format;
    }
}

TEST(Comparaison, HtmlSansScriptNiRequete)
{
    const ResultatProgramme r = compare({"--format=html", FIXTURES "/hostile1.rod", FIXTURES "/hostile2.rod"});
    ASSERT_EQ(r.statut, 0);
    EXPECT_NE(r.sortie.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
              std::string::npos);
    for (const char* interdit : {"<script", "<img", "<link", "<iframe", "<object", "<embed", "url(", "@import"})
        EXPECT_EQ(r.sortie.find(interdit), std::string::npos) << interdit;
    EXPECT_NE(r.sortie.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

}  // namespace
