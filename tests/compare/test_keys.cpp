// Keys of zirozev-compare's rows: paths of labels, occurrences, escapes,
// keys that a later run's additions leave alone, and the table built by
// ranges of top-level elements.
#include "campaigns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds small reports, merges them into a table and compares the row keys with lists written by
// hand. A key joins escaped labels with slashes and adds # and a number from the second occurrence
// on. The first test also parses keys and writes them again, the second checks that runs with
// additions leave the baseline's keys alone, and the last checks a large table under several
// thread counts. The tests reach the table inside the callback given to avec_table, and expected
// lists follow the table's row order.
struct CasCles {
    const char* nom;
    std::string rapport;
    std::vector<std::string> cles;
};

TEST(Cles, CheminsOccurrencesEtEchappements)
{
    // Escaping keeps keys distinct: a label x#2 gives x\#2, while the second x gives x#2. Likewise
    // the lone byte E9 becomes the text \xE9 and the valid UTF-8 letter stays as it is, so the two
    // labels get two keys.
    const std::vector<CasCles> table = {
        {"un label repete dans une liste", scenario("s", sn("a", 1) + sn("b", 2) + sn("a", 3)),
         {"s", "s/a", "s/b", "s/a#2"}},
        {"le meme label dans deux scenarios", scenario("s1", sn("a", 1)) + scenario("s2", sn("a", 1)),
         {"s1", "s1/a", "s2", "s2/a"}},
        {"procedure et WAITTIL dans le chemin", scenario("s", procedure("p", sn("a", 1) + waittil("w", "m", 5))),
         {"s", "s/p/a", "s/p/w/m"}},
        {"procedure repetee", scenario("s", procedure("p", sn("a", 1)) + procedure("p", sn("a", 2))),
         {"s", "s/p/a", "s/p#2/a"}},
        {"scenario repete au premier niveau", scenario("s", sn("a", 1)) + scenario("s", sn("a", 1)),
         {"s", "s/a", "s#2", "s#2/a"}},
        {"scenario imbrique", scenario("s", scenario("n", sn("x", 1)) + sn("y", 2)), {"s", "s/n", "s/n/x", "s/y"}},
        {"octets a echapper",
         scenario("s", sn("a/b#c\\d", 1) + sn("t\tx", 2) + sn("c\x01", 3) + sn("x#2", 4) + sn("x", 5) + sn("x", 6)),
         {"s", "s/a\\/b\\#c\\\\d", "s/t\\tx", "s/c\\x01", "s/x\\#2", "s/x", "s/x#2"}},
        {"UTF-8 valide garde, Latin-1 echappe: deux cles",
         scenario("caf\xc3\xa9", sn("caf\xe9", 1) + sn("caf\xc3\xa9", 2) + sn("\x80\xc3", 3)),
         {"caf\xc3\xa9", "caf\xc3\xa9/caf\\xE9", "caf\xc3\xa9/caf\xc3\xa9", "caf\xc3\xa9/\\x80\\xC3"}},
        {"label vide", scenario("", sn("", 1)), {"", "/"}},
        {"les listes d'un scenario partagent son rang",
         "XI\n" + sn("a", 1) + "YI\n" + scenario("s", sn("a", 2)) + "DT\n" + "PT \"a\" \"\" \"3\"\n" + "YT\n",
         {"s", "s/a", "s/a#2", "s/a#3"}},
    };
    for (const CasCles& cas : table)
        avec_table({cas.rapport}, [&](const S_TABLE& t) { EXPECT_EQ(cles(t), cas.cles) << cas.nom; });
    // Each key read back into its steps gives the same key again.
    std::vector<S_PAS_DE_CLE> pas;
    for (const CasCles& cas : table)
        for (const std::string& cle : cas.cles) {
            // ASSERT rather than EXPECT: the loop below rebuilds the key from pas, which means
            // nothing after a failed parse.
            ASSERT_TRUE(analyse_cle(cle, pas)) << cle;
            std::string reecrite;
            for (const S_PAS_DE_CLE& un_pas : pas) {
                // The step is made with AUCUN in place of a parent, so its text covers one step
                // and the slashes are added by hand below.
                const S_ETAPE_CLE etape = etape_de(AUCUN, un_pas.occurrence, mesure_label(un_pas.label));
                // The buffer must have its full length before ecrit_etape runs, since that call
                // receives a bare pointer and no size.
                std::string texte(etape.longueur_texte, '\0');
                ecrit_etape(etape, texte.data());
                // The first step is recognised by its address, not by empty text, because an empty
                // label is legal: two empty steps must give "/".
                reecrite += (&un_pas == &pas.front() ? "" : "/") + texte;
            }
            EXPECT_EQ(reecrite, cle) << cas.nom;
        }
    // Only unescaped slashes split steps and only an unescaped # starts an occurrence, so the
    // middle step is the label a/b#c\d with occurrence 12.
    ASSERT_TRUE(analyse_cle("s/a\\/b\\#c\\\\d#12/t\\tx\\x01", pas));
    ASSERT_EQ(pas.size(), 3u);
    EXPECT_EQ(pas[1].label, "a/b#c\\d");
    EXPECT_EQ(pas[1].occurrence, 12u);
    EXPECT_EQ(pas[2].label, "t\tx\x01");
    // Texts that keys never hold.
    for (const char* pas_une_cle : {"a#1", "a#02", "a#2b", "a#", "a\\q", "a\\x4", "a\\", "a#2#3", "a#99999999999"})
        EXPECT_FALSE(analyse_cle(pas_une_cle, pas)) << pas_une_cle;
}

