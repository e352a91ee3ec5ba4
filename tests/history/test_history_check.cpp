// zirozev-history check: the window of nights, the report in zirozev-compare's
// formats and its verdict.
#include "history_support.h"

#include <gtest/gtest.h>

namespace {

const std::string ESSAI = "Usage: zirozev-history [--db=DB] COMMAND [OPTION]...\n"
                          "Try 'zirozev-history --help' for more information.\n";

// A run of one scenario with connect and login.
std::string run_de(int connect, int login)
{
    return fichier_rapport({{"connect", connect}, {"login", login}});
}

std::string nuit(int n)
{
    return "--time=2027-01-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "T22:00:00Z";
}

// Ten nights of one run each, connect 10 to 12 and login 20 or 21; then
// tonight's runs.
std::string base_de_dix_nuits(const std::vector<std::pair<int, int>>& ce_soir)
{
    const std::string base = repertoire_temporaire() + "/store.db";
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(lance_historique(base, {"record", "--campaign=night-" + std::to_string(n), nuit(n),
                                       run_de(10 + n % 3, 20 + n % 2)})
                      .statut,
                  0);
    std::vector<std::string> arguments = {"record", "--campaign=tonight", nuit(11)};
    for (const auto& [connect, login] : ce_soir)
        arguments.push_back(run_de(connect, login));
    EXPECT_EQ(lance_historique(base, arguments).statut, 0);
    return base;
}

// The first cell of every line of a CSV report: its header's, then the keys.
std::vector<std::string> cles_signalees(const std::string& csv)
{
    std::vector<std::string> cles;
    for (size_t debut = 0, fin; (fin = csv.find("\r\n", debut)) != std::string::npos; debut = fin + 2)
        cles.push_back(csv.substr(debut, csv.find(',', debut) - debut));
    return cles;
}

TEST(Controle, UnElementSeulSignale)
{
    // Three runs tonight, connect from about 11 to 900: it and its scenario
    // are regressions, login is not.
    const std::string base = base_de_dix_nuits({{901, 21}, {902, 20}, {903, 21}});
    const ResultatProgramme gate = lance_historique(base, {"check", "--fail-on-regression", "--only-flagged", "--format=csv"});
    EXPECT_EQ(gate.statut, 3) << gate.erreurs;
    EXPECT_EQ(cles_signalees(gate.sortie), (std::vector<std::string>{"key", "s", "s/connect"}));
    EXPECT_NE(gate.sortie.find(",regression,"), std::string::npos);
    // Without the gate, the same report and status 0.
    EXPECT_EQ(lance_historique(base, {"check", "--only-flagged", "--format=csv"}).statut, 0);
    // One run against ten nights: the moderated test of its logarithm
    // against the nights' spread flags it alone; the U test cannot go below
    // 2/11, its gate cannot decide.
    const std::string un_run = base_de_dix_nuits({{901, 21}});
    const ResultatProgramme seul = lance_historique(un_run, {"check", "--fail-on-regression", "--only-flagged", "--format=csv"});
    EXPECT_EQ(seul.statut, 3) << seul.erreurs;
    EXPECT_EQ(cles_signalees(seul.sortie), (std::vector<std::string>{"key", "s", "s/connect"}));
    EXPECT_EQ(lance_historique(un_run, {"check", "--fail-on-regression", "--test=u"}).statut, 6);
    // A night like the others passes.
    EXPECT_EQ(lance_historique(base_de_dix_nuits({{11, 20}}), {"check", "--fail-on-regression"}).statut, 0);
}

TEST(Controle, RapportDeZirozevCompare)
{
    const std::string base = base_de_dix_nuits({{11, 20}});
    const ResultatProgramme json = lance_historique(base, {"check", "--format=json", "--window=3"});
    EXPECT_EQ(json.statut, 0);
    // The three nights before tonight are the baseline runs, tonight's report
    // file the candidate.
    EXPECT_EQ(json.sortie.rfind("{\"runs\":[{\"file\":\"night-8\",\"incomplete\":null},{\"file\":\"night-9\",", 0), 0u)
        << json.sortie;
    EXPECT_NE(json.sortie.find("\"baseline\":[1,2,3],\"candidates\":[4],"), std::string::npos) << json.sortie;
    EXPECT_NE(json.sortie.find("{\"key\":\"s/connect\",\"type\":\"SEND\",\"label\":\"connect\",\"values\":[12,10,11,11]"),
              std::string::npos)
        << json.sortie;
    // An earlier campaign as the candidate.
    const ResultatProgramme hier = lance_historique(base, {"check", "--campaign=night-10", "--window=2", "--format=json"});
    EXPECT_NE(hier.sortie.find("\"values\":[12,10,11]"), std::string::npos) << hier.sortie;
}

// A row's baseline starts at its last change point inside the window: the
// nights before it are empty cells.
TEST(Controle, FenetreCoupeeALaRupture)
{
    const std::string base = repertoire_temporaire() + "/store.db";
    for (int n = 1; n <= 9; ++n)
        ASSERT_EQ(lance_historique(base, {"record", "--campaign=night-" + std::to_string(n), nuit(n),
                                       run_de(n <= 4 ? 10 : 30, 20 + n % 2)})
                      .statut,
                  0);
    const ResultatProgramme csv = lance_historique(base, {"check", "--format=csv", "--filter=connect|login"});
    EXPECT_NE(csv.sortie.find("s/connect,SEND,connect,,,,,30,30,30,30,"), std::string::npos) << csv.sortie;
    EXPECT_NE(csv.sortie.find("s/login,SEND,login,21,20,21,20,21,20,21,20,"), std::string::npos) << csv.sortie;
}

// A window cut short to nights without spread (6, 6, 6...) gives no p of 0:
// the moderated test borrows the noise level from the other rows.
TEST(Controle, FenetreSansDispersion)
{
    const std::string base = repertoire_temporaire() + "/store.db";
    for (int n = 1; n <= 20; ++n)
        ASSERT_EQ(lance_historique(base, {"record", "--campaign=night-" + std::to_string(n), nuit(n),
                                          fichier_rapport({{"connect", n >= 15 ? 6 : 10 + n % 3}, {"login", 20 + n % 4},
                                                           {"auth", 40 + n * 7 % 5}})})
                      .statut,
                  0);
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=tonight", nuit(21),
                                      fichier_rapport({{"connect", 7}, {"login", 21}, {"auth", 42}})})
                  .statut,
              0);
    const ResultatProgramme json = lance_historique(base, {"check", "--format=json", "--filter=connect"});
    EXPECT_NE(json.sortie.find("\"values\":[null,null,null,null,null,null,null,null,null,null,null,null,null,null,6,6,6,6,6,6,7]"),
              std::string::npos)
        << json.sortie;
    const size_t p = json.sortie.find("\"p\":");
    ASSERT_NE(p, std::string::npos);
    EXPECT_GT(std::stod(json.sortie.substr(p + 4)), 1e-6) << json.sortie;
}

