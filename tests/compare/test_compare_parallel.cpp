// Rows formatted by several threads and written in order, and parts run at
// the same time.
#include "compare/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

// The allocations of this test program, made to fail on demand: the n-th
// from when allocations_avant_echec is set to n (0: none fails).
std::atomic<long> allocations_avant_echec{0};

void* operator new(size_t taille)
{
    if (allocations_avant_echec.load() > 0 && allocations_avant_echec.fetch_sub(1) == 1)
        throw std::bad_alloc();
    if (void* place = std::malloc(taille ? taille : 1))
        return place;
    throw std::bad_alloc();
}

void operator delete(void* place) noexcept
{
    std::free(place);
}

void operator delete(void* place, size_t) noexcept
{
    std::free(place);
}

namespace {

std::string lignes_attendues(uint32_t nb_lignes)
{
    std::string texte;
    for (uint32_t ligne = 0; ligne < nb_lignes; ++ligne)
        texte += std::to_string(ligne) + "\n";
    return texte;
}

struct CasFormatage {
    uint32_t nb_lignes, lignes_par_lot, formateurs;
};

TEST(FormatageEnOrdre, LignesDansLeurOrdre)
{
    // Fewer batches than threads, batches of one row, a last batch cut
    // short, many batches per thread.
    const CasFormatage cas[] = {{0, 5, 3}, {1, 5, 4}, {7, 1, 6}, {1000, 7, 1}, {1000, 7, 9}, {20000, 3, 5}};
    for (const CasFormatage& c : cas) {
        S_TAMPON tampon = tampon_en_memoire();
        std::vector<std::atomic<uint32_t>> vues(c.nb_lignes);
        std::atomic<bool> formateur_inconnu{false};
        formate_en_ordre(tampon, c.nb_lignes, c.lignes_par_lot, c.formateurs,
                         [&](S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t formateur) {
                             if (formateur >= std::max<uint32_t>(1, c.formateurs))
                                 formateur_inconnu = true;
                             for (uint32_t ligne = premiere; ligne < derniere; ++ligne) {
                                 ++vues[ligne];
                                 ajoute_texte(sortie, std::to_string(ligne) + "\n");
                             }
                         });
        EXPECT_EQ(contenu(tampon), lignes_attendues(c.nb_lignes)) << c.nb_lignes << " " << c.formateurs;
        EXPECT_FALSE(formateur_inconnu);
        for (uint32_t ligne = 0; ligne < c.nb_lignes; ++ligne)
            ASSERT_EQ(vues[ligne], 1u) << ligne;
    }
}

TEST(FormatageEnOrdre, UnFormateurQuiEchoueArreteLesAutres)
{
    // An exhausted heap in one formatting thread, early or late: the others
    // stop, the writing thread stops waiting, and the failure comes back here.
    for (const uint32_t ligne_fatale : {0u, 3u, 4999u}) {
        S_TAMPON tampon = tampon_en_memoire();
        EXPECT_THROW(formate_en_ordre(tampon, 5000, 4, 6,
                                      [&](S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t) {
                                          for (uint32_t ligne = premiere; ligne < derniere; ++ligne) {
                                              if (ligne == ligne_fatale)
                                                  throw std::bad_alloc();
                                              ajoute_octet(sortie, 'x');
                                          }
                                      }),
                     std::bad_alloc)
            << ligne_fatale;
        EXPECT_LE(tampon.taille, ligne_fatale);
    }
}

TEST(FormatageEnOrdre, MemoireEpuiseeAuDepartDesThreads)
{
    // Each allocation in turn fails, those that start the threads among
    // them: the formatting ends whole or throws std::bad_alloc, never with
    // a joinable thread left behind (which would end the process).
    for (long n = 1; n <= 40; ++n) {
        S_TAMPON tampon = tampon_en_memoire();
        bool epuisee = false;
        allocations_avant_echec = n;
        try {
            formate_en_ordre(tampon, 200, 4, 6, [](S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t) {
                for (uint32_t ligne = premiere; ligne < derniere; ++ligne)
                    ajoute_texte(sortie, std::to_string(ligne) + "\n");
            });
        } catch (const std::bad_alloc&) {
            epuisee = true;
        }
        allocations_avant_echec = 0;
        if (!epuisee) {
            EXPECT_EQ(contenu(tampon), lignes_attendues(200)) << n;
        }
    }
}

TEST(EnParallele, ChaquePartUneFoisToutesEnMemeTemps)
{
    // Every part waits until all have started: this ends only when they run
    // at the same time.
    constexpr uint32_t PARTS = 6;
    std::atomic<uint32_t> parties{0};
    std::vector<uint32_t> fois(PARTS, 0);
    ASSERT_TRUE(en_meme_temps(PARTS, [&](uint32_t part) {
        ++fois[part];
        ++parties;
        while (parties < PARTS)
            std::this_thread::yield();
    }));
    EXPECT_EQ(fois, std::vector<uint32_t>(PARTS, 1));

    std::vector<uint32_t> debuts;
    for (uint32_t part = 0; part <= 3; ++part)
        debuts.push_back(debut_part(10, 3, part));
    EXPECT_EQ(debuts, (std::vector<uint32_t>{0, 3, 6, 10}));
}

struct CasEquipe {
    uint32_t nb_ouvriers, parts;
    size_t morceaux;
};

TEST(Equipe, ChaqueMorceauUneFoisParTravail)
{
    // One team given job after job: no thread, one part of several, every
    // thread, fewer pieces than threads; each piece is done once per job,
    // by a thread numbered below the parts.
    const CasEquipe cas[] = {{1, 1, 100}, {4, 1, 100}, {4, 2, 1000}, {6, 6, 3}, {6, 6, 5000}, {16, 9, 20000}};
    for (const CasEquipe& c : cas) {
        S_EQUIPE equipe(c.nb_ouvriers);
        EXPECT_EQ(equipe.taille(), c.nb_ouvriers);
        for (int travail = 0; travail < 20; ++travail) {
            std::vector<std::atomic<uint32_t>> faits(c.morceaux);
            std::atomic<size_t> suivant{0};
            std::atomic<bool> ouvrier_inconnu{false};
            equipe.travaille(c.parts, [&](uint32_t ouvrier) {
                if (ouvrier >= c.parts)
                    ouvrier_inconnu = true;
                for (size_t m; (m = suivant.fetch_add(1)) < c.morceaux;)
                    ++faits[m];
            });
            EXPECT_FALSE(ouvrier_inconnu) << c.nb_ouvriers << " " << c.parts;
            for (size_t m = 0; m < c.morceaux; ++m)
                ASSERT_EQ(faits[m], 1u) << c.nb_ouvriers << " " << c.parts << " " << m;
        }
    }
}

TEST(Equipe, UnEchecRevientEtLEquipeResteLa)
{
    // An exhausted heap in one piece, done by whichever thread: thrown back
    // once every thread is out of the job; the next job runs whole.
    S_EQUIPE equipe(6);
    for (const size_t fatal : {size_t(0), size_t(7), size_t(999)}) {
        std::atomic<size_t> suivant{0};
        EXPECT_THROW(equipe.travaille(6,
                                      [&](uint32_t) {
                                          for (size_t m; (m = suivant.fetch_add(1)) < 1000;)
                                              if (m == fatal)
                                                  throw std::bad_alloc();
                                      }),
                     std::bad_alloc)
            << fatal;
        std::atomic<size_t> faits{0};
        std::atomic<size_t> prochain{0};
        equipe.travaille(6, [&](uint32_t) {
            for (size_t m; (m = prochain.fetch_add(1)) < 1000;)
                ++faits;
        });
        EXPECT_EQ(faits, 1000u) << fatal;
    }
}

TEST(Equipe, MemoireEpuiseeAuDepartDesThreads)
{
    // Each allocation in turn fails, those that start the threads among
    // them: the job runs whole or throws std::bad_alloc, and the team ends
    // without a joinable thread left behind.
    for (long n = 1; n <= 30; ++n) {
        std::atomic<size_t> faits{0};
        bool epuisee = false;
        allocations_avant_echec = n;
        try {
            S_EQUIPE equipe(5);
            std::atomic<size_t> suivant{0};
            equipe.travaille(5, [&](uint32_t) {
                for (size_t m; (m = suivant.fetch_add(1)) < 200;)
                    ++faits;
            });
        } catch (const std::bad_alloc&) {
            epuisee = true;
        }
        allocations_avant_echec = 0;
        if (!epuisee) {
            EXPECT_EQ(faits, 200u) << n;
        }
    }
}

}  // namespace
