// The team of threads: jobs given out, failures carried back to the caller,
// waits that a failed or finished part ends, and the threads that
// ZIROZEV_THREADS asks for. Under the fault library
// with DEFAILLANCE_THREAD (ctest's work_team_* entries) the system refuses
// the members, and every test must hold the same.
#include "refused_allocations.h"
#include "work_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct CasTravail {
    const char* nom;
    uint32_t nb_ouvriers, parts;
    size_t morceaux;
};

TEST(Equipe, ChaqueMorceauUneFoisParTravail)
{
    // Each piece is done once per job, by a thread numbered below the
    // parts, job after job on one team.
    const CasTravail cas[] = {
        {"sans membre", 1, 1, 100},
        {"une part de plusieurs", 4, 1, 100},
        {"deux parts", 4, 2, 1000},
        {"moins de morceaux que de threads", 6, 6, 3},
        {"toute l'equipe", 6, 6, 5000},
        {"plus de parts que de membres", 4, 9, 5000},
        {"zero part", 4, 0, 0},
        {"seize", 16, 9, 20000},
    };
    for (const CasTravail& c : cas) {
        S_EQUIPE equipe(c.nb_ouvriers);
        EXPECT_EQ(equipe.taille(), c.nb_ouvriers) << c.nom;
        for (int travail = 0; travail < 20; ++travail) {
            std::vector<std::atomic<uint32_t>> faits(c.morceaux);
            std::atomic<size_t> suivant{0};
            std::atomic<uint32_t> appels{0};
            std::atomic<bool> ouvrier_inconnu{false};
            equipe.travaille(c.parts, [&](uint32_t ouvrier) {
                ++appels;
                if (ouvrier >= std::min(c.parts, c.nb_ouvriers))
                    ouvrier_inconnu = true;
                for (size_t m; (m = suivant.fetch_add(1)) < c.morceaux;)
                    ++faits[m];
            });
            EXPECT_FALSE(ouvrier_inconnu) << c.nom;
            EXPECT_EQ(appels == 0, c.parts == 0) << c.nom;
            for (size_t m = 0; m < c.morceaux; ++m)
                ASSERT_EQ(faits[m], 1u) << c.nom << " " << m;
        }
    }
}

// Who fails in a job of parts that wait for each other: the calling thread
// waits for a result that only the failing member would give, or the
// members wait for work that only the failing calling thread would give.
struct CasEchec {
    const char* nom;
    uint32_t qui;  // 0: the calling thread, else that member
    bool bad_alloc;
};

TEST(Equipe, UnEchecArreteLesAttentesEtRevient)
{
    const CasEchec cas[] = {
        {"un membre, memoire epuisee", 1, true},
        {"le dernier membre, une autre exception", 5, false},
        {"l'appelant, pendant que les membres attendent", 0, true},
    };
    S_EQUIPE equipe(6);
    for (const CasEchec& c : cas) {
        bool resultat = false, travail = false;
        const auto echoue = [&] {
            if (c.bad_alloc)
                throw std::bad_alloc();
            throw std::runtime_error("echec");
        };
        bool sans_le_membre = false;
        const auto job = [&] {
            equipe.travaille(6, [&](uint32_t ouvrier) {
                std::unique_lock<std::mutex> garde(equipe.verrou);
                if (ouvrier == 0) {
                    if (c.qui == 0)
                        echoue();
                    // A member the system refused gives no result.
                    if (equipe.ouvriers_demarres() < c.qui) {
                        sans_le_membre = true;
                        return;
                    }
                    equipe.attend(equipe.pour_appelant, garde, [&] { return resultat; });
                    ADD_FAILURE() << c.nom << ": a result came";
                } else if (ouvrier == c.qui) {
                    echoue();
                } else {
                    equipe.attend(equipe.pour_ouvriers, garde, [&] { return travail; });
                    ADD_FAILURE() << c.nom << ": work came";
                }
            });
        };
        std::exception_ptr leve;
        try {
            job();
        } catch (...) {
            leve = std::current_exception();
        }
        if (sans_le_membre) {
            EXPECT_FALSE(leve) << c.nom;
            continue;
        }
        ASSERT_TRUE(leve) << c.nom;
        try {
            std::rethrow_exception(leve);
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(c.bad_alloc) << c.nom;
        } catch (const std::runtime_error&) {
            EXPECT_FALSE(c.bad_alloc) << c.nom;
        }
        // The team stays: the next job runs whole.
        std::atomic<size_t> faits{0}, prochain{0};
        equipe.travaille(6, [&](uint32_t) {
            for (size_t m; (m = prochain.fetch_add(1)) < 1000;)
                ++faits;
        });
        EXPECT_EQ(faits, 1000u) << c.nom;
    }
}

