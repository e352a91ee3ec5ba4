#include "compare/correction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The rows given in the order of their p-values (at least 0), ties in the
// order given: a least significant digit radix sort of the p-values' bits,
// which order as the numbers do, linear in the rows. Digits that every
// p-value shares take no pass.
void trie_par_p(const std::vector<S_DECISION>& decisions, std::vector<uint32_t>& lignes)
{
    constexpr int BITS = 16;
    constexpr size_t SEAUX = size_t(1) << BITS;
    const size_t n = lignes.size();
    std::vector<uint64_t> cles(n), autres_cles(n);
    std::vector<uint32_t> autres_lignes(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&cles[i], &decisions[lignes[i]].p, sizeof(double));
    std::vector<size_t> debuts(SEAUX);
    for (int decalage = 0; decalage < 64; decalage += BITS) {
        std::fill(debuts.begin(), debuts.end(), 0);
        for (const uint64_t cle : cles)
            ++debuts[cle >> decalage & (SEAUX - 1)];
        if (n && debuts[cles[0] >> decalage & (SEAUX - 1)] == n)
            continue;
        size_t place = 0;
        for (size_t& debut : debuts)
            place += std::exchange(debut, place);
        for (size_t i = 0; i < n; ++i) {
            const size_t vers = debuts[cles[i] >> decalage & (SEAUX - 1)]++;
            autres_cles[vers] = cles[i];
            autres_lignes[vers] = lignes[i];
        }
        cles.swap(autres_cles);
        lignes.swap(autres_lignes);
    }
}

}  // namespace

uint64_t corrige_p(std::vector<S_DECISION>& decisions, T_CORRECTION correction)
{
    std::vector<uint32_t> lignes;
    for (uint32_t ligne = 0; ligne < decisions.size(); ++ligne)
        if (!std::isnan(decisions[ligne].p) && std::isnan(decisions[ligne].p_ajuste))
            lignes.push_back(ligne);
    const uint64_t m = lignes.size();
    if (correction == T_CORRECTION::aucune) {
        for (const uint32_t ligne : lignes)
            decisions[ligne].p_ajuste = decisions[ligne].p;
        return m;
    }
    trie_par_p(decisions, lignes);
    double plus_petit = 1;
    for (uint64_t r = m; r >= 1; --r) {
        S_DECISION& decision = decisions[lignes[r - 1]];
        plus_petit = std::min(plus_petit, decision.p * double(m) / double(r));
        decision.p_ajuste = plus_petit;
    }
    return m;
}
