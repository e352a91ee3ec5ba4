#include "compare/sequence.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A range of both lists still to align: a[a0, a1) against b[b0, b1).
struct S_PLAGE {
    uint32_t a0, a1, b0, b1;
};

// APPARIE has to be 0: exacte clears its table and writes nothing for a match.
enum : uint8_t { APPARIE = 0, SAUTE_A = 1, SAUTE_B = 2 };

struct S_ALIGNEUR {
    const uint64_t* a;
    const uint64_t* b;
    std::vector<uint32_t>& correspondances;
    std::vector<T_APPARIEMENT>& appariements;
    std::vector<S_PAIRE>& autres_paires;
    S_ESPACE_ALIGNEMENT& espace;

    void apparie(uint32_t i, uint32_t j)
    {
        correspondances[j] = i;
        appariements[j] = T_APPARIEMENT::en_ordre;
    }

    void pousse(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1)
    {
        // A range with an empty side has nothing to match and is dropped. en_ordre pops the four
        // numbers in reverse, b1 first.
        if (a0 < a1 && b0 < b1)
            espace.a_faire.insert(espace.a_faire.end(), {a0, a1, b0, b1});
    }

    // The longest common subsequence of the range by its table of suffixes,
    // walked from the start: a match as soon as one is on a longest path.
    void exacte(S_PLAGE p)
    {
        const uint32_t n = p.a1 - p.a0, m = p.b1 - p.b0;
        const uint64_t cellules = uint64_t(n) * m;
        // Four cells share a byte, rounded up: 6 cells take 2 bytes, and cell 5 sits in byte 1,
        // bits 2 and 3. The clearing is needed because note only ORs bits in.
        espace.directions.assign(size_t((cellules + 3) / 4), 0);
        espace.longueurs.assign(m + 1, 0);
        espace.longueurs_suivantes.assign(m + 1, 0);
        uint8_t* directions = espace.directions.data();
        const auto note = [directions](uint64_t cellule, uint8_t direction) {
            directions[cellule >> 2] |= uint8_t(direction << ((cellule & 3) * 2));
        };
        // ligne[j] becomes the longest length for a from i on and b from j on. Each cell reads
        // column j + 1 and the row of i + 1, so both loops run downward and two rows that swap
        // roles are enough. Column m stands for the empty rest of b.
        for (uint32_t i = n; i-- > 0;) {
            std::swap(espace.longueurs, espace.longueurs_suivantes);
            uint32_t* ligne = espace.longueurs.data();
            const uint32_t* suivante = espace.longueurs_suivantes.data();
            ligne[m] = 0;
            const uint64_t jeton = a[p.a0 + i];
            for (uint32_t j = m; j-- > 0;) {
                const uint64_t cellule = uint64_t(i) * m + j;
                if (jeton == b[p.b0 + j]) {
                    ligne[j] = suivante[j + 1] + 1;
                } else if (suivante[j] >= ligne[j + 1]) {
                    // A tie skips in a: for a = X Y and b = Y X the walk skips X and matches Y,
                    // and X is left to deplaces.
                    ligne[j] = suivante[j];
                    note(cellule, SAUTE_A);
                } else {
                    ligne[j] = ligne[j + 1];
                    note(cellule, SAUTE_B);
                }
            }
        }
        for (uint32_t i = 0, j = 0; i < n && j < m;) {
            const uint64_t cellule = uint64_t(i) * m + j;
            const uint8_t direction = (directions[cellule >> 2] >> ((cellule & 3) * 2)) & 3;
            if (direction == APPARIE)
                apparie(p.a0 + i++, p.b0 + j++);
            else if (direction == SAUTE_A)
                ++i;
            else
                ++j;
        }
    }

