// The Mann-Whitney U test of zirozev-compare: exact p-values, the sides too
// few to give p below alpha under each test, and sides with ties.
#include "campaigns.h"
#include "compare/decisions.h"
#include "compare/writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The two-sided p by enumerating every split of the pooled numbers.
double p_par_enumeration(const std::vector<int64_t>& x, const std::vector<int64_t>& y)
{
    std::vector<int64_t> tous = x;
    tous.insert(tous.end(), y.begin(), y.end());
    const size_t n = tous.size();
    std::vector<double> rangs(n);
    for (size_t i = 0; i < n; ++i) {
        double inferieurs = 0, egaux = 0;
        for (size_t j = 0; j < n; ++j)
            inferieurs += tous[j] < tous[i], egaux += tous[j] == tous[i];
        rangs[i] = inferieurs + (egaux + 1) / 2;
    }
    double observe = 0;
    for (size_t i = 0; i < x.size(); ++i)
        observe += rangs[i];
    const double moyenne = double(x.size()) * double(n + 1) / 2;
    double loin = 0, total = 0;
    for (uint32_t masque = 0; masque < (1u << n); ++masque) {
        if (size_t(__builtin_popcount(masque)) != x.size())
            continue;
        double somme = 0;
        for (size_t i = 0; i < n; ++i)
            if (masque >> i & 1)
                somme += rangs[i];
        ++total;
        loin += std::fabs(somme - moyenne) >= std::fabs(observe - moyenne) - 1e-9;
    }
    return loin / total;
}

TEST(Statistiques, MannWhitneyExact)
{
    struct Cas {
        std::vector<int64_t> x, y;
        double p;  // known, or -1: by enumeration
    };
    const std::vector<Cas> table = {
        {{4, 5, 6}, {1, 2, 3}, 0.1},
        {{5, 6, 7, 8}, {1, 2, 3, 4}, 2.0 / 70},
        {{1, 2, 3}, {1, 2, 3}, 1},
        {{10}, {1, 2, 3}, 0.5},
        {{1, 1, 2}, {2, 3, 3}, -1},
        {{5, 5, 5, 6}, {5, 5, 4, 4, 4}, -1},
        {{7, 7, 7}, {7, 7, 7}, 1},
        {{3, 8, 8, 9, 12}, {1, 2, 8, 8, 2, 3}, -1},
    };
    S_DISTRIBUTIONS_U distributions;
    for (const Cas& cas : table) {
        const double attendu = cas.p >= 0 ? cas.p : p_par_enumeration(cas.x, cas.y);
        const double p = p_mann_whitney(cas.x.data(), uint32_t(cas.x.size()), cas.y.data(), uint32_t(cas.y.size()),
                                        distributions);
        EXPECT_NEAR(p, attendu, 1e-12) << cas.x.size() << " against " << cas.y.size();
    }
    EXPECT_NEAR(p_minimum(3, 3), 0.1, 1e-12);
    EXPECT_NEAR(p_minimum(4, 4), 2.0 / 70, 1e-12);
}

TEST(Statistiques, CotesDeTroisRunsTropPetits)
{
    // The U test, 3 against 3: no p below 0.05, nothing flagged however
    // large the change.
    std::vector<std::string> rapports;
    for (int r = 0; r < 6; ++r)
        rapports.push_back(scenario("s", sn("a", 0, r < 3 ? 100 + r : 500 + r)));
    S_COMPARAISON comparaison;
    comparaison.references = {0, 1, 2};
    comparaison.candidats = {3, 4, 5};
    comparaison.seuils.test = T_TEST::u;
    avec_table(rapports, [](const S_TABLE& t) {
        EXPECT_TRUE(t.trop_peu_de_runs);
        // Said in every format.
        std::vector<std::string> noms(6, "r.rod");
        std::vector<char*> runs;
        for (std::string& nom : noms)
            runs.push_back(nom.data());
        S_PRESENTATION presentation;
        presentation.runs = runs.data();
        for (const auto format : {ecrit_texte, ecrit_json, ecrit_html, ecrit_markdown}) {
            S_TAMPON tampon = tampon_en_memoire();
            format(tampon, t, presentation);
            EXPECT_NE(contenu(tampon).find("too few runs: 3 baseline and 3 candidate runs cannot give a p-value below 0.05"),
                      std::string::npos)
                << contenu(tampon).substr(0, 40);
        }
        S_TAMPON csv = tampon_en_memoire();
        ecrit_csv(csv, t, presentation);
        EXPECT_NE(contenu(csv).find(",flag (too few runs),missing from,ambiguous\r\n"), std::string::npos);
        const S_CHANGEMENT c = changement(t, 1, 0);
        EXPECT_EQ(c.difference2, 2 * (504 - 101));
        EXPECT_NEAR(c.p, 0.1, 1e-12);
        EXPECT_EQ(c.drapeau, T_DRAPEAU::aucun);
    }, comparaison);
    comparaison.seuils.alpha = 0.2;
    avec_table(rapports, [](const S_TABLE& t) {
        EXPECT_FALSE(t.trop_peu_de_runs);
        EXPECT_EQ(changement(t, 1, 0).drapeau, T_DRAPEAU::regression);
    }, comparaison);
}