TEST(Equipe, LaFinDeLAppelantLibereLesMembres)
{
    // Members wait for work that the calling thread never gives: its
    // part's end lets them go, with no failure; what was ready is taken by
    // those that joined the job before its end.
    S_EQUIPE equipe(5);
    for (const bool pret : {false, true}) {
        std::atomic<uint32_t> pris{0};
        equipe.travaille(5, [&](uint32_t ouvrier) {
            if (ouvrier == 0)
                return;
            std::unique_lock<std::mutex> garde(equipe.verrou);
            equipe.attend(equipe.pour_ouvriers, garde, [&] { return pret; });
            ++pris;
        });
        if (pret)
            EXPECT_LE(pris, equipe.ouvriers_demarres());
        else
            EXPECT_EQ(pris, 0u);
        EXPECT_TRUE(equipe.arret()->load());
        EXPECT_FALSE(equipe.en_echec());
    }
}

TEST(Equipe, MemoireEpuiseeAuDepartDesMembres)
{
    // Each allocation in turn fails, those that start the members among
    // them: a member that cannot start leaves its share to the others, and
    // the team ends without a joinable thread left behind.
    for (long n = 1; n <= 30; ++n) {
        std::atomic<size_t> faits{0};
        allocations_avant_echec = n;
        try {
            S_EQUIPE equipe(5);
            std::atomic<size_t> suivant{0};
            equipe.travaille(5, [&](uint32_t) {
                for (size_t m; (m = suivant.fetch_add(1)) < 200;)
                    ++faits;
            });
        } catch (const std::bad_alloc&) {
            // Only a job's own allocations may fail it.
        }
        allocations_avant_echec = 0;
        EXPECT_EQ(faits, 200u) << n;
    }
}

TEST(Equipe, MembresRefusesParLeSysteme)
{
    // Under DEFAILLANCE_THREAD the system refuses members (one of the
    // process, or all from one on): the work is still done once, by those
    // that started and the calling thread.
    const char* regle = std::getenv("DEFAILLANCE_THREAD");
    if (!regle)
        GTEST_SKIP() << "runs under the fault library (ctest -R work_team_)";
    S_EQUIPE equipe(8);
    std::vector<std::atomic<uint32_t>> faits(3000);
    std::atomic<size_t> suivant{0};
    equipe.travaille(8, [&](uint32_t) {
        for (size_t m; (m = suivant.fetch_add(1)) < faits.size();)
            ++faits[m];
    });
    // From then on: no member at all.
    if (std::string(regle).back() == '+') {
        EXPECT_EQ(equipe.ouvriers_demarres(), 0u) << regle;
    }
    for (size_t m = 0; m < faits.size(); ++m)
        ASSERT_EQ(faits[m], 1u) << m;
}

TEST(Equipe, PartsDesTranches)
{
    std::vector<uint32_t> debuts;
    for (uint32_t part = 0; part <= 3; ++part)
        debuts.push_back(debut_part(10, 3, part));
    EXPECT_EQ(debuts, (std::vector<uint32_t>{0, 3, 6, 10}));
}

struct CasOuvriers {
    const char* demande;  // null: the variable is unset
    uint32_t cpus;
    uint32_t ouvriers;
};