    // The tokens that each side of the range holds once, matched in the
    // longest order that both sides share; the ranges between them are
    // aligned next. Without such a token the range keeps no match in order.
    void par_ancres(S_PLAGE p)
    {
        struct S_COMPTE {
            uint32_t fois_a = 0, fois_b = 0, i = 0;
        };
        std::unordered_map<uint64_t, S_COMPTE> comptes;
        comptes.reserve(size_t(p.a1 - p.a0) + (p.b1 - p.b0));
        for (uint32_t i = p.a0; i < p.a1; ++i) {
            S_COMPTE& c = comptes[a[i]];
            ++c.fois_a;
            // Read only when fois_a is 1, where the last index is the sole one.
            c.i = i;
        }
        for (uint32_t j = p.b0; j < p.b1; ++j) {
            const auto trouve = comptes.find(b[j]);
            if (trouve != comptes.end())
                ++trouve->second.fois_b;
        }
        // Pairs in b's order; their longest increasing run in a's order by
        // patience sorting: piles[k] ends the best run of length k + 1.
        std::vector<uint32_t>& ancres_a = espace.ancres_a;
        std::vector<uint32_t>& ancres_b = espace.ancres_b;
        ancres_a.clear();
        ancres_b.clear();
        for (uint32_t j = p.b0; j < p.b1; ++j) {
            const auto trouve = comptes.find(b[j]);
            if (trouve != comptes.end() && trouve->second.fois_a == 1 && trouve->second.fois_b == 1) {
                ancres_a.push_back(trouve->second.i);
                ancres_b.push_back(j);
            }
        }
        std::vector<uint32_t>& piles = espace.piles;
        std::vector<uint32_t>& precedents = espace.precedents;
        piles.clear();
        precedents.assign(ancres_a.size(), AUCUN);
        for (uint32_t k = 0; k < ancres_a.size(); ++k) {
            // The ancres_a values on the piles rise from pile to pile, which the binary search
            // relies on. With ancres_a 5, 2, 7, the 2 replaces the 5, then 7 opens a second pile
            // and points back to 2, so 2 and 7 are matched.
            const auto place = std::lower_bound(piles.begin(), piles.end(), ancres_a[k],
                                                [&](uint32_t pile, uint32_t i) { return ancres_a[pile] < i; });
            if (place != piles.begin())
                precedents[k] = *(place - 1);
            if (place == piles.end())
                piles.push_back(k);
            else
                *place = k;
        }
        if (piles.empty())
            return;
        uint32_t fin_a = p.a1, fin_b = p.b1;
        // Walks the run from its last pair to its first. fin_a and fin_b hold the start of the
        // pair after, so each push is the gap between two pairs; the push after the loop is the
        // gap before the first.
        for (uint32_t k = piles.back(); k != AUCUN; k = precedents[k]) {
            apparie(ancres_a[k], ancres_b[k]);
            pousse(ancres_a[k] + 1, fin_a, ancres_b[k] + 1, fin_b);
            fin_a = ancres_a[k];
            fin_b = ancres_b[k];
        }
        pousse(p.a0, fin_a, p.b0, fin_b);
    }

