// Changes of zirozev-compare's rows under the thresholds, their flags and
// the rows missing from the candidate runs.
#include "campaigns.h"
#include "compare/writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One row of the table below: the inputs of evalue_changement first, then, from comparable on,
// what it must return. Where a_reference or a_valeur is false that side has no value, and the 0
// beside it is a filler, not a measured zero.
struct CasChangement {
    const char* nom;
    T_TYPE_ROD type;
    bool a_reference;
    int64_t reference;
    bool a_valeur;
    int64_t valeur;
    // In percent of the reference, and strict: with 10, going from 100 to 110 is not flagged,
    // going to 111 is.
    double seuil;
    // Absolute floor on the difference, strict as well, and needed on top of the percentage: with
    // 11, a rise of 11 % from 100 to 111 stays unflagged, a rise to 112 is a regression.
    int64_t minimum;
    // Turns the rise of a PRINT row from change into regression; a fall stays change.
    bool hausse_fatale;
    bool comparable;
    // Value minus reference, not doubled here; the check does the doubling.
    int64_t difference;
    // False when a side is absent, and when the reference is 0 and the value is not, as nothing
    // can be divided by 0. From 0 to 0 it is true, with 0 %.
    bool pourcentage_defini;
    // Relative to the magnitude of the reference, so that the sign follows the direction of the
    // change: -200 to -100 is 100 / 200, +50 %, not -50 %.
    double pourcentage;
    T_DRAPEAU drapeau;
};

TEST(Changements, SeuilPlancherEtDrapeau)
{
    using D = T_DRAPEAU;
    // Neighbouring rows differ by one unit around a limit (110 and 111, floor 11 with 111 and
    // 112), so that a strict comparison turned into an inclusive one fails here. The last row's
    // difference, 4294967295 + 2147483648 = 6442450943, overflows any 32-bit step.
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
        // difference2 holds twice the difference: 100 to 109 must give 18.
        EXPECT_EQ(c.difference2, 2 * cas.difference) << cas.nom;
        EXPECT_EQ(c.pourcentage_defini, cas.pourcentage_defini) << cas.nom;
        // Also called when the percentage is undefined, where it must give 0. The tolerance is for
        // values such as 2.6 and 0.1, which have no exact binary form.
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
        // The fold starts from the lowest rank: any other flag replaces aucun, and a row of aucun
        // alone keeps it.
        D pire = D::aucun;
        for (const D d : cas.drapeaux)
            pire = pire_drapeau(pire, d);
        // The message reads the first two flags, so each case needs at least two.
        EXPECT_EQ(pire, cas.attendu) << nom_drapeau(cas.drapeaux[0]) << " " << nom_drapeau(cas.drapeaux[1]);
    }
}

struct CasSansCandidat {
    const char* nom;
    // Indices into rapports, from 0. A run named on neither side is loaded all the same but must
    // not influence the result.
    std::vector<uint32_t> references, candidats;
    uint64_t manquants;
};

TEST(Changements, SansCandidatRienNeManque)
{
    // Run 3 lacks "b": missing from a candidate run only when it is one.
    std::vector<std::string> rapports(3, scenario("s", sends({"a", "b"}, 5)));
    rapports.push_back(scenario("s", sends({"a"}, 5)));
    // The third case leaves runs 2 and 3 out of both sides, so the lack of "b" in run 3 counts for
    // nothing. Once run 3 is the candidate, s/b alone is missing, whether one or three baseline
    // runs hold it.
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
            // Counts the rows with any flag at all. Being equal to manquants, it also proves that
            // no other row is flagged, for instance as new or changed.
            uint64_t signalees = 0;
            for (uint32_t ligne = 0; ligne < t.lignes.size(); ++ligne)
                signalees += drapeau_ligne(t, ligne) != T_DRAPEAU::aucun;
            EXPECT_EQ(signalees, cas.manquants) << cas.nom;
        }, comparaison);
    }
}

struct CasManquantDesCotes {
    const char* nom;
    std::vector<std::string> rapports;  // run 1 to 3 the baseline side, then the candidates
    // Totals over the whole table, unlike the two fields below, which concern s/b. A row can count
    // in both: the flag shows regression, the worse of the two, while manquants still counts it.
    uint64_t manquants, regressions;
    T_DRAPEAU drapeau;            // of row s/b
    // Numbered from 0 as in candidats, so the first candidate is 3.
    std::vector<uint32_t> runs;   // the candidate runs that lack s/b
};

