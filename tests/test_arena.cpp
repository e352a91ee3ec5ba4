// Arenas: what is carved stays intact however the arena grows, is adopted
// and is released, from the small heap blocks to the huge-page blocks of a
// large arena.
#include "arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Carved room, filled with a pattern of its own.
struct Morceau {
    unsigned char* place;
    size_t taille;
    unsigned char motif;
};

// A record that gets a block of its own.
constexpr size_t TAILLE_A_PART = 100 * 1024;

// Records of sizes from 8 bytes to past a block of their own, and texts,
// until about total bytes are carved.
std::vector<Morceau> remplit(S_ARENE_ROD* arene, size_t total, unsigned char graine)
{
    static const size_t tailles[] = {8, 40, 24, 56, 1000, 4000, 32, 7};
    std::vector<Morceau> morceaux;
    for (size_t carves = 0, i = 0; carves < total; ++i) {
        const size_t taille = i % 1000 == 999 ? TAILLE_A_PART : tailles[i % (sizeof tailles / sizeof tailles[0])];
        const auto motif = static_cast<unsigned char>(graine + i);
        unsigned char* place;
        if (i % 5 == 4) {
            const std::string texte(taille, char(motif));
            place = reinterpret_cast<unsigned char*>(copie_texte_arene(arene, texte.data(), texte.size()));
            EXPECT_EQ(place[taille], '\0');
        } else {
            place = static_cast<unsigned char*>(alloue_arene(arene, taille));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(place) % alignof(void*), 0u);
            std::memset(place, motif, taille);
        }
        morceaux.push_back({place, taille, motif});
        carves += taille;
    }
    return morceaux;
}

void verifie(const std::vector<Morceau>& morceaux)
{
    for (const Morceau& m : morceaux)
        for (size_t i = 0; i < m.taille; ++i)
            ASSERT_EQ(m.place[i], m.motif) << "byte " << i << " of " << m.taille;
}

TEST(Arenes, ContenuIntactDesPetitsBlocsAuxPagesEnormes)
{
    // 1 MiB stays in heap blocks; 64 MiB passes to huge-page blocks, far
    // fewer of them than of 256 KiB.
    for (const size_t total : {size_t(1) << 20, size_t(64) << 20}) {
        S_ARENE_ROD arene;
        const std::vector<Morceau> morceaux = remplit(&arene, total, 1);
        verifie(morceaux);
        const size_t a_part = size_t(std::count_if(morceaux.begin(), morceaux.end(),
                                                   [](const Morceau& m) { return m.taille == TAILLE_A_PART; }));
        if (total > (size_t(32) << 20)) {
            EXPECT_LT(arene.nb_blocs - a_part, total / (1 << 20));
        }
        libere_arene(&arene);
        EXPECT_EQ(arene.blocs, nullptr);
        EXPECT_EQ(arene.nb_blocs, 0u);
    }
}

TEST(Arenes, AdoptionGardeLesDeuxContenus)
{
    S_ARENE_ROD preneur{};
    S_ARENE_ROD donneur{};
    std::vector<Morceau> avant = remplit(&preneur, size_t(8) << 20, 3);
    const std::vector<Morceau> donnes = remplit(&donneur, size_t(8) << 20, 101);
    const size_t blocs = preneur.nb_blocs + donneur.nb_blocs;
    adopte_arene(&preneur, &donneur);
    EXPECT_EQ(donneur.blocs, nullptr);
    EXPECT_EQ(donneur.nb_blocs, 0u);
    EXPECT_EQ(preneur.nb_blocs, blocs);
    // The taker goes on carving where it was, past the donor's blocks too.
    const std::vector<Morceau> apres = remplit(&preneur, size_t(8) << 20, 201);
    verifie(avant);
    verifie(donnes);
    verifie(apres);
    libere_arene(&preneur);
}

TEST(Arenes, LaReserveResertLesBlocsRendus)
{
    S_RESERVE_BLOCS reserve;
    S_ARENE_ROD premiere;
    premiere.reserve = &reserve;
    // Past sixteen usual blocks: huge-page blocks and blocks of their own
    // too, which the reserve does not keep.
    const std::vector<Morceau> morceaux = remplit(&premiere, size_t(8) << 20, 7);
    verifie(morceaux);
    std::vector<unsigned char*> usuels;
    for (const Morceau& m : morceaux)
        usuels.push_back(m.place);
    rend_blocs(&reserve, &premiere);
    EXPECT_EQ(premiere.blocs, nullptr);
    EXPECT_EQ(premiere.reserve, &reserve);
    // A later arena carves its first records from the blocks given back:
    // the first one lands within 256 KiB of a record carved before.
    S_ARENE_ROD seconde;
    seconde.reserve = &reserve;
    auto* place = static_cast<unsigned char*>(alloue_arene(&seconde, 64));
    EXPECT_TRUE(std::any_of(usuels.begin(), usuels.end(), [place](unsigned char* avant) {
        return place <= avant && avant < place + 256 * 1024;
    }));
    const std::vector<Morceau> apres = remplit(&seconde, size_t(8) << 20, 77);
    verifie(apres);
    libere_arene(&seconde);
    // What the reserve still holds goes with it.
}

