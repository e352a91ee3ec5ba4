// zirozev-history's record, list and forget run as a user runs them, and the
// files it refuses as stores.
#include "history_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// What follows the message when the command line itself is wrong; refusals that come from the
// store or from a file do not carry it.
const std::string ESSAI = "Usage: zirozev-history [--db=DB] COMMAND [OPTION]...\n"
                          "Try 'zirozev-history --help' for more information.\n";

// Reads bytes as they are, without newline translation, for exact comparisons; a file that cannot
// be opened gives an empty string.
std::string lit(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

// A store with two campaigns: three runs, then one run a day later.
std::string base_de_deux_campagnes()
{
    // The first time is given at +01:00 and is listed in UTC, 22:00 becoming 21:00Z; the second
    // keeps its fraction of a second. night-1 has 4 rows, the scenario and three labels, although
    // logout appears in just one of its three runs.
    const std::string base = repertoire_temporaire() + "/store.db";
    const std::string a = fichier_rapport({{"connect", 10}, {"login", 20}});
    const std::string b = fichier_rapport({{"connect", 12}, {"login", 22}});
    const std::string c = fichier_rapport({{"connect", 11}, {"login", 21}, {"logout", 5}});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(lance_historique(base, {"record", "--campaign=night-1", "--time=2027-01-01T22:00:00+01:00", "--tag=branch=main",
                                   "--tag=build=41", a, b, c})
                  .statut,
              0);
    EXPECT_EQ(lance_historique(base, {"record", "--campaign=night-2", "--time=2027-01-02T21:00:00.25Z", c}).statut, 0);
    return base;
}

TEST(Historique, ListeDansChaqueFormat)
{
    const std::string base = base_de_deux_campagnes();
    // The same two campaigns in each format. The second has no tags: its text line ends without
    // trailing spaces, its CSV field is empty and its JSON object has no member. Markdown escapes
    // the hyphen in the names.
    const struct {
        const char* format;
        std::string attendu;
    } cas[] = {
        {"text", "CAMPAIGN  TIME                     RUNS  ROWS  TAGS\n"
                 "night-1   2027-01-01T21:00:00Z        3     4  branch=main build=41\n"
                 "night-2   2027-01-02T21:00:00.25Z     1     4\n"},
        {"csv", "campaign,time,runs,rows,incomplete,tags\r\n"
                "night-1,2027-01-01T21:00:00Z,3,4,false,branch=main build=41\r\n"
                "night-2,2027-01-02T21:00:00.25Z,1,4,false,\r\n"},
        {"json", "{\"campaigns\":[\n"
                 "{\"name\":\"night-1\",\"time\":\"2027-01-01T21:00:00Z\",\"runs\":3,\"rows\":4,\"incomplete\":false,"
                 "\"tags\":{\"branch\":\"main\",\"build\":\"41\"}},\n"
                 "{\"name\":\"night-2\",\"time\":\"2027-01-02T21:00:00.25Z\",\"runs\":1,\"rows\":4,\"incomplete\":false,"
                 "\"tags\":{}}\n]}\n"},
        {"markdown", "| Campaign | Time | Runs | Rows | Tags |\n|---|---|--:|--:|---|\n"
                     "| night\\-1 | 2027-01-01T21:00:00Z | 3 | 4 | branch=main build=41 |\n"
                     "| night\\-2 | 2027-01-02T21:00:00.25Z | 1 | 4 |  |\n"},
    };
    for (const auto& [format, attendu] : cas) {
        const ResultatProgramme liste = lance_historique(base, {"list", std::string("--format=") + format});
        EXPECT_EQ(liste.sortie, attendu) << format;
        EXPECT_EQ(liste.erreurs, "") << format;
        EXPECT_EQ(liste.statut, 0) << format;
    }
    // Left until after the formats, since it changes the store they read.
    EXPECT_EQ(lance_historique(base, {"forget", "--campaign=night-1"}).statut, 0);
    EXPECT_EQ(lance_historique(base, {"list"}).sortie, "CAMPAIGN  TIME                     RUNS  ROWS  TAGS\n"
                                                  "night-2   2027-01-02T21:00:00.25Z     1     4\n");
}

// Each case runs one command on a new store of two campaigns, then checks the message, the status
// and which campaigns remain. Status 1 answers a request that cannot be met, 4 a campaign whose
// files are not all readable.
TEST(Historique, StatutsEtMessages)
{
    const std::string bon = fichier_rapport({{"connect", 10}});
    // The file breaks off at a lone quote after one complete SN line, so it opens but its parse
    // stops early.
    const std::string arrete = fichier_temporaire("VEX_\nDS\nSN \"a\" \"\" \"5\" \"5\"\n\"\n");
    // The campaigns are listed by time, not in the order they were recorded: replacing night-1
    // with a time of January 3 moves it behind night-2. An incomplete campaign leaves the store as
    // it was unless --allow-incomplete is given, and even then at least one run must be readable.
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        // When empty, a failing case must still write some message, and for a succeeding one the
        // error text is not compared.
        std::string erreurs;
        int statut;
        std::string liste;  // the campaigns listed afterwards, as JSON names
    } cas[] = {
        {"a name already there", {"record", "--campaign=night-1", bon},
         "zirozev-history: campaign night-1 is already in the store (--replace records it anew)\n", 1, "night-1 night-2"},
        {"replaced", {"record", "--campaign=night-1", "--replace", "--time=2027-01-03", bon}, "", 0, "night-2 night-1"},
        {"an unreadable run", {"record", "--campaign=night-3", bon, "/nonexistent.rod"},
         "zirozev-history: /nonexistent.rod: cannot be opened: No such file or directory\n"
         "zirozev-history: incomplete campaign, nothing recorded (--allow-incomplete records the readable runs)\n",
         4, "night-1 night-2"},
        {"a parse that stopped", {"record", "--campaign=night-3", arrete},
         "", 4, "night-1 night-2"},
        {"the readable runs recorded", {"record", "--campaign=night-3", "--allow-incomplete", "--time=2027-01-04", bon, "/nonexistent.rod"},
         "zirozev-history: /nonexistent.rod: cannot be opened: No such file or directory\n", 0, "night-1 night-2 night-3"},
        {"no readable run", {"record", "--campaign=night-3", "--allow-incomplete", "/nonexistent.rod"},
         "zirozev-history: /nonexistent.rod: cannot be opened: No such file or directory\n"
         "zirozev-history: no readable run, nothing recorded\n", 4, "night-1 night-2"},
        {"a time that is not one", {"record", "--campaign=x", "--time=2027-02-30", bon},
         "zirozev-history: --time wants an ISO-8601 date and time, such as 2027-01-05T22:30:00Z\n" + ESSAI, 1,
         "night-1 night-2"},
        {"forget, absent", {"forget", "--campaign=night-9"}, "zirozev-history: no campaign night-9 in the store\n", 1,
         "night-1 night-2"},
        {"no campaign", {"record", bon}, "zirozev-history: --campaign=NAME is needed\n" + ESSAI, 1, "night-1 night-2"},
        {"no file", {"record", "--campaign=x"}, "zirozev-history: no report file\n" + ESSAI, 1, "night-1 night-2"},
        {"another command's option", {"list", "--campaign=x"},
         "zirozev-history: option '--campaign' is not one of this command's\n" + ESSAI, 1, "night-1 night-2"},
        {"no command", {}, "zirozev-history: no command\n" + ESSAI, 1, "night-1 night-2"},
        {"an unknown command", {"keep"}, "zirozev-history: unknown command 'keep'\n" + ESSAI, 1, "night-1 night-2"},
        {"a tag without =", {"record", "--campaign=x", "--tag=x", bon}, "zirozev-history: --tag wants KEY=VALUE\n" + ESSAI,
         1, "night-1 night-2"},
        {"options after the files", {"record", bon, "--time=2027-01-05", "--campaign=night-3"}, "", 0,
         "night-1 night-2 night-3"},
    };
    for (const auto& c : cas) {
        // A new store for each case, so that no case sees what another recorded or replaced.
        const std::string base = base_de_deux_campagnes();
        const ResultatProgramme resultat = lance_historique(base, c.arguments);
        if (!c.erreurs.empty()) {
            EXPECT_EQ(resultat.erreurs, c.erreurs) << c.nom;
        } else if (c.statut) {
            EXPECT_NE(resultat.erreurs, "") << c.nom;
        }
        EXPECT_EQ(resultat.statut, c.statut) << c.nom;
        std::string noms;
        const std::string json = lance_historique(base, {"list", "--format=json"}).sortie;
        // The marker "name":" is 8 characters long, so a name starts at p + 8 and runs to the next
        // quote: for night-1 that quote is at p + 15, a length of 7. This holds because the names
        // used here contain no quote.
        for (size_t p = json.find("\"name\":\""); p != std::string::npos; p = json.find("\"name\":\"", p + 1))
            noms += (noms.empty() ? "" : " ") + json.substr(p + 8, json.find('"', p + 8) - p - 8);
        EXPECT_EQ(noms, c.liste) << c.nom;
    }
}