// A whole number of 1 or more in plain decimal digits, at most the CPUs;
// anything else gives the CPUs.
const CasOuvriers cas_ouvriers[] = {
    {nullptr, 8, 8},
    {"", 8, 8},
    {"0", 8, 8},
    {"00", 8, 8},
    {"1", 8, 1},
    {"4", 8, 4},
    {"004", 8, 4},
    {"8", 8, 8},
    {"9", 8, 8},
    {"4", 1, 1},
    {"4", 3, 3},
    {" -1", 8, 8},
    {"-1", 8, 8},
    {"+2", 8, 8},
    {" 2", 8, 8},
    {"2 ", 8, 8},
    {"2x", 8, 8},
    {"0x10", 8, 8},
    {"4294967297", 8, 8},
    {"18446744073709551617", 8, 8},
    {"99999999999999999999999999999999", 8, 8},
    {"99999999999999999999999999999999", 64, 64},
};

TEST(NombreDOuvriers, TableDesDemandes)
{
    for (const CasOuvriers& cas : cas_ouvriers)
        EXPECT_EQ(nombre_d_ouvriers(cas.demande, cas.cpus), cas.ouvriers)
            << (cas.demande ? "\"" + std::string(cas.demande) + "\"" : std::string("unset")) << " with "
            << cas.cpus << " CPUs";
}

TEST(NombreDOuvriers, CpusDisponibles)
{
    // The CPUs the thread may run on, not those of the machine: pinned to
    // the first two it may use (or one), it counts those.
    cpu_set_t permis;
    ASSERT_EQ(sched_getaffinity(0, sizeof permis, &permis), 0);
    cpu_set_t restreint;
    CPU_ZERO(&restreint);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&restreint) < 2; ++cpu)
        if (CPU_ISSET(cpu, &permis))
            CPU_SET(cpu, &restreint);
    ASSERT_EQ(sched_setaffinity(0, sizeof restreint, &restreint), 0);
    const uint32_t cpus = cpus_disponibles();
    ASSERT_EQ(sched_setaffinity(0, sizeof permis, &permis), 0);
    EXPECT_EQ(cpus, uint32_t(CPU_COUNT(&restreint)));
}

TEST(NombreDOuvriers, UnSeulSousUneLimiteDeMemoire)
{
    // A finite soft limit on the address space or the data size, however
    // large, leaves one thread; none leaves the CPUs.
    for (const int ressource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit avant;
        ASSERT_EQ(getrlimit(ressource, &avant), 0);
        if (avant.rlim_cur != RLIM_INFINITY || avant.rlim_max != RLIM_INFINITY)
            GTEST_SKIP() << "the tests run under a memory limit";
        struct rlimit bornee = avant;
        bornee.rlim_cur = rlim_t(1) << 44;
        ASSERT_EQ(setrlimit(ressource, &bornee), 0);
        const uint32_t sous_limite = ouvriers_possibles();
        ASSERT_EQ(setrlimit(ressource, &avant), 0);
        EXPECT_EQ(sous_limite, 1u) << ressource;
    }
    EXPECT_EQ(ouvriers_possibles(), cpus_disponibles());
}

struct CasPartage {
    uint32_t nb_ouvriers, fichiers_apres;
    S_PARTAGE_CHARGEMENT attendu;
};

TEST(NombreDOuvriers, PartageDuChargement)
{
    // Parse workers for the files after the first, at most n - 1 and
    // FENETRE_D_ANALYSE; the rest to the chunks of each parsing thread; a
    // page preparer per parsing thread when n > 1.
    const CasPartage cas[] = {
        {1, 5, {0, 1, 0}},  {2, 0, {0, 2, 1}},  {4, 2, {2, 1, 3}},    {15, 2, {2, 5, 3}},
        {8, 39, {7, 1, 8}}, {15, 39, {8, 1, 9}}, {15, 0, {0, 15, 1}},
    };
    for (const CasPartage& c : cas) {
        const S_PARTAGE_CHARGEMENT p = partage_du_chargement(c.nb_ouvriers, c.fichiers_apres);
        EXPECT_EQ(p.ouvriers_d_analyse, c.attendu.ouvriers_d_analyse) << c.nb_ouvriers << " " << c.fichiers_apres;
        EXPECT_EQ(p.ouvriers_par_morceaux, c.attendu.ouvriers_par_morceaux) << c.nb_ouvriers << " " << c.fichiers_apres;
        EXPECT_EQ(p.preparateurs, c.attendu.preparateurs) << c.nb_ouvriers << " " << c.fichiers_apres;
    }
}

}  // namespace