    // The pairs of tokens repeated in the window that some longest common
    // subsequence of it holds but the one chosen: F(i, j) + 1 + B(i + 1,
    // j + 1) equals its length, F and B the lengths of the common subsequences of the prefixes
    // and of the suffixes. Equal elements at either end whose token is not
    // repeated are matched in every longest one and bound no choice: the
    // window starts and ends past them.
    void analyse_ambiguites(S_PLAGE p)
    {
        // Each token with its side below it (tokens are under 2^63).
        std::vector<uint64_t>& jetons = espace.jetons;
        jetons.clear();
        jetons.reserve(size_t(p.a1 - p.a0) + (p.b1 - p.b0));
        for (uint32_t i = p.a0; i < p.a1; ++i)
            jetons.push_back(a[i] << 1);
        for (uint32_t j = p.b0; j < p.b1; ++j)
            jetons.push_back(b[j] << 1 | 1);
        std::sort(jetons.begin(), jetons.end());
        std::vector<uint64_t>& repetes = espace.repetes;
        repetes.clear();
        for (size_t debut = 0, fin; debut < jetons.size(); debut = fin) {
            uint32_t de_a = 0, de_b = 0;
            for (fin = debut; fin < jetons.size() && jetons[fin] >> 1 == jetons[debut] >> 1; ++fin)
                ++(jetons[fin] & 1 ? de_b : de_a);
            if (de_a && de_b && de_a + de_b > 2)
                repetes.push_back(jetons[debut] >> 1);
        }
        if (repetes.empty())
            return;
        const auto est_repete = [&](uint64_t jeton) {
            return std::binary_search(repetes.begin(), repetes.end(), jeton);
        };
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a0] == b[p.b0] && !est_repete(a[p.a0]))
            ++p.a0, ++p.b0;
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a1 - 1] == b[p.b1 - 1] && !est_repete(a[p.a1 - 1]))
            --p.a1, --p.b1;
        const uint32_t n = p.a1 - p.a0, m = p.b1 - p.b0;
        if (!n || !m)
            return;
        espace.repete_a.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            espace.repete_a[i] = est_repete(a[p.a0 + i]);
        // B backwards, row by row; at each cell of a repeated token its
        // B(i + 1, j + 1), from the last cell to the first.
        std::vector<uint32_t>& ligne = espace.longueurs;
        std::vector<uint32_t>& voisine = espace.longueurs_suivantes;
        ligne.assign(m + 1, 0);
        voisine.assign(m + 1, 0);
        espace.suffixes.clear();
        for (uint32_t i = n; i-- > 0;) {
            std::swap(ligne, voisine);
            const uint64_t jeton = a[p.a0 + i];
            const bool retient = espace.repete_a[i];
            ligne[m] = 0;
            for (uint32_t j = m; j-- > 0;) {
                if (jeton == b[p.b0 + j]) {
                    if (retient)
                        espace.suffixes.push_back(voisine[j + 1]);
                    ligne[j] = voisine[j + 1] + 1;
                } else {
                    ligne[j] = std::max(voisine[j], ligne[j + 1]);
                }
            }
        }
        const uint32_t longueur = ligne[0];
        // F forwards: voisine holds F(i, *) while row i + 1 is worked out.
        voisine.assign(m + 1, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t jeton = a[p.a0 + i];
            const bool retient = espace.repete_a[i];
            ligne[0] = 0;
            for (uint32_t j = 0; j < m; ++j) {
                if (jeton == b[p.b0 + j]) {
                    if (retient) {
                        const uint32_t apres = espace.suffixes.back();
                        espace.suffixes.pop_back();
                        if (voisine[j] + 1 + apres == longueur && correspondances[p.b0 + j] != p.a0 + i)
                            autres_paires.push_back({p.a0 + i, p.b0 + j});
                    }
                    ligne[j + 1] = voisine[j] + 1;
                } else {
                    ligne[j + 1] = std::max(voisine[j + 1], ligne[j]);
                }
            }
            std::swap(ligne, voisine);
        }
    }

    void en_ordre(uint32_t na, uint32_t nb)
    {
        espace.a_faire.clear();
        pousse(0, na, 0, nb);
        while (!espace.a_faire.empty()) {
            S_PLAGE p;
            p.b1 = espace.a_faire.back();
            espace.a_faire.pop_back();
            p.b0 = espace.a_faire.back();
            espace.a_faire.pop_back();
            p.a1 = espace.a_faire.back();
            espace.a_faire.pop_back();
            p.a0 = espace.a_faire.back();
            espace.a_faire.pop_back();
            const auto exacte_possible = [](const S_PLAGE& plage) {
                return uint64_t(plage.a1 - plage.a0) * (plage.b1 - plage.b0) <= CELLULES_EXACTES_MAXIMUM;
            };
            const S_PLAGE entiere = p;
            while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a0] == b[p.b0])
                apparie(p.a0++, p.b0++);
            while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a1 - 1] == b[p.b1 - 1])
                apparie(--p.a1, --p.b1);
            if (p.a0 < p.a1 && p.b0 < p.b1) {
                if (exacte_possible(p))
                    exacte(p);
                else
                    par_ancres(p);
            }
            // A range aligned exactly, its matches in order all made: the
            // others that its longest alignments hold.
            if (exacte_possible(entiere))
                analyse_ambiguites(entiere);
        }
    }

    // Each element of b left unmatched takes the first element of a left
    // unmatched that has its token. Where either side leaves a token over
    // more than once, any of them could take any of the other side's.
    void deplaces(uint32_t na, uint32_t nb)
    {
        std::vector<uint8_t> pris(na, 0);
        uint32_t restants_b = 0;
        for (uint32_t j = 0; j < nb; ++j) {
            if (correspondances[j] == AUCUN)
                ++restants_b;
            else
                pris[correspondances[j]] = 1;
        }
        if (!restants_b || restants_b + na == nb)
            return;
        struct S_RESTANTS {
            std::vector<uint32_t> indices;
            size_t prochain = 0;
            uint32_t de_b = 0;  // the elements of b left over
        };
        std::unordered_map<uint64_t, S_RESTANTS> restants;
        bool choix = false;  // a token left over more than twice on both sides together
        for (uint32_t i = 0; i < na; ++i)
            if (!pris[i])
                restants[a[i]].indices.push_back(i);
        for (uint32_t j = 0; j < nb; ++j) {
            if (correspondances[j] != AUCUN)
                continue;
            const auto trouve = restants.find(b[j]);
            if (trouve == restants.end())
                continue;
            choix |= trouve->second.indices.size() + ++trouve->second.de_b > 2;
            if (trouve->second.prochain == trouve->second.indices.size())
                continue;
            correspondances[j] = trouve->second.indices[trouve->second.prochain++];
            appariements[j] = T_APPARIEMENT::deplace;
        }
        for (uint32_t j = 0; choix && j < nb; ++j) {
            if (appariements[j] == T_APPARIEMENT::en_ordre)
                continue;
            const auto trouve = restants.find(b[j]);
            if (trouve == restants.end() || trouve->second.indices.size() + trouve->second.de_b <= 2)
                continue;
            for (const uint32_t i : trouve->second.indices)
                if (i != correspondances[j])
                    autres_paires.push_back({i, j});
        }
    }
};

}  // namespace