// With sides, a row that every baseline run (that gave rows) holds is
// missing as soon as one candidate run lacks it, counted once per row, also
// beside a regression of the other candidates; a row that only some
// baseline runs hold is intermittent, missing only when no candidate holds
// it.
TEST(Changements, ManquantDUnRunQuelQueSoitLeNombreDeRuns)
{
    const std::string ab = scenario("s", sends({"a", "b"}, 5)), a = scenario("s", sends({"a"}, 5));
    const std::string b_lent = scenario("s", sn("a", 0, 5) + sn("b", 0, 900));
    using D = T_DRAPEAU;
    // In the first intermittent case run 4 lacks s/b, but so does baseline run 1, and other
    // candidates hold it: the list stays empty. Replace that baseline run by an empty report and
    // it no longer counts, so run 4 is missing again. The empty candidate lacks s and s/a too,
    // hence 3.
    const std::vector<CasManquantDesCotes> table = {
        {"un candidat coupe", {ab, ab, ab, ab, a, ab, ab}, 1, 0, D::manquant, {4}},
        {"deux candidats coupes: une ligne", {ab, ab, ab, a, ab, a, ab}, 1, 0, D::manquant, {3, 5}},
        {"les autres regressent: les deux comptent", {ab, ab, ab, b_lent, b_lent, b_lent, b_lent, a}, 1, 1,
         D::regression, {7}},
        {"intermittent dans la reference", {ab, a, ab, ab, a, ab, ab}, 0, 0, D::aucun, {}},
        {"intermittent, absent de tout candidat", {ab, a, ab, a, a, a, a}, 1, 0, D::manquant, {3, 4, 5, 6}},
        {"une reference sans ligne ne compte pas", {ab, "", ab, ab, a, ab, ab}, 1, 0, D::manquant, {4}},
        {"un candidat sans ligne manque tout", {ab, ab, ab, ab, "", ab, ab}, 3, 0, D::manquant, {4}},
    };
    for (const CasManquantDesCotes& cas : table) {
        S_COMPARAISON comparaison;
        comparaison.references = {0, 1, 2};
        // The length of rapports sets the number of candidates: seven reports give runs 3 to 6.
        for (uint32_t r = 3; r < cas.rapports.size(); ++r)
            comparaison.candidats.push_back(r);
        avec_table(cas.rapports, [&](const S_TABLE& t) {
            const S_RESUME total = resume(t);
            EXPECT_EQ(total.manquants, cas.manquants) << cas.nom;
            EXPECT_EQ(total.regressions, cas.regressions) << cas.nom;
            // The checks below address the row by its index 2. A failure here leaves the lambda,
            // not the test, so the other cases still run.
            ASSERT_EQ(cle(t, 2), "s/b") << cas.nom;
            const S_CHANGEMENT c = changement(t, 2, 0);
            EXPECT_EQ(c.drapeau, cas.drapeau) << cas.nom;
            EXPECT_EQ(c.candidats_manquants, cas.runs.size()) << cas.nom;
            S_MESURES mesures;
            // Fills mesures, which candidats_sans_la_ligne reads next; its count and its list must
            // agree with candidats_manquants above.
            mesure_ligne(t, 2, mesures);
            std::vector<uint32_t> runs;
            EXPECT_EQ(candidats_sans_la_ligne(t, mesures, &runs), cas.runs.size()) << cas.nom;
            EXPECT_EQ(runs, cas.runs) << cas.nom;
        }, comparaison);
    }
}

struct CasIndecision {
    const char* nom;
    std::vector<uint32_t> references, candidats;
    uint32_t runs_minimum;
    bool impossible;
    // Left empty when a verdict is possible, as the note is then not looked at.
    const char* note;  // part of it
};

// The gate cannot decide without a candidate run, with sides too small for
// any p below alpha (the U test's floor), or with a side below --min-runs (a
// run without rows not counted); the note says why.
TEST(Changements, VerdictImpossible)
{
    const std::string s = scenario("s", sends({"a"}, 5));
    // Runs 0 to 7 are identical; run 8 is the one without rows.
    const std::vector<std::string> rapports = {s, s, s, s, s, s, s, s, ""};
    // With three runs a side the smallest two-sided p of the U test is 2/20 = 0.1, above 0.05;
    // with four it is 2/70, about 0.029, so a verdict is possible. One against one is not held to
    // that floor. Runs 4, 5, 6 and 8 count as three, below a minimum of 4.
    const std::vector<CasIndecision> table = {
        {"un contre un", {0}, {1}, 1, false, ""},
        {"aucun candidat", {0, 1}, {}, 1, true, "no candidate run, so nothing is compared: the gate cannot decide"},
        {"trois contre trois", {0, 1, 2}, {3, 4, 5}, 1, true,
         "too few runs: 3 baseline and 3 candidate runs cannot give a p-value below 0.05, so no change is flagged: the "
         "gate cannot decide"},
        {"quatre contre quatre", {0, 1, 2, 3}, {4, 5, 6, 7}, 1, false, ""},
        {"sous --min-runs", {0}, {1}, 2, true,
         "too few runs: 1 baseline and 1 candidate runs gave rows, fewer than --min-runs=2 on a side: the gate "
         "cannot decide"},
        {"un run sans ligne ne compte pas", {0, 1, 2, 3}, {4, 5, 6, 8}, 4, true, "and 3 candidate runs gave rows"},
        {"le seul candidat sans ligne", {0}, {8}, 1, true, "1 baseline and 0 candidate runs gave rows"},
    };
    for (const CasIndecision& cas : table) {
        S_COMPARAISON comparaison;
        comparaison.references = cas.references;
        comparaison.candidats = cas.candidats;
        comparaison.runs_minimum = cas.runs_minimum;
        // Set explicitly, since the three-against-three case rests on this test's floor.
        comparaison.seuils.test = T_TEST::u;
        avec_table(rapports, [&](const S_TABLE& t) {
            EXPECT_EQ(verdict_impossible(t), cas.impossible) << cas.nom;
            // Ends this case's callback, not the loop.
            if (!cas.impossible)
                return;
            S_TAMPON note = tampon_en_memoire();
            ajoute_note_indecision(note, t);
            EXPECT_NE(contenu(note).find(cas.note), std::string::npos) << contenu(note);
        }, comparaison);
    }
}

}  // namespace
