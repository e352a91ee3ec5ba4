// zirozev-history against a PostgreSQL server gives the same bytes as
// against SQLite. The server is a throwaway cluster started once for this
// test program (postgresql_server.h).
#include "history_support.h"
#include "postgresql_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Fails, saying why, when the server did not start; skips only when
// PostgreSQL is not installed at all.
#define SERVEUR_REQUIS()                                                                          \
    do {                                                                                          \
        const S_SERVEUR_POSTGRESQL& serveur = serveur_postgresql();                               \
        if (!serveur.demarre && serveur.raison.find("is not installed") != std::string::npos)     \
            GTEST_SKIP() << serveur.raison;                                                       \
        ASSERT_TRUE(serveur.demarre) << "the PostgreSQL test server did not start: " << serveur.raison; \
    } while (0)

// The same commands against both stores, with the store's name in
// messages replaced by STORE.
std::vector<ResultatProgramme> sequence(const std::string& base, const std::vector<std::vector<std::string>>& commandes)
{
    // The commands share one store and run in order, so each sees what the earlier ones left;
    // results keep the index of their command.
    std::vector<ResultatProgramme> resultats;
    for (const std::vector<std::string>& commande : commandes) {
        ResultatProgramme resultat = lance_historique(base, commande);
        // Ends because STORE does not contain the store's name. Only the error text is rewritten;
        // the output is compared as it was written.
        for (size_t p; (p = resultat.erreurs.find(base)) != std::string::npos;)
            resultat.erreurs.replace(p, base.size(), "STORE");
        resultats.push_back(resultat);
    }
    return resultats;
}

TEST(PostgreSQL, MemesOctetsQueSQLite)
{
    SERVEUR_REQUIS();
    const std::string a = fichier_rapport({{"connect", 10}, {"login", 20}});
    // The third label holds a byte that is not valid UTF-8 and both kinds of quotes, which a
    // PostgreSQL text value or a query built by hand would not take as they are.
    const std::string b = fichier_rapport({{"connect", 12}, {"login", 22}, {"x\xff'\"", 3}});
    // The order matters: the first list meets a new store, the second record of night-1 meets a
    // name already there, and the second forget finds nothing left. Two campaigns share one time,
    // so their order in the lists must agree between the stores as well. A command inserted before
    // the JSON list that follows the forgets shifts the index 13 used below.
    const std::vector<std::vector<std::string>> commandes = {
        {"list"},
        {"record", "--campaign=night-1", "--time=2027-01-01T22:00:00Z", "--tag=branch=main", a, b},
        {"record", "--campaign=night-1", a},
        {"record", "--campaign=n\xc3\xa9'\xff", "--time=2027-01-01T22:00:00Z", "--tag=k\xff=v'", b},
        {"record", "--campaign=night-0", "--time=2026-12-31", a, "/nonexistent.rod"},
        {"record", "--campaign=night-0", "--time=2026-12-31", "--allow-incomplete", a, "/nonexistent.rod"},
        {"record", "--campaign=night-1", "--replace", "--time=2027-01-01T22:00:00Z", b},
        {"list"}, {"list", "--format=csv"}, {"list", "--format=json"}, {"list", "--format=markdown"},
        {"forget", "--campaign=night-0"},
        {"forget", "--campaign=night-0"},
        {"list", "--format=json"},
        {"trend"}, {"trend", "--format=csv"}, {"trend", "--format=json"}, {"trend", "--format=markdown"},
        {"trend", "--format=html"}, {"trend", "--last=1", "--filter=login"},
        {"check", "--format=json"}, {"check", "--campaign=night-1", "--format=html"}, {"check", "--window=1"},
    };
    const std::vector<ResultatProgramme> sqlite = sequence(repertoire_temporaire() + "/store.db", commandes);
    const std::vector<ResultatProgramme> postgresql = sequence(base_postgresql_neuve(), commandes);
    for (size_t c = 0; c < commandes.size(); ++c) {
        EXPECT_EQ(postgresql[c].sortie, sqlite[c].sortie) << "command " << c;
        EXPECT_EQ(postgresql[c].erreurs, sqlite[c].erreurs) << "command " << c;
        EXPECT_EQ(postgresql[c].statut, sqlite[c].statut) << "command " << c;
    }
    // The list after the forget: three campaigns.
    EXPECT_EQ(std::count(sqlite[13].sortie.begin(), sqlite[13].sortie.end(), '\n'), 4) << sqlite[13].sortie;
}

// Eight processes record at once into a database that is still empty, so they also compete to
// create the tables.
TEST(PostgreSQL, EnregistrementsSimultanes)
{
    SERVEUR_REQUIS();
    const std::string base = base_postgresql_neuve();
    const std::string run = fichier_rapport({{"connect", 10}, {"login", 20}});
    std::vector<std::thread> ecrivains;
    // Sized before the threads start: each writes its own element, which needs no lock as long as
    // the vector does not grow.
    std::vector<int> statuts(8);
    // k is captured by value, since the loop changes it while the threads run.
    for (size_t k = 0; k < statuts.size(); ++k)
        ecrivains.emplace_back([&, k] {
            statuts[k] = lance_programme(HISTORY_PROGRAM, {"--db=" + base, "record", "--campaign=c" + std::to_string(k), run},
                                         {"LANG=C"})
                             .statut;
        });
    for (std::thread& ecrivain : ecrivains)
        ecrivain.join();
    EXPECT_EQ(statuts, std::vector<int>(8, 0));
    const std::string liste = lance_historique(base, {"list", "--format=csv"}).sortie;
    // One header line and eight campaigns: a lost record would give fewer than 9.
    EXPECT_EQ(std::count(liste.begin(), liste.end(), '\n'), 9) << liste;
}

TEST(PostgreSQL, BaseDUnAutreProgramme)
{
    SERVEUR_REQUIS();
    const std::string base = base_postgresql_neuve();
    // A plain new database is accepted and becomes a store, unlike the one prepared below.
    ASSERT_EQ(lance_historique(base, {"list"}).statut, 0);
    const std::string autre = base_postgresql_neuve();
    // Another program's table of the same name, made through a store of ours
    // whose marker is then dropped.
    ASSERT_EQ(lance_historique(autre, {"list"}).statut, 0);
    const std::string nom = autre.substr(autre.find("///") + 3, autre.find('?') - autre.find("///") - 3);
    const std::string psql = "psql -q -h " + serveur_postgresql().socket + " -U zirozev -d " + nom +
                             " -c 'DROP TABLE zirozev_history' >/dev/null";
    ASSERT_EQ(std::system(psql.c_str()), 0);
    // history_keys is still there but the version table is gone, so the program must refuse rather
    // than take the database for an empty one.
    const ResultatProgramme refus = lance_historique(autre, {"list"});
    EXPECT_EQ(refus.statut, 5);
    EXPECT_EQ(refus.erreurs, "zirozev-history: " + autre + ": not a history store: it has a table history_keys but no version\n");
}

}  // namespace
