#include "compare/correction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int BITS_CHIFFRE = 11;
constexpr uint32_t SEAUX = uint32_t(1) << BITS_CHIFFRE;

double p_de(uint64_t cle)
{
    double p;
    std::memcpy(&p, &cle, sizeof p);
    return p;
}

bool comptee(const S_DECISION& d)
{
    return !std::isnan(d.p) && std::isnan(d.p_ajuste);
}

// Calls traite(morceau) for every morceau from 0 to morceaux - 1, each
// once, as a job of the team whose threads take them from a counter.
void chaque_morceau(S_EQUIPE& equipe, uint32_t morceaux, const std::function<void(uint32_t morceau)>& traite)
{
    std::atomic<uint32_t> suivant{0};
    equipe.travaille(equipe.taille(), [&](uint32_t) {
        for (uint32_t morceau; (morceau = suivant.fetch_add(1)) < morceaux;)
            traite(morceau);
    });
}

// The rows counted with the bits of their p-values, which order as the
// numbers do (p >= 0), twice: a radix sort goes from one to the other.
// Room for every row, first touched by the threads that fill it.
struct S_RANGS {
    explicit S_RANGS(size_t nombre)
    {
        for (int i = 0; i < 2; ++i) {
            cles[i].reset(new uint64_t[nombre]);
            lignes[i].reset(new uint32_t[nombre]);
        }
    }
    std::unique_ptr<uint64_t[]> cles[2];
    std::unique_ptr<uint32_t[]> lignes[2];
};

// Sorts the m ranks of rangs.cles[0] and rangs.lignes[0] by key, ties in
// their order: a least significant digit radix sort whose passes count and
// scatter consecutive morceaux of the ranks on the team; a stable sort has
// one result, however the ranks are cut. A digit that every key shares
// takes no pass. Answers which of the two places holds the sorted ranks.
int trie_par_p(S_RANGS& rangs, uint32_t m, uint32_t morceaux, S_EQUIPE& equipe)
{
    int courant = 0;
    std::vector<uint32_t> places(size_t(morceaux) * SEAUX);
    for (int decalage = 0; decalage < 64; decalage += BITS_CHIFFRE) {
        const auto seau = [decalage](uint64_t cle) { return uint32_t(cle >> decalage) & (SEAUX - 1); };
        const uint64_t* cles = rangs.cles[courant].get();
        chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
            uint32_t* comptes = &places[size_t(morceau) * SEAUX];
            std::fill(comptes, comptes + SEAUX, 0);
            for (uint32_t i = debut_part(m, morceaux, morceau), fin = debut_part(m, morceaux, morceau + 1); i < fin; ++i)
                ++comptes[seau(cles[i])];
        });
        // Each morceau's first place in each bucket: the buckets in order,
        // the morceaux in order within a bucket.
        const uint32_t premier = seau(cles[0]);
        uint32_t place = 0, du_premier = 0;
        for (uint32_t s = 0; s < SEAUX; ++s)
            for (uint32_t morceau = 0; morceau < morceaux; ++morceau) {
                uint32_t& compte = places[size_t(morceau) * SEAUX + s];
                du_premier += s == premier ? compte : 0;
                const uint32_t ici = compte;
                compte = place;
                place += ici;
            }
        if (du_premier == m)
            continue;
        chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
            uint32_t* suivantes = &places[size_t(morceau) * SEAUX];
            for (uint32_t i = debut_part(m, morceaux, morceau), fin = debut_part(m, morceaux, morceau + 1); i < fin;
                 ++i) {
                const uint32_t vers = suivantes[seau(cles[i])]++;
                rangs.cles[1 - courant][vers] = cles[i];
                rangs.lignes[1 - courant][vers] = rangs.lignes[courant][i];
            }
        });
        courant = 1 - courant;
    }
    return courant;
}

}  // namespace

uint64_t corrige_p(S_SUITE_PAR_BLOCS<S_DECISION>& decisions, T_CORRECTION correction, S_EQUIPE& equipe)
{
    // Consecutive morceaux of the rows, then of the ranks, a few per thread.
    const uint32_t nb_lignes = uint32_t(decisions.size());
    const uint32_t morceaux = std::max<uint32_t>(1, std::min<uint32_t>(nb_lignes, 4 * equipe.taille()));
    std::vector<uint32_t> debuts(morceaux + 1, 0);
    chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
        uint32_t compte = 0;
        for (uint32_t l = debut_part(nb_lignes, morceaux, morceau), fin = debut_part(nb_lignes, morceaux, morceau + 1);
             l < fin; ++l)
            compte += comptee(decisions[l]);
        debuts[morceau + 1] = compte;
    });
    for (uint32_t morceau = 0; morceau < morceaux; ++morceau)
        debuts[morceau + 1] += debuts[morceau];
    const uint32_t m = debuts[morceaux];
    if (!m)
        return 0;
    // The rows counted in their order, each morceau's from its first rank.
    S_RANGS rangs(m);
    chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
        uint32_t rang = debuts[morceau];
        for (uint32_t l = debut_part(nb_lignes, morceaux, morceau), fin = debut_part(nb_lignes, morceaux, morceau + 1);
             l < fin; ++l)
            if (comptee(decisions[l])) {
                std::memcpy(&rangs.cles[0][rang], &decisions[l].p, sizeof(double));
                rangs.lignes[0][rang++] = l;
            }
    });
    if (correction == T_CORRECTION::aucune) {
        chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
            for (uint32_t i = debut_part(m, morceaux, morceau), fin = debut_part(m, morceaux, morceau + 1); i < fin; ++i)
                decisions[rangs.lignes[0][i]].p_ajuste = p_de(rangs.cles[0][i]);
        });
        return m;
    }
    const int courant = trie_par_p(rangs, m, morceaux, equipe);
    const uint64_t* cles = rangs.cles[courant].get();
    const uint32_t* lignes = rangs.lignes[courant].get();
    // The smallest m p_(k) / k over the ranks k >= r, at most 1: each
    // morceau's smallest over its ranks, then with those of the morceaux
    // above it.
    const auto rapport = [&](uint32_t i) { return p_de(cles[i]) * double(m) / double(i + 1); };
    std::vector<double> minima(morceaux + 1, 1);
    chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
        double plus_petit = 1;
        for (uint32_t i = debut_part(m, morceaux, morceau), fin = debut_part(m, morceaux, morceau + 1); i < fin; ++i)
            plus_petit = std::min(plus_petit, rapport(i));
        minima[morceau] = plus_petit;
    });
    for (uint32_t morceau = morceaux; morceau-- > 0;)
        minima[morceau] = std::min(minima[morceau], minima[morceau + 1]);
    chaque_morceau(equipe, morceaux, [&](uint32_t morceau) {
        double plus_petit = minima[morceau + 1];
        for (uint32_t i = debut_part(m, morceaux, morceau + 1), debut = debut_part(m, morceaux, morceau); i-- > debut;) {
            plus_petit = std::min(plus_petit, rapport(i));
            decisions[lignes[i]].p_ajuste = plus_petit;
        }
    });
    return m;
}