// A refused file must keep its bytes, whether the command reads or writes. The four files fail at
// different points: no SQLite header, no content, foreign tables, and a version that is too new.
TEST(Historique, FichiersQuiNeSontPasDesMagasins)
{
    const std::string repertoire = repertoire_temporaire();
    const std::string texte = repertoire + "/notes.txt";
    std::ofstream(texte) << "not a database\n";
    const std::string vide = repertoire + "/empty.db";
    // An existing file of zero bytes is refused, whereas a path with no file at all is a new
    // store.
    std::ofstream(vide).flush();
    const std::string autre = repertoire + "/other.db";
    // The table bears one of the store's own names, so finding that name is not enough to accept a
    // database.
    execute_sqlite(autre, "CREATE TABLE history_campaigns (x); INSERT INTO history_campaigns VALUES (1)");
    const std::string plus_recent = base_de_deux_campagnes();
    // Otherwise a sound store that holds night-1: without the version check, the forget below
    // would find its campaign and delete it.
    execute_sqlite(plus_recent, "UPDATE zirozev_history SET version = 2");
    const struct {
        std::string chemin;
        std::string message;
    } cas[] = {
        {texte, "zirozev-history: " + texte + ": not a history store (not an SQLite database)\n"},
        {vide, "zirozev-history: " + vide + ": not a history store (not an SQLite database)\n"},
        {autre, "zirozev-history: " + autre + ": not a history store (an SQLite database of another program)\n"},
        {plus_recent, "zirozev-history: " + plus_recent + ": a history store of version 2, which this version (1) cannot read\n"},
    };
    const std::string run = fichier_rapport({{"connect", 10}});
    for (const auto& [chemin, message] : cas) {
        // Read after the preparation above, so any difference later comes from the program.
        const std::string avant = lit(chemin);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"list"}, {"record", "--campaign=x", run}, {"forget", "--campaign=night-1"}}) {
            // The message must be the same for the three commands, so the store is judged before
            // the campaign named is looked for.
            const ResultatProgramme resultat = lance_historique(chemin, arguments);
            EXPECT_EQ(resultat.erreurs, message) << chemin << " " << arguments[0];
            EXPECT_EQ(resultat.statut, 5) << chemin << " " << arguments[0];
        }
        EXPECT_EQ(lit(chemin), avant) << chemin;
        // SQLite keeps these files beside a database while it writes; one left here would show
        // that the refused file had been touched.
        EXPECT_FALSE(std::filesystem::exists(chemin + "-wal")) << chemin;
        EXPECT_FALSE(std::filesystem::exists(chemin + "-journal")) << chemin;
    }
}