// The keys of the rows that run `run` gives, in the table's order.
std::vector<std::string> cles_du_run(const S_TABLE& table, uint32_t run)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        int64_t valeur;
        // The return value alone decides whether the run gives this row; valeur is not used.
        if (mesure(table, ligne, run, &valeur))
            resultat.push_back(cle(table, ligne));
    }
    return resultat;
}

struct CasClesStables {
    const char* nom;
    std::vector<std::string> rapports;
    // Index into rapports of the baseline run; it need not be 0, as the last case shows.
    uint32_t reference;
    // The keys of the rows that only the other runs give, in the table's
    // order.
    std::vector<std::string> nouvelles;
};

// An occurrence of a repeated label that another run adds, before, between
// or after the baseline's, at any depth, renumbers none of the baseline's
// rows: they keep the keys of the baseline compared with itself. The added
// ones rank after the occurrences of the runs merged before them.
TEST(Cles, UnAjoutNeRenumeroteRienDeLaReference)
{
    const auto run = [](const std::vector<std::string>& labels) { return scenario("s", sends(labels, 1)); };
    const std::string p_a = procedure("p", sn("a", 0, 1));
    // In the first case the baseline q, a, q owns s/q and s/q#2, so the extra q of the other run
    // becomes s/q#3 although it stands in front. With two adding runs, the leading q they have in
    // common shares s/q#2 and the last run's closing q gets s/q#3.
    const std::vector<CasClesStables> table = {
        {"un label repete ajoute devant", {run({"q", "a", "q"}), run({"q", "q", "a", "q"})}, 0, {"s/q#3"}},
        {"ajoute entre les deux", {run({"q", "a", "q"}), run({"q", "a", "q", "q"})}, 0, {"s/q#3"}},
        {"ajoute devant le premier", {run({"a", "q"}), run({"q", "a", "q"})}, 0, {"s/q#2"}},
        {"une procedure repetee ajoutee devant",
         {scenario("s", p_a + sn("x", 0, 1) + p_a), scenario("s", p_a + p_a + sn("x", 0, 1) + p_a)},
         0,
         {"s/p#3/a"}},
        {"un scenario repete ajoute devant au premier niveau",
         {scenario("t", sn("a", 0, 1)) + scenario("u", sn("b", 0, 1)) + scenario("t", sn("c", 0, 1)),
          scenario("t", sn("d", 0, 1)) + scenario("t", sn("a", 0, 1)) + scenario("u", sn("b", 0, 1)) +
              scenario("t", sn("c", 0, 1))},
         0,
         {"t/d", "t#3", "t#3/a"}},
        {"deux runs ajoutent chacun le leur, dans l'ordre des runs",
         {run({"a", "q", "b"}), run({"q", "a", "q", "b"}), run({"q", "a", "q", "b", "q"})}, 0, {"s/q#2", "s/q#3"}},
        {"la reference apres le run qui ajoute", {run({"q", "q", "a", "q"}), run({"q", "a", "q"})}, 1, {"s/q#3"}},
    };
    for (const CasClesStables& cas : table) {
        S_COMPARAISON comparaison;
        comparaison.references = {cas.reference};
        // The other runs become candidates in ascending order, which the expected numbers depend
        // on.
        for (uint32_t r = 0; r < cas.rapports.size(); ++r)
            if (r != cas.reference)
                comparaison.candidats.push_back(r);
        std::vector<std::string> seule;
        // The baseline is given twice, as both sides of a comparison, to obtain the keys it has
        // when nothing is added.
        avec_table({cas.rapports[cas.reference], cas.rapports[cas.reference]},
                   [&](const S_TABLE& t) { seule = cles_du_run(t, 0); });
        for (const uint32_t ouvriers : {1u, 16u})
            avec_table(
                cas.rapports,
                [&](const S_TABLE& t) {
                    // Order counts as well as content: the baseline's rows must come out in the
                    // same sequence as when it is alone.
                    EXPECT_EQ(cles_du_run(t, cas.reference), seule) << cas.nom << ", " << ouvriers;
                    std::vector<std::string> nouvelles;
                    for (const std::string& c : cles(t))
                        if (std::find(seule.begin(), seule.end(), c) == seule.end())
                            nouvelles.push_back(c);
                    // Keys absent from the baseline's own list must be exactly the expected
                    // additions, so a row wrongly split in two shows up here.
                    EXPECT_EQ(nouvelles, cas.nouvelles) << cas.nom << ", " << ouvriers;
                },
                comparaison, ouvriers, 1);
    }
}

