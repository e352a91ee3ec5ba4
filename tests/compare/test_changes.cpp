// Changes of zirozev-compare's rows under the thresholds, their flags and
// the rows missing from the candidate runs.
#include "campaigns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct CasChangement {
    const char* nom;
    T_TYPE_ROD type;
    bool a_reference;
    int64_t reference;
    bool a_valeur;
    int64_t valeur;
    double seuil;
    int64_t minimum;
    bool hausse_fatale;
    bool comparable;
    int64_t difference;
    bool pourcentage_defini;
    double pourcentage;
    T_DRAPEAU drapeau;
};

TEST(Changements, SeuilPlancherEtDrapeau)
{
    using D = T_DRAPEAU;
    const std::vector<CasChangement> table = {
        {"egal", ELT_SEND, true, 100, true, 100, 10, 0, false, true, 0, true, 0, D::aucun},
        {"hausse dans le seuil", ELT_SEND, true, 100, true, 109, 10, 0, false, true, 9, true, 9, D::aucun},
        {"hausse au seuil exact: pas au-dela", ELT_SEND, true, 100, true, 110, 10, 0, false, true, 10, true, 10, D::aucun},
        {"hausse au-dela: regression", ELT_SEND, true, 100, true, 111, 10, 0, false, true, 11, true, 11, D::regression},
        {"au-dela du pourcentage, pas du plancher", ELT_SEND, true, 100, true, 111, 10, 11, false, true, 11, true, 11,
         D::aucun},
        {"au-dela des deux", ELT_SEND, true, 100, true, 112, 10, 11, false, true, 12, true, 12, D::regression},
        {"seuil fractionnaire", ELT_MESSAGE, true, 1000, true, 1026, 2.5, 0, false, true, 26, true, 2.6, D::regression},
        {"baisse au-dela: amelioration", ELT_MESSAGE, true, 100, true, 80, 10, 0, false, true, -20, true, -20,
         D::amelioration},
        {"SCENARIO compte comme un temps", ELT_SCENARIO, true, 100, true, 150, 10, 0, false, true, 50, true, 50,
         D::regression},
        {"PRINT en hausse: change", ELT_PRINT, true, 100, true, 150, 10, 0, false, true, 50, true, 50, D::change},
        {"PRINT en hausse sous --fail-on-rise: regression", ELT_PRINT, true, 0, true, 4, 10, 0, true, true, 4, false,
         0, D::regression},
        {"PRINT en baisse sous --fail-on-rise: change", ELT_PRINT, true, 4, true, 0, 10, 0, true, true, -4, true,
         -100, D::change},
        {"depuis 0 sans plancher: au-dela", ELT_SEND, true, 0, true, 1, 10, 0, false, true, 1, false, 0, D::regression},
        {"depuis 0, +1 dans le plancher de 1", ELT_SEND, true, 0, true, 1, 10, 1, false, true, 1, false, 0, D::aucun},
        {"depuis 0, +2 au-dela du plancher de 1", ELT_SEND, true, 0, true, 2, 10, 1, false, true, 2, false, 0,
         D::regression},
        {"0 et 0: aucun changement", ELT_PRINT, true, 0, true, 0, 0, 0, false, true, 0, true, 0, D::aucun},
        {"base negative: -200 a -100 est +50 %", ELT_SEND, true, -200, true, -100, 10, 0, false, true, 100, true, 50,
         D::regression},
        {"seuil 0: tout changement", ELT_SEND, true, 1000, true, 1001, 0, 0, false, true, 1, true, 0.1, D::regression},
        {"nouveau", ELT_SEND, false, 0, true, 5, 10, 0, false, false, 0, false, 0, D::nouveau},
        {"manquant", ELT_SEND, true, 5, false, 0, 10, 0, false, false, 0, false, 0, D::manquant},
        {"absent des deux", ELT_SEND, false, 0, false, 0, 10, 0, false, false, 0, false, 0, D::aucun},
        {"ecart de plus de 32 bits", ELT_SEND, true, -2147483648LL, true, 4294967295LL, 10, 0, false, true,
         6442450943LL, true, 299.99999995343387, D::regression},
    };
    for (const CasChangement& cas : table) {
        S_SEUILS seuils;
        seuils.pourcentage = cas.seuil;
        seuils.changement_minimum = cas.minimum;
        const S_CHANGEMENT c = evalue_changement(cas.type, cas.a_reference, cas.reference, cas.a_valeur, cas.valeur,
                                                 seuils, cas.hausse_fatale);
        EXPECT_EQ(c.comparable, cas.comparable) << cas.nom;
        EXPECT_EQ(c.difference2, 2 * cas.difference) << cas.nom;
        EXPECT_EQ(c.pourcentage_defini, cas.pourcentage_defini) << cas.nom;
        EXPECT_NEAR(pourcentage(c), cas.pourcentage, 1e-9) << cas.nom;
        EXPECT_EQ(c.drapeau, cas.drapeau) << cas.nom;
    }
}

TEST(Changements, PireDrapeauDUneLigne)
{
    // A regression keeps its mark whatever comes before or after it.
    using D = T_DRAPEAU;
    struct Cas {
        std::vector<D> drapeaux;
        D attendu;
    };
    for (const Cas& cas : std::vector<Cas>{{{D::manquant, D::regression}, D::regression},
                                           {{D::regression, D::manquant}, D::regression},
                                           {{D::nouveau, D::aucun}, D::nouveau},
                                           {{D::change, D::amelioration}, D::amelioration},
                                           {{D::aucun, D::aucun}, D::aucun}}) {
        D pire = D::aucun;
        for (const D d : cas.drapeaux)
            pire = pire_drapeau(pire, d);
        EXPECT_EQ(pire, cas.attendu) << nom_drapeau(cas.drapeaux[0]) << " " << nom_drapeau(cas.drapeaux[1]);
    }
}

struct CasSansCandidat {
    const char* nom;
    std::vector<uint32_t> references, candidats;
    uint64_t manquants;
};

TEST(Changements, SansCandidatRienNeManque)
{
    // Run 3 lacks "b": missing from a candidate run only when it is one.
    std::vector<std::string> rapports(3, scenario("s", sends({"a", "b"}, 5)));
    rapports.push_back(scenario("s", sends({"a"}, 5)));
    const std::vector<CasSansCandidat> table = {
        {"une reference, aucun candidat", {0}, {}, 0},
        {"trois references, aucun candidat", {0, 1, 2}, {}, 0},
        {"deux references, aucun candidat, le run sans b ignore", {0, 1}, {}, 0},
        {"trois references contre le run sans b", {0, 1, 2}, {3}, 1},
        {"une reference contre le run sans b", {0}, {3}, 1},
    };
    for (const CasSansCandidat& cas : table) {
        S_COMPARAISON comparaison;
        comparaison.references = cas.references;
        comparaison.candidats = cas.candidats;
        avec_table(rapports, [&](const S_TABLE& t) {
            EXPECT_EQ(resume(t).manquants, cas.manquants) << cas.nom;
            uint64_t signalees = 0;
            for (uint32_t ligne = 0; ligne < t.lignes.size(); ++ligne)
                signalees += drapeau_ligne(t, ligne) != T_DRAPEAU::aucun;
            EXPECT_EQ(signalees, cas.manquants) << cas.nom;
        }, comparaison);
    }
}

}  // namespace