// Eight nights: connect steps from 10 to 15 at the fifth, login wavers
// between 20 and 21, an error counter stays at 0.
std::string base_de_huit_nuits()
{
    // The scenario's value is connect plus login: 31, 30, 31, 30, then 36, 35, 36, 35. Its median
    // goes from 30.5 to 35.5, a rise of 5 / 30.5 = 16.4%, which the trend tests expect.
    const std::string base = repertoire_temporaire() + "/store.db";
    for (int nuit = 1; nuit <= 8; ++nuit) {
        const int connect = nuit >= 5 ? 15 : 10, login = 20 + nuit % 2;
        // Written by hand because rapport() makes SN lines only and a PT counter is wanted too.
        // The clock fields stay at 100 and 200, so the steps can come from the own times alone.
        const std::string run = fichier_temporaire(
            "VEX_REPORT \"h\"\nDS\nSN \"connect\" \"\" \"100\" \"" + std::to_string(connect) +
            "\"\nCH\nSN \"login\" \"\" \"200\" \"" + std::to_string(login) + "\"\nCH\nPT \"errors\" \"e\" \"0\"\nFS \"s\" \"" +
            std::to_string(connect + login) + "\"\n");
        EXPECT_EQ(lance_historique(base, {"record", "--campaign=night-" + std::to_string(nuit),
                                       "--time=2027-01-0" + std::to_string(nuit) + "T22:00:00Z", run})
                      .statut,
                  0);
    }
    return base;
}