// The table is built by ranges of top-level elements, several per thread:
// occurrences and scenario groups carry on from one range to the next,
// whatever the number of threads.
TEST(Table, PlagesDuNiveauSuperieur)
{
    std::string run1, run2;
    std::vector<std::string> attendues;
    // The two labels are counted apart: i = 0, 1, 2, 3 give s, s#2, r, s#3. A range that restarted
    // its count would produce wrong suffixes.
    int occurrences_s = 0, occurrences_r = 0;
    for (int i = 0; i < 90; ++i) {
        const bool r = i % 3 == 2;
        const int occurrence = r ? ++occurrences_r : ++occurrences_s;
        const std::string cle = std::string(r ? "r" : "s") + (occurrence > 1 ? "#" + std::to_string(occurrence) : "");
        // Nine of the 90 scenarios, at i = 0, 10, up to 80, hold a nested one.
        const std::string imbrique = i % 10 == 0 ? scenario("n", sn("x", 0, 3)) : "";
        run1 += scenario(r ? "r" : "s", sn("a", 100 * i, 1) + imbrique + sn("b", 100 * i, 10), i);
        // The second argument of sn differs between the runs while a is still expected as 1,1; the
        // third is what the table must show.
        run2 += scenario(r ? "r" : "s", sn("a", 7000 + 100 * i, 1) + imbrique + sn("b", 7000, 10 + i), i);
        attendues.push_back(cle + "=" + std::to_string(i) + "," + std::to_string(i));
        attendues.push_back(cle + "/a=1,1");
        if (!imbrique.empty()) {
            attendues.push_back(cle + "/n=1,1");
            attendues.push_back(cle + "/n/x=3,3");
        }
        attendues.push_back(cle + "/b=10," + std::to_string(10 + i));
    }
    size_t largeur = 0;
    // The keys here hold no equals sign, so its position is the key's length. The widest are like
    // s#21/n/x, 8 characters, from i = 30.
    for (const std::string& attendue : attendues)
        largeur = std::max(largeur, attendue.find('='));
    for (uint32_t ouvriers : {1u, 3u, 16u}) {
        avec_table(
            {run1, run2},
            [&](const S_TABLE& t) {
                EXPECT_EQ(mesures(t), attendues) << ouvriers << " threads";
                // 90 top-level scenarios and 9 nested ones, plus one more entry that the table
                // holds.
                EXPECT_EQ(t.scenarios.size(), 1u + 90 + 9) << ouvriers << " threads";
                EXPECT_EQ(t.largeur_cle_maximale, largeur) << ouvriers << " threads";
            },
            {}, ouvriers);
    }
}

}  // namespace