void aligne_sequences(const uint64_t* a, uint32_t na, const uint64_t* b, uint32_t nb,
                      std::vector<uint32_t>& correspondances, std::vector<T_APPARIEMENT>& appariements,
                      std::vector<S_PAIRE>& autres_paires, S_ESPACE_ALIGNEMENT& espace)
{
    correspondances.assign(nb, AUCUN);
    appariements.assign(nb, T_APPARIEMENT::aucun);
    autres_paires.clear();
    S_ALIGNEUR aligneur{a, b, correspondances, appariements, autres_paires, espace};
    aligneur.en_ordre(na, nb);
    aligneur.deplaces(na, nb);
    if (autres_paires.empty())
        return;
    // The pairs chosen are no other choice.
    autres_paires.erase(std::remove_if(autres_paires.begin(), autres_paires.end(),
                                       [&](const S_PAIRE& paire) { return correspondances[paire.j] == paire.i; }),
                        autres_paires.end());
    std::sort(autres_paires.begin(), autres_paires.end(),
              [](const S_PAIRE& x, const S_PAIRE& y) { return x.i != y.i ? x.i < y.i : x.j < y.j; });
    autres_paires.erase(std::unique(autres_paires.begin(), autres_paires.end(),
                                    [](const S_PAIRE& x, const S_PAIRE& y) { return x.i == y.i && x.j == y.j; }),
                        autres_paires.end());
}