// Two runs a night: a night's value is the median of its runs, halves
// rounded away from zero.
TEST(Controle, MedianeDeLaNuit)
{
    const std::string base = repertoire_temporaire() + "/store.db";
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=a", nuit(1), run_de(10, 20), run_de(11, 20)}).statut, 0);
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=b", nuit(2), run_de(12, 20)}).statut, 0);
    const ResultatProgramme json = lance_historique(base, {"check", "--format=json", "--filter=connect"});
    EXPECT_NE(json.sortie.find("\"values\":[11,12]"), std::string::npos) << json.sortie;
}

TEST(Controle, Refus)
{
    const std::string base = base_de_dix_nuits({{11, 20}});
    const struct {
        std::vector<std::string> arguments;
        std::string erreurs;
        int statut;
    } cas[] = {
        {{"check", "--campaign=night-1"}, "zirozev-history: campaign night-1 has no campaign before it to check against\n", 1},
        {{"check", "--campaign=night-0"}, "zirozev-history: no campaign night-0 in the store\n", 1},
        {{"check", "--window=0"}, "zirozev-history: --window wants a whole number, 1 or more\n" + ESSAI, 1},
        {{"check", "--alpha=2"}, "zirozev-history: --alpha wants a number between 0 and 1\n" + ESSAI, 1},
        {{"check", "--filter=("}, "zirozev-history: --filter wants a POSIX extended regular expression\n" + ESSAI, 1},
        {{"check", "--last=3"}, "zirozev-history: option '--last' is not one of this command's\n" + ESSAI, 1},
        {{"trend", "--threshold=3"}, "zirozev-history: option '--threshold' is not one of this command's\n" + ESSAI, 1},
        {{"check", "--output=/nonexistent/report.json"}, "zirozev-history: /nonexistent/report.json: No such file or directory\n", 7},
    };
    for (const auto& c : cas) {
        const ResultatProgramme resultat = lance_historique(base, c.arguments);
        EXPECT_EQ(resultat.erreurs, c.erreurs) << c.arguments[1];
        EXPECT_EQ(resultat.statut, c.statut) << c.arguments[1];
    }
}

}  // namespace
