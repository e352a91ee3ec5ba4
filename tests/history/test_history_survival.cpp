// What a store survives: writers at once, a writer killed at any moment,
// a full disk.
#include "history_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The names of the campaigns of a store, as list writes them.
std::vector<std::string> noms(const std::string& base)
{
    const std::string json = lance_historique(base, {"list", "--format=json"}).sortie;
    std::vector<std::string> trouves;
    for (size_t p = json.find("\"name\":\""); p != std::string::npos; p = json.find("\"name\":\"", p + 1))
        trouves.push_back(json.substr(p + 8, json.find('"', p + 8) - p - 8));
    std::sort(trouves.begin(), trouves.end());
    return trouves;
}

// A campaign of runs large enough for record to take a while.
std::vector<std::string> grands_runs(int nb_runs, int nb_envois)
{
    std::vector<std::string> runs;
    for (int run = 0; run < nb_runs; ++run) {
        std::vector<std::pair<std::string, int64_t>> envois;
        for (int e = 0; e < nb_envois; ++e)
            envois.push_back({"e" + std::to_string(e), 10 + (e * 7 + run) % 90});
        runs.push_back(fichier_rapport(envois));
    }
    return runs;
}

TEST(Survie, EnregistrementsSimultanes)
{
    for (const int nb : {2, 8}) {
        const std::string base = repertoire_temporaire() + "/store.db";
        const std::vector<std::string> runs = grands_runs(2, 2000);
        std::vector<std::thread> ecrivains;
        std::vector<ResultatProgramme> resultats{size_t(nb)};
        for (int k = 0; k < nb; ++k)
            ecrivains.emplace_back([&, k] {
                resultats[size_t(k)] = lance_programme(
                    HISTORY_PROGRAM, {"--db=" + base, "record", "--campaign=c" + std::to_string(k), runs[0], runs[1]},
                    {"LANG=C"});
            });
        for (std::thread& ecrivain : ecrivains)
            ecrivain.join();
        std::vector<std::string> attendus;
        for (int k = 0; k < nb; ++k) {
            EXPECT_EQ(resultats[size_t(k)].statut, 0) << nb << " writers, " << k << ": " << resultats[size_t(k)].erreurs;
            attendus.push_back("c" + std::to_string(k));
        }
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(noms(base), attendus) << nb << " writers";
        EXPECT_EQ(integrite(base), "ok");
    }
}