// Known steps in, exact reports out: the expected figures follow from the values in
// base_de_huit_nuits, so changing a night there changes most of these texts.
TEST(Historique, Tendances)
{
    const std::string base = base_de_huit_nuits();
    // Shared by the cases that keep the eight campaigns and the default level; those with another
    // window or level spell out their own first line.
    const std::string entete =
        "8 campaigns, night-1 (2027-01-01T22:00:00Z) to night-8 (2027-01-08T22:00:00Z); significance 0.01\n\n";
    // With --last=4 the window holds nights 5 to 8, where connect is 15 throughout, so the step is
    // no longer seen. A level of 0.00001 drops the scenario's change, whose p is about 0.0001. In
    // CSV the change columns are filled on the row of the night where the new level starts, and a
    // p shown as <0.0001 in text is written 0.
    const struct {
        const char* nom;
        std::vector<std::string> options;
        std::string sortie;
    } cas[] = {
        {"text", {},
         entete + "KEY        TYPE      POINTS  LAST  CHANGES\n"
                  "s          SCENARIO       8    35  night-5: 30.5 -> 35.5 (+16.4%, p=0.0001)\n"
                  "s/connect  SEND           8    15  night-5: 10 -> 15 (+50.0%, p<0.0001)\n"
                  "s/login    SEND           8    20\n"
                  "s/errors   PRINT          8     0\n"},
        {"filtered, changed only", {"--only-changed", "--filter=conn"},
         entete + "KEY        TYPE  POINTS  LAST  CHANGES\n"
                  "s/connect  SEND       8    15  night-5: 10 -> 15 (+50.0%, p<0.0001)\n"},
        {"the last four: too few for a change", {"--last=4", "--filter=^s/c"},
         "4 campaigns, night-5 (2027-01-05T22:00:00Z) to night-8 (2027-01-08T22:00:00Z); significance 0.01\n\n"
         "KEY        TYPE  POINTS  LAST  CHANGES\ns/connect  SEND       4    15\n"},
        {"a stricter level", {"--significance=0.00001", "--filter=^s$"},
         "8 campaigns, night-1 (2027-01-01T22:00:00Z) to night-8 (2027-01-08T22:00:00Z); significance 1e-05\n\n"
         "KEY  TYPE      POINTS  LAST  CHANGES\ns    SCENARIO       8    35\n"},
        {"csv", {"--format=csv", "--filter=conn"},
         "key,type,campaign,time,median,runs,spread,change_before,change_after,change_percent,change_p\r\n"
         "s/connect,SEND,night-1,2027-01-01T22:00:00Z,10,1,0,,,,\r\n"
         "s/connect,SEND,night-2,2027-01-02T22:00:00Z,10,1,0,,,,\r\n"
         "s/connect,SEND,night-3,2027-01-03T22:00:00Z,10,1,0,,,,\r\n"
         "s/connect,SEND,night-4,2027-01-04T22:00:00Z,10,1,0,,,,\r\n"
         "s/connect,SEND,night-5,2027-01-05T22:00:00Z,15,1,0,10,15,50.00,0\r\n"
         "s/connect,SEND,night-6,2027-01-06T22:00:00Z,15,1,0,,,,\r\n"
         "s/connect,SEND,night-7,2027-01-07T22:00:00Z,15,1,0,,,,\r\n"
         "s/connect,SEND,night-8,2027-01-08T22:00:00Z,15,1,0,,,,\r\n"},
        {"json", {"--format=json", "--filter=errors", "--last=3"},
         "{\"campaigns\":[\n"
         "{\"name\":\"night-6\",\"time\":\"2027-01-06T22:00:00Z\",\"runs\":1,\"rows\":4,\"incomplete\":false,\"tags\":{}},\n"
         "{\"name\":\"night-7\",\"time\":\"2027-01-07T22:00:00Z\",\"runs\":1,\"rows\":4,\"incomplete\":false,\"tags\":{}},\n"
         "{\"name\":\"night-8\",\"time\":\"2027-01-08T22:00:00Z\",\"runs\":1,\"rows\":4,\"incomplete\":false,\"tags\":{}}\n"
         "],\"significance\":0.01,\"keys\":[\n"
         "{\"key\":\"s/errors\",\"type\":\"PRINT\",\"points\":[{\"campaign\":\"night-6\",\"median\":0,\"runs\":1,\"spread\":0},"
         "{\"campaign\":\"night-7\",\"median\":0,\"runs\":1,\"spread\":0},{\"campaign\":\"night-8\",\"median\":0,\"runs\":1,"
         "\"spread\":0}],\"changes\":[]}\n]}\n"},
        {"json, no key", {"--format=json", "--filter=nothing", "--last=1"},
         "{\"campaigns\":[\n"
         "{\"name\":\"night-8\",\"time\":\"2027-01-08T22:00:00Z\",\"runs\":1,\"rows\":4,\"incomplete\":false,\"tags\":{}}\n"
         "],\"significance\":0.01,\"keys\":[]}\n"},
        {"markdown", {"--format=markdown"},
         "## zirozev-history trend\n\n8 campaigns, night\\-1 to night\\-8 (2027-01-08T22:00:00Z); 2 change points at "
         "significance 0.01.\n\n| Key | Type | Campaign | Before | After | Change | p |\n|---|---|---|--:|--:|--:|--:|\n"
         "| s | SCENARIO | night\\-5 | 30.5 | 35.5 | +16.4% | 0.0001 |\n"
         "| s/connect | SEND | night\\-5 | 10 | 15 | +50.0% | <0.0001 |\n"},
    };
    // The store is only read here, so one store serves all the cases.
    for (const auto& c : cas) {
        std::vector<std::string> arguments = {"trend"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ResultatProgramme tendances = lance_historique(base, arguments);
        EXPECT_EQ(tendances.sortie, c.sortie) << c.nom;
        EXPECT_EQ(tendances.erreurs, "") << c.nom;
        EXPECT_EQ(tendances.statut, 0) << c.nom;
    }
    // --output: the same bytes in the file, nothing on standard output.
    const std::string fichier = repertoire_temporaire() + "/trend.html";
    // The run to the file and the run to standard output are separate, so the page must depend on
    // the store alone: a time of generation in it would break the comparison.
    const ResultatProgramme page = lance_historique(base, {"trend", "--format=html", "--output=" + fichier});
    EXPECT_EQ(page.sortie, "");
    EXPECT_EQ(lit(fichier), lance_historique(base, {"trend", "--format=html"}).sortie);
    // The comparison above would also hold for two empty pages; this rules that out. The doctype
    // is 15 characters long.
    EXPECT_EQ(lit(fichier).substr(0, 15), "<!DOCTYPE html>");
}

// A refusal writes nothing on standard output, so a reader of the report never gets part of one.
TEST(Historique, TendancesRefusees)
{
    const std::string base = base_de_huit_nuits();
    // Wrong options end with status 1 and the usage lines, a file that cannot be written with
    // status 7 and the system's message. Naming the store itself as the output is caught as a
    // wrong option, before the report could overwrite it.
    const struct {
        std::vector<std::string> arguments;
        std::string erreurs;
        int statut;
    } cas[] = {
        {{"trend", "--filter=("}, "zirozev-history: --filter wants a POSIX extended regular expression\n" + ESSAI, 1},
        {{"trend", "--significance=1"}, "zirozev-history: --significance wants a number between 0 and 1\n" + ESSAI, 1},
        {{"trend", "--last=0"}, "zirozev-history: --last wants a whole number, 1 or more\n" + ESSAI, 1},
        {{"trend", "--format=pdf"}, "zirozev-history: --format wants text, csv, json, markdown or html\n" + ESSAI, 1},
        {{"list", "--format=html"}, "zirozev-history: --format wants text, csv, json or markdown\n" + ESSAI, 1},
        {{"trend", "--output=/nonexistent/trend.txt"}, "zirozev-history: /nonexistent/trend.txt: No such file or directory\n", 7},
        {{"trend", "--output=" + base}, "zirozev-history: --output names the store " + base + ", which the report would replace\n" + ESSAI, 1},
        {{"trend", "--filter=(a)\\1"}, "zirozev-history: --filter takes no back-reference (\\1 to \\9): POSIX extended regular expressions have none\n" + ESSAI, 1},
    };
    for (const auto& c : cas) {
        const ResultatProgramme resultat = lance_historique(base, c.arguments);
        EXPECT_EQ(resultat.erreurs, c.erreurs) << c.arguments[1];
        EXPECT_EQ(resultat.statut, c.statut) << c.arguments[1];
        EXPECT_EQ(resultat.sortie, "") << c.arguments[1];
    }
    // No file is made at this path, so the program sees a new store without campaigns and ends
    // with status 1, not the 5 given to a file that is no store.
    const std::string vide = repertoire_temporaire() + "/empty.db";
    const ResultatProgramme rien = lance_historique(vide, {"trend"});
    EXPECT_EQ(rien.erreurs, "zirozev-history: " + vide + ": no campaign in the store\n");
    EXPECT_EQ(rien.statut, 1);
}

// record reads the store's keys in a thread of its own while the files
// load, or after them with one thread: the same store and messages either
// way, a refused store told only once the files are found complete.
TEST(Historique, EnregistrementSelonLesFils)
{
    // Stands in for the store in two of the commands; its path is the same in both rounds, so the
    // messages need no rewriting for it.
    const std::string texte = fichier_temporaire("not a database\n");
    const std::string a = fichier_rapport({{"connect", 10}, {"login", 20}});
    const std::string b = fichier_rapport({{"connect", 12}, {"logout", 5}});
    std::vector<std::vector<ResultatProgramme>> resultats;
    // A new store for each round, since the commands change it and the second round must start
    // from the same state.
    for (const char* fils : {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=4"}) {
        const std::string base = repertoire_temporaire() + "/store.db";
        std::vector<ResultatProgramme> suite;
        // The second campaign brings the label logout, new to the store, beside keys it already
        // has, so keys read from the store and keys to add meet in one record. With the text file
        // as store, a missing report is told first (status 4); the refusal of the store (5) comes
        // only when the reports are readable.
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"--db=" + base, "record", "--campaign=x", "/nonexistent.rod"},
                 {"--db=" + base, "record", "--campaign=x", "--time=2027-01-01", a},
                 {"--db=" + base, "record", "--campaign=y", "--time=2027-01-02", b, a},
                 {"--db=" + base, "record", "--campaign=y", b},
                 {"--db=" + texte, "record", "--campaign=z", "/nonexistent.rod"},
                 {"--db=" + texte, "record", "--campaign=z", a},
                 {"--db=" + base, "trend", "--format=json"}}) {
            // Runs the program directly, because lance_historique() would not let the test choose
            // the number of threads of a record.
            ResultatProgramme resultat = lance_programme(HISTORY_PROGRAM, arguments, {"LANG=C", fils});
            // The two rounds have different store paths, so the path is replaced before the
            // messages are compared.
            for (size_t p; (p = resultat.erreurs.find(base)) != std::string::npos;)
                resultat.erreurs.replace(p, base.size(), "STORE");
            suite.push_back(resultat);
        }
        resultats.push_back(suite);
    }
    for (size_t c = 0; c < resultats[0].size(); ++c) {
        EXPECT_EQ(resultats[0][c].sortie, resultats[1][c].sortie) << c;
        EXPECT_EQ(resultats[0][c].erreurs, resultats[1][c].erreurs) << c;
        EXPECT_EQ(resultats[0][c].statut, resultats[1][c].statut) << c;
    }
    // In the order of the commands above: missing report, recorded, recorded, name already there,
    // missing report with a bad store, bad store, trend.
    const std::vector<int> statuts = {4, 0, 0, 1, 4, 5, 0};
    for (size_t c = 0; c < statuts.size(); ++c)
        EXPECT_EQ(resultats[1][c].statut, statuts[c]) << c << ": " << resultats[1][c].erreurs;
}