struct CasTropPeu {
    T_TEST test;
    uint32_t nb_references, nb_candidats;
    bool trop_peu;
};

// The sides too few for any p below 0.05 under each test: the U test's
// floor, Welch's two runs a side, one candidate run for the moderated t,
// whose prior lends the degrees of freedom that the row lacks.
TEST(Statistiques, TropPeuDeRunsSelonLeTest)
{
    const std::vector<CasTropPeu> table = {
        {T_TEST::u, 3, 3, true},         {T_TEST::u, 4, 4, false},       {T_TEST::welch, 2, 1, true},
        {T_TEST::welch, 2, 2, false},    {T_TEST::modere, 2, 1, false},  {T_TEST::modere, 3, 3, false},
        {T_TEST::modere, 3, 0, true},    {T_TEST::welch, 5, 0, true},    {T_TEST::u, 5, 0, true},
    };
    for (const CasTropPeu& cas : table) {
        S_SEUILS seuils;
        seuils.test = cas.test;
        EXPECT_EQ(trop_peu_de_runs(seuils, cas.nb_references, cas.nb_candidats), cas.trop_peu)
            << int(cas.test) << ": " << cas.nb_references << " against " << cas.nb_candidats;
    }
}

// No sides of these sizes give a p below p_minimum, ties within and across
// the sides included, and some give it: every side of the numbers 0 to 2.
TEST(Statistiques, PValeurMinimumJamaisDepasseeEtAtteinte)
{
    const std::vector<std::pair<uint32_t, uint32_t>> tailles = {{1, 1}, {1, 4}, {4, 1}, {2, 2}, {2, 5},
                                                                {3, 3}, {3, 4}, {4, 3}, {1, 7}};
    S_DISTRIBUTIONS_U distributions;
    for (const auto& [nx, ny] : tailles) {
        const uint32_t n = nx + ny;
        double plus_petite = 1;
        std::vector<int64_t> nombres(n);
        for (uint32_t code = 0, fin = uint32_t(std::pow(3, n)); code < fin; ++code) {
            for (uint32_t i = 0, reste = code; i < n; ++i, reste /= 3)
                nombres[i] = reste % 3;
            plus_petite = std::min(plus_petite, p_mann_whitney(nombres.data(), nx, nombres.data() + nx, ny, distributions));
        }
        EXPECT_NEAR(p_minimum(nx, ny), plus_petite, 1e-12) << nx << " against " << ny;
    }
    // Beyond the exact sizes, tied sides take the normal approximation far
    // below the usual levels.
    EXPECT_LT(p_minimum(1, 30), 1e-6);
    EXPECT_LT(p_minimum(1, 40), 1e-6);
}

struct CasCotesEgalites {
    const char* nom;
    uint32_t nb_references, nb_candidats;
    double alpha;
    bool trop_peu;
    T_DRAPEAU drapeau;
};

// The same own time in every baseline run and a larger one in every
// candidate run (as a counter at 0 that rises), under the U test: sides of unequal sizes reach
// p below alpha with ties where they would not without, so they are not too
// few, and the rise is a regression.
TEST(Statistiques, CotesEgalesEnLeurSeinSignalees)
{
    const std::vector<CasCotesEgalites> table = {
        {"4 contre 3: p = 1/35", 4, 3, 0.05, false, T_DRAPEAU::regression},
        {"6 contre 2: p = 1/28", 6, 2, 0.05, false, T_DRAPEAU::regression},
        {"29 contre 1: p = 1/30", 29, 1, 0.05, false, T_DRAPEAU::regression},
        {"30 contre 1, approximation normale", 30, 1, 0.05, false, T_DRAPEAU::regression},
        {"3 contre 3: p = 0.1, trop peu", 3, 3, 0.05, true, T_DRAPEAU::aucun},
        {"4 contre 3 sous alpha = 1/35", 4, 3, 1.0 / 35, true, T_DRAPEAU::aucun},
    };
    for (const CasCotesEgalites& cas : table) {
        std::vector<std::string> rapports;
        S_COMPARAISON comparaison;
        comparaison.seuils.alpha = cas.alpha;
        comparaison.seuils.test = T_TEST::u;
        for (uint32_t r = 0; r < cas.nb_references + cas.nb_candidats; ++r) {
            const bool reference = r < cas.nb_references;
            rapports.push_back(scenario("s", sn("a", 0, reference ? 100 : 500)));
            (reference ? comparaison.references : comparaison.candidats).push_back(r);
        }
        avec_table(rapports, [&](const S_TABLE& t) {
            EXPECT_EQ(t.trop_peu_de_runs, cas.trop_peu) << cas.nom;
            EXPECT_EQ(changement(t, 1, 0).drapeau, cas.drapeau) << cas.nom;
        }, comparaison);
    }
}

}  // namespace