// record killed by SIGKILL after each delay, from its start to past its
// end: the store holds the earlier campaign and, whole or not at all, the
// one being recorded.
TEST(Survie, EnregistrementTue)
{
    const std::vector<std::string> runs = grands_runs(6, 20000);
    const std::string base = repertoire_temporaire() + "/store.db";
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=before", runs[0]}).statut, 0);
    const std::string attendu = lance_historique(base, {"list", "--format=json"}).sortie;
    std::vector<std::string> arguments = {HISTORY_PROGRAM, "--db=" + base, "record", "--campaign=killed"};
    arguments.insert(arguments.end(), runs.begin(), runs.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The delays span a whole record, measured first, and a fifth beyond;
    // the last run is not killed.
    const auto debut = std::chrono::steady_clock::now();
    const std::vector<std::string> sans_programme(arguments.begin() + 1, arguments.end());
    ASSERT_EQ(lance_programme(HISTORY_PROGRAM, sans_programme, {}).statut, 0);
    const auto duree = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - debut);
    ASSERT_EQ(lance_historique(base, {"forget", "--campaign=killed"}).statut, 0);
    int tues = 0, entiers = 0;
    constexpr int NB_DELAIS = 60;
    for (int k = 0; k <= NB_DELAIS; ++k) {
        const auto delai_us = duree.count() * k / (NB_DELAIS - 10);
        pid_t enfant;
        ASSERT_EQ(posix_spawn(&enfant, HISTORY_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
        if (k < NB_DELAIS) {
            usleep(useconds_t(delai_us));
            kill(enfant, SIGKILL);
        }
        int etat;
        waitpid(enfant, &etat, 0);
        tues += WIFSIGNALED(etat);
        ASSERT_EQ(integrite(base), "ok") << delai_us;
        const std::vector<std::string> presentes = noms(base);
        if (presentes.size() == 2) {
            ++entiers;
            // Whole: its six runs and every row, as list counts them.
            const std::string liste = lance_historique(base, {"list", "--format=json"}).sortie;
            EXPECT_NE(liste.find("{\"name\":\"killed\",\"time\":"), std::string::npos);
            EXPECT_NE(liste.find("\"runs\":6,\"rows\":20001"), std::string::npos) << liste;
            ASSERT_EQ(lance_historique(base, {"forget", "--campaign=killed"}).statut, 0);
        }
        ASSERT_EQ(lance_historique(base, {"list", "--format=json"}).sortie, attendu) << delai_us;
    }
    // Some runs were killed, and some ran to their end.
    EXPECT_GT(tues, 0);
    EXPECT_GT(entiers, 0);
}

// A disk that fills up during record: status 7, and the store as it was.
TEST(Survie, DisquePlein)
{
    if (getuid() != 0)
        GTEST_SKIP() << "a small tmpfs needs root to be mounted";
    const std::string disque = repertoire_temporaire();
    if (mount("tmpfs", disque.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    struct S_DEMONTAGE {
        std::string chemin;
        ~S_DEMONTAGE() { umount2(chemin.c_str(), MNT_DETACH); }
    } demontage{disque};
    const std::string base = disque + "/store.db";
    const std::vector<std::string> petits = grands_runs(1, 10);
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=small", petits[0]}).statut, 0);
    const std::string attendu = lance_historique(base, {"list", "--format=json"}).sortie;
    const std::vector<std::string> grands = grands_runs(8, 30000);
    std::vector<std::string> arguments = {"record", "--campaign=large"};
    arguments.insert(arguments.end(), grands.begin(), grands.end());
    const ResultatProgramme plein = lance_historique(base, arguments);
    EXPECT_EQ(plein.statut, 7);
    EXPECT_NE(plein.erreurs.find("zirozev-history: " + base + ": the store failed: database or disk is full"),
              std::string::npos)
        << plein.erreurs;
    EXPECT_EQ(integrite(base), "ok");
    EXPECT_EQ(lance_historique(base, {"list", "--format=json"}).sortie, attendu);
    // A new store on a full disk is not left half-made either.
    std::ofstream(disque + "/filler", std::ios::binary) << std::string(2 << 20, 'x');
    const ResultatProgramme neuf = lance_historique(disque + "/new.db", {"record", "--campaign=small", petits[0]});
    EXPECT_EQ(neuf.statut, 7) << neuf.erreurs;
    EXPECT_FALSE(std::filesystem::exists(disque + "/new.db"));
}

#ifdef ZIROZEV_SANITIZE
// The library must come before the sanitizer runtime; a fatal end leaves its
// memory to the end of the process.
const std::vector<std::string> DEFAILLANCES_ENV = {"LANG=C", "LD_PRELOAD=" DEFAILLANCES,
                                                   "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
#else
const std::vector<std::string> DEFAILLANCES_ENV = {"LANG=C", "LD_PRELOAD=" DEFAILLANCES};
#endif

// Allocations that fail from the n-th on, for n across a record's run, and
// a report file that reads as a disk with a bad block: each ends with its
// status, the store as it was or, when record ends well, with the campaign
// whole.
TEST(Survie, AllocationsEtLecturesEnEchec)
{
    const std::vector<std::string> runs = grands_runs(3, 300);
    const std::string base = repertoire_temporaire() + "/store.db";
    ASSERT_EQ(lance_historique(base, {"record", "--campaign=before", runs[0]}).statut, 0);
    const std::string avant = lance_historique(base, {"list", "--format=json"}).sortie;
    const std::vector<std::string> arguments = {"--db=" + base, "record", "--campaign=failing", runs[0], runs[1],
                                                runs[2]};
    const std::string comptes = fichier_temporaire("");
    std::vector<std::string> compte = DEFAILLANCES_ENV;
    compte.push_back("DEFAILLANCE_COMPTES=" + comptes);
    ASSERT_EQ(lance_programme(HISTORY_PROGRAM, arguments, compte).statut, 0);
    ASSERT_EQ(lance_historique(base, {"forget", "--campaign=failing"}).statut, 0);
    long allocations = 0;
    std::ifstream(comptes) >> allocations;
    ASSERT_GT(allocations, 100);
#if defined(ZIROZEV_SANITIZE) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtimes need the heap in every thread they start.
    const std::vector<const char*> modes = {"ZIROZEV_THREADS=1"};
#else
    const std::vector<const char*> modes = {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=4"};
#endif
    for (long n = 1; n < allocations; n += allocations / 40 + 1) {
        for (const char* fils : modes) {
            std::vector<std::string> environnement = DEFAILLANCES_ENV;
            environnement.push_back("DEFAILLANCE_ALLOCATION=" + std::to_string(n) + "+");
            environnement.push_back(fils);
            const ResultatProgramme resultat = lance_programme(HISTORY_PROGRAM, arguments, environnement);
            // 7, or 4 when the scanner itself runs out (its own message).
            ASSERT_TRUE(resultat.statut == 7 || resultat.statut == 4 || resultat.statut == 0)
                << n << " " << fils << ": " << resultat.statut << " " << resultat.erreurs;
            ASSERT_EQ(integrite(base), "ok") << n;
            if (resultat.statut == 0) {
                ASSERT_EQ(lance_historique(base, {"forget", "--campaign=failing"}).statut, 0);
            }
            ASSERT_EQ(lance_historique(base, {"list", "--format=json"}).sortie, avant) << n << " " << fils;
        }
    }
    std::vector<std::string> environnement = DEFAILLANCES_ENV;
    environnement.push_back("DEFAILLANCE_EIO=" + runs[1] + ":2000");
    const ResultatProgramme eio = lance_programme(HISTORY_PROGRAM, arguments, environnement);
    EXPECT_EQ(eio.statut, 4) << eio.erreurs;
    EXPECT_EQ(lance_historique(base, {"list", "--format=json"}).sortie, avant);
}

}  // namespace