TEST(Historique, AideVersionEtCatalogue)
{
    const ResultatProgramme aide = lance_programme(HISTORY_PROGRAM, {"--help"}, {"LANG=C"});
    // rfind with position 0 matches at the start only, so the rest of the help can change without
    // breaking this test.
    EXPECT_EQ(aide.sortie.rfind("Usage: zirozev-history [--db=DB] COMMAND [OPTION]...\nRecords the runs", 0), 0u);
    EXPECT_EQ(aide.statut, 0);
    const ResultatProgramme version = lance_programme(HISTORY_PROGRAM, {"--version"}, {"LANG=C"});
    EXPECT_EQ(version.sortie, "zirozev-history " ZIROZEV_VERSION "\n");
    // The French catalogue of an installation.
    const std::vector<std::string> francais = {"VORPEXDIR=" ZIROZEV_INSTALLATION, "LANG=fr_FR.UTF-8"};
    // The 56 characters are the usage line, its newline and the first letter of the next line,
    // enough to show that the catalogue was found.
    EXPECT_EQ(lance_programme(HISTORY_PROGRAM, {"--help"}, francais).sortie.substr(0, 56),
              "Usage : zirozev-history [--db=DB] COMMANDE [OPTION]...\nE");
    // The same refusal as in English, with both the message and the usage lines translated; the
    // status does not depend on the language.
    const ResultatProgramme refus = lance_programme(HISTORY_PROGRAM, {"check", "--window=x"}, francais);
    EXPECT_EQ(refus.erreurs, "zirozev-history: --window attend un nombre entier, 1 ou plus\n"
                             "Usage : zirozev-history [--db=DB] COMMANDE [OPTION]...\n"
                             "Essayez \u00ab zirozev-history --help \u00bb pour plus d'informations.\n");
    EXPECT_EQ(refus.statut, 1);
}

