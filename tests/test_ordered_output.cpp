// Ordered output: parts cut and written in order by the calling thread,
// formatted by the team, whatever the threads that start and whichever
// step fails.
#include "ordered_output.h"
#include "refused_allocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace {

// Parts of `pas` numbers each, from 0 to nombre - 1, one number a line;
// echec(k) throws at the step of part k it names.
struct S_ESSAI {
    uint32_t nombre, pas;
    std::vector<std::string> places;
    std::vector<uint32_t> premiers;
    uint32_t prochain = 0;
    std::string sortie;
    std::vector<std::atomic<uint32_t>> vus;

    S_ESSAI(uint32_t n, uint32_t p, size_t fenetre) : nombre(n), pas(p), places(fenetre), premiers(fenetre), vus(n) {}

    S_ETAPES_EN_ORDRE etapes(uint32_t fatal = UINT32_MAX, int etape_fatale = -1)
    {
        return {[this, fatal, etape_fatale](size_t place) {
                    if (prochain >= nombre)
                        return false;
                    if (etape_fatale == 0 && prochain / pas == fatal)
                        throw std::bad_alloc();
                    premiers[place] = prochain;
                    prochain += pas;
                    return true;
                },
                [this, fatal, etape_fatale](size_t place, uint32_t) {
                    std::string& texte = places[place];
                    texte.clear();
                    if (etape_fatale == 1 && premiers[place] / pas == fatal)
                        throw std::bad_alloc();
                    for (uint32_t i = premiers[place]; i < std::min(nombre, premiers[place] + pas); ++i) {
                        ++vus[i];
                        texte += std::to_string(i) + "\n";
                    }
                },
                [this, fatal, etape_fatale](size_t place) {
                    if (etape_fatale == 2 && premiers[place] / pas == fatal)
                        throw std::bad_alloc();
                    sortie += places[place];
                }};
    }
};

std::string attendue(uint32_t nombre)
{
    std::string texte;
    for (uint32_t i = 0; i < nombre; ++i)
        texte += std::to_string(i) + "\n";
    return texte;
}

struct CasOrdre {
    uint32_t nombre, pas;
    uint32_t nb_ouvriers;
    size_t fenetre;
};

TEST(EcritureEnOrdre, PartiesDansLeurOrdre)
{
    // No part, fewer parts than threads, parts of one line, a last part
    // cut short, a window of one, many parts per thread.
    const CasOrdre cas[] = {{0, 5, 3, 12},  {1, 5, 4, 16},   {7, 1, 6, 24},    {1000, 7, 1, 4},
                            {1000, 7, 9, 1}, {1000, 7, 9, 36}, {20000, 3, 5, 20}, {20000, 3, 16, 64}};
    for (const CasOrdre& c : cas) {
        S_ESSAI essai(c.nombre, c.pas, c.fenetre);
        S_EQUIPE equipe(c.nb_ouvriers);
        ecrit_en_ordre(equipe, c.fenetre, essai.etapes());
        EXPECT_EQ(essai.sortie, attendue(c.nombre)) << c.nombre << " " << c.nb_ouvriers << " " << c.fenetre;
        for (uint32_t i = 0; i < c.nombre; ++i)
            ASSERT_EQ(essai.vus[i], 1u) << i;
    }
}

TEST(EcritureEnOrdre, UneEtapeQuiEchoueArreteTout)
{
    // An exhausted heap in a cut, a format (in whichever thread) or a
    // write, early or late: the failure comes back here once the team is
    // out, and nothing after the failing part is written.
    for (const int etape : {0, 1, 2})
        for (const uint32_t fatale : {0u, 3u, 1249u}) {
            S_ESSAI essai(5000, 4, 24);
            S_EQUIPE equipe(6);
            EXPECT_THROW(ecrit_en_ordre(equipe, 24, essai.etapes(fatale, etape)), std::bad_alloc)
                << etape << " " << fatale;
            EXPECT_LE(essai.sortie.size(), attendue(fatale * 4).size()) << etape << " " << fatale;
            EXPECT_EQ(essai.sortie, attendue(5000).substr(0, essai.sortie.size())) << etape << " " << fatale;
        }
}

TEST(EcritureEnOrdre, MemoireEpuiseeAuDepartDesMembres)
{
    // Each allocation in turn fails, those that start the members among
    // them: the output is whole, or the failure of a step comes back.
    for (long n = 1; n <= 40; ++n) {
        S_ESSAI essai(200, 4, 24);
        bool epuisee = false;
        allocations_avant_echec = n;
        try {
            S_EQUIPE equipe(6);
            ecrit_en_ordre(equipe, 24, essai.etapes());
        } catch (const std::bad_alloc&) {
            epuisee = true;
        }
        allocations_avant_echec = 0;
        if (!epuisee) {
            EXPECT_EQ(essai.sortie, attendue(200)) << n;
        }
    }
}

}  // namespace
