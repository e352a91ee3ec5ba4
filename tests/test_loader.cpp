// The loading's settings: the threads that ZIROZEV_THREADS asks for.
#include "loader.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <string>

namespace {

struct CasOuvriers {
    const char* demande;  // null: the variable is unset
    T_ENTIER_POSITIF cpus;
    T_ENTIER_POSITIF ouvriers;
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
    const T_ENTIER_POSITIF cpus = cpus_disponibles();
    ASSERT_EQ(sched_setaffinity(0, sizeof permis, &permis), 0);
    EXPECT_EQ(cpus, T_ENTIER_POSITIF(CPU_COUNT(&restreint)));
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
        const T_ENTIER_POSITIF sous_limite = ouvriers_possibles();
        ASSERT_EQ(setrlimit(ressource, &avant), 0);
        EXPECT_EQ(sous_limite, 1u) << ressource;
    }
    EXPECT_EQ(ouvriers_possibles(), cpus_disponibles());
}

}  // namespace