// A store that version 1 wrote (tests/history/store_v1.sql, made by
// record), read by this version.
TEST(Historique, MagasinDeVersion1)
{
    const std::string base = repertoire_temporaire() + "/v1.db";
    // The file does not exist yet: execute_sqlite() creates it and replays the SQL dump into it,
    // so the test works on a copy and the fixture stays unchanged.
    execute_sqlite(base, lit(FIXTURES "/store_v1.sql"));
    const ResultatProgramme liste = lance_historique(base, {"list", "--format=json"});
    // Compared byte for byte with the listing kept beside the dump; a change of the JSON format
    // needs that file changed too.
    EXPECT_EQ(liste.sortie, lit(FIXTURES "/store_v1.json"));
    EXPECT_EQ(liste.statut, 0);
    const ResultatProgramme tendances = lance_historique(base, {"trend", "--format=json", "--filter=lock_file"});
    // A rise from 4 to 6 over two campaigns must be listed as points but give no change.
    EXPECT_NE(tendances.sortie.find("{\"key\":\"transfer/lock_file\",\"type\":\"SEND\",\"points\":[{\"campaign\":\"nightly-1\","
                                    "\"median\":4,\"runs\":1,\"spread\":0},{\"campaign\":\"nightly-2\",\"median\":6,\"runs\":1,"
                                    "\"spread\":0}],\"changes\":[]}"),
              std::string::npos)
        << tendances.sortie;
}