// Whether the reserve holds `voulues` prepared pages within ten seconds.
bool attend_pages_pretes(S_RESERVE_BLOCS* reserve, uint32_t voulues)
{
    for (int essai = 0; essai < 10000; ++essai) {
        {
            const std::lock_guard<std::mutex> garde(reserve->verrou);
            if (reserve->nb_pages_pretes == voulues)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Arenes, PagesPrepareesAvantQuUneArenePlusGrandeLesDemande)
{
    S_RESERVE_BLOCS reserve;
    reserve.avance = 2;
    std::thread preparateur(prepare_pages, &reserve);
    // Nothing is prepared while no arena grows by huge pages.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        const std::lock_guard<std::mutex> garde(reserve.verrou);
        EXPECT_EQ(reserve.nb_pages_pretes, 0u);
    }
    S_ARENE_ROD arene;
    arene.reserve = &reserve;
    std::vector<Morceau> morceaux = remplit(&arene, size_t(6) << 20, 11);
    ASSERT_TRUE(attend_pages_pretes(&reserve, 2));
    std::vector<unsigned char*> pretes;
    {
        const std::lock_guard<std::mutex> garde(reserve.verrou);
        for (S_BLOC_ARENE* bloc = reserve.pages_pretes; bloc; bloc = *reinterpret_cast<S_BLOC_ARENE**>(bloc))
            pretes.push_back(reinterpret_cast<unsigned char*>(bloc));
    }
    ASSERT_EQ(pretes.size(), 2u);
    // Past its current block's room, the arena's next block is the first
    // page ready, and what it carves there stays intact.
    const std::vector<Morceau> suite = remplit(&arene, size_t(3) << 20, 61);
    EXPECT_TRUE(std::any_of(suite.begin(), suite.end(), [&](const Morceau& m) {
        return m.place >= pretes[0] && m.place < pretes[0] + (size_t(2) << 20);
    }));
    finit_preparation(&reserve);
    preparateur.join();
    verifie(morceaux);
    verifie(suite);
    libere_arene(&arene);
}

// The AnonHugePages, in KiB, of the mapping of /proc/self/smaps that holds
// the address; -1 when none holds it.
long pages_enormes_de(const void* adresse)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto cible = reinterpret_cast<unsigned long>(adresse);
    bool dedans = false;
    for (std::string ligne; std::getline(smaps, ligne);) {
        unsigned long debut, fin;
        long kib;
        if (std::sscanf(ligne.c_str(), "%lx-%lx ", &debut, &fin) == 2)
            dedans = debut <= cible && cible < fin;
        else if (dedans && std::sscanf(ligne.c_str(), "AnonHugePages: %ld kB", &kib) == 1)
            return kib;
    }
    return -1;
}

TEST(Arenes, PagesEnormesLentesPuisPetitesPages)
{
    // Once huge pages came slow twice in a row, the blocks of a huge page's
    // size are small pages, faulted in whole, carved as before; prepared
    // ones too.
    S_RESERVE_BLOCS reserve;
    reserve.avance = 1;
    reserve.pages_enormes_lentes = 2;
    std::thread preparateur(prepare_pages, &reserve);
    S_ARENE_ROD arene;
    arene.reserve = &reserve;
    const std::vector<Morceau> morceaux = remplit(&arene, size_t(16) << 20, 5);
    finit_preparation(&reserve);
    preparateur.join();
    verifie(morceaux);
    size_t grands_blocs = 0;
    for (S_BLOC_ARENE* bloc = arene.blocs; bloc; bloc = *reinterpret_cast<S_BLOC_ARENE**>(bloc)) {
        if (reinterpret_cast<uintptr_t>(bloc) % (size_t(2) << 20) != 0)
            continue;
        ++grands_blocs;
        EXPECT_EQ(pages_enormes_de(bloc), 0);
    }
    EXPECT_GE(grands_blocs, 3u);
    EXPECT_EQ(reserve.pages_enormes_lentes.load(), 2u);
    libere_arene(&arene);
}

}  // namespace