// Names, tags and labels of any bytes go through bound parameters, and
// come back as they went in.
TEST(Historique, OctetsQuelconques)
{
    const std::string base = repertoire_temporaire() + "/store.db";
    // Holds a quote that would end an SQL string, a statement to drop a table, the placeholder
    // forms %1, $1 and ?, a tab and two bytes that are not valid UTF-8. Put into a query as text,
    // it would break it or change its meaning.
    const std::string nom = "x'); DROP TABLE history_campaigns; -- \"%1\" \xff\xfe\t$1 ?";
    // A tag is split at its first equals sign: the key is k' OR 1 and the value all that follows,
    // later equals signs included.
    const std::string etiquette = "k' OR 1=1 --=v\xc3\xa9\"";
    // The second label contains a slash, which also separates scenario and label in a key; the
    // campaign must still count 3 rows, the scenario and its two labels.
    const std::string run = fichier_rapport({{"it's \\ \xff", 10}, {"a/b#2", 5}});
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=" + nom, "--tag=" + etiquette, "--time=2027-01-01", run}).statut, 0);
    // One more question mark makes a second campaign whose name begins with the whole of the
    // first.
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=" + nom + "?", "--time=2027-01-02", run}).statut, 0);
    const ResultatProgramme liste = lance_historique(base, {"list", "--format=json"});
    EXPECT_EQ(liste.sortie,
              "{\"campaigns\":[\n"
              "{\"name\":\"x'); DROP TABLE history_campaigns; -- \\\"%1\\\" \\u00FF\\u00FE\\t$1 ?\",\"time\":\"2027-01-01T00:00:00Z\","
              "\"runs\":1,\"rows\":3,\"incomplete\":false,\"tags\":{\"k' OR 1\":\"1 --=v\xc3\xa9\\\"\"}},\n"
              "{\"name\":\"x'); DROP TABLE history_campaigns; -- \\\"%1\\\" \\u00FF\\u00FE\\t$1 ??\",\"time\":\"2027-01-02T00:00:00Z\","
              "\"runs\":1,\"rows\":3,\"incomplete\":false,\"tags\":{}}\n]}\n");
    EXPECT_EQ(lance_historique(base, {"forget", "--campaign=" + nom}).statut, 0);
    // The double question mark occurs in the longer name alone: finding it shows that forget
    // matched the exact name and left the other campaign.
    EXPECT_NE(lance_historique(base, {"list"}).sortie.find("??"), std::string::npos);
    EXPECT_EQ(integrite(base), "ok");
}

}  // namespace
