// The alignment of the runs of a campaign into one union, list by list: in
// one thread and in threads, the skeleton of the baseline, long lists, the
// sequences that hold the union, and the own times of the rows.
#include "campaigns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct CasAlignement {
    const char* nom;
    std::vector<std::string> rapports;
    std::vector<std::string> mesures;
};

TEST(Alignement, ListeParListeParGenreEtLabel)
{
    // Own times: 1 in run 1, 2 in run 2, 3 in run 3.
    const auto run = [](const std::vector<std::string>& labels, int r) { return scenario("s", sends(labels, r)); };
    const std::vector<CasAlignement> table = {
        {"un element ajoute ne change que sa ligne", {run({"a", "b", "c"}, 1), run({"a", "x", "b", "c"}, 2)},
         {"s=1,1", "s/a=1,2", "s/x=,2", "s/b=1,2", "s/c=1,2"}},
        {"ajoute en tete", {run({"a", "b"}, 1), run({"x", "a", "b"}, 2)}, {"s=1,1", "s/x=,2", "s/a=1,2", "s/b=1,2"}},
        {"un element retire", {run({"a", "b", "c"}, 1), run({"a", "c"}, 2)},
         {"s=1,1", "s/a=1,2", "s/b=1,", "s/c=1,2"}},
        {"un element deplace garde sa ligne et l'ordre de la reference",
         {run({"a", "b", "c", "d"}, 1), run({"a", "c", "d", "b"}, 2)},
         {"s=1,1", "s/a=1,2", "s/b=1,2", "s/c=1,2", "s/d=1,2"}},
        {"labels repetes apparies dans l'ordre, un ajout devant ne decale pas les cles",
         {run({"q", "a", "q", "b"}, 1), run({"q", "q", "a", "q", "b"}, 2)},
         {"s=1,1", "s/q=1,2", "s/q#3=,2", "s/a=1,2", "s/q#2=1,2", "s/b=1,2"}},
        {"le meme ajout dans deux runs: une ligne",
         {run({"a", "b"}, 1), run({"a", "x", "b"}, 2), run({"a", "x", "b"}, 3)},
         {"s=1,1,1", "s/a=1,2,3", "s/x=,2,3", "s/b=1,2,3"}},
        {"listes imbriquees alignees chacune",
         {scenario("s", procedure("p", sends({"a", "b"}, 1)) + sn("z", 0, 1)),
          scenario("s", procedure("p", sends({"x", "a", "b"}, 2)) + sn("z", 0, 2))},
         {"s=1,1", "s/p/x=,2", "s/p/a=1,2", "s/p/b=1,2", "s/z=1,2"}},
        {"genres differents ne s'apparient pas",
         {scenario("s", sn("m", 0, 1)), scenario("s", waittil("w", "m", 2) + sn("m", 0, 2))},
         {"s=1,1", "s/w/m=,2", "s/m=1,2"}},
        {"un scenario entier absent", {run({"a"}, 1) + scenario("t", sends({"b"}, 1)), scenario("t", sends({"b"}, 2))},
         {"s=1,", "s/a=1,", "t=1,1", "t/b=1,2"}},
        {"les trois listes d'un scenario ne se melangent pas",
         {"XI\n" + sn("a", 0, 1) + "YI\n" + scenario("s", sn("a", 0, 1)), scenario("s", sn("a", 0, 2))},
         {"s=1,1", "s/a=1,", "s/a#2=1,2"}},
    };
    // One thread, and merges in threads below the top level.
    for (const CasAlignement& cas : table)
        for (const uint32_t ouvriers : {1u, 16u})
            avec_table(
                cas.rapports,
                [&](const S_TABLE& t) { EXPECT_EQ(mesures(t), cas.mesures) << cas.nom << ", " << ouvriers; },
                {}, ouvriers, 1);
}

// A run merged by threads, each taking subtrees of the levels below the top
// one, gives the rows of a merge in one thread: new, moved and missing
// elements at every depth, own times placed in the file's order, and a
// stopped parse whose elements never reached the tree.
TEST(Alignement, FusionEnThreadsCommeEnUnSeul)
{
    const auto run = [](int r, bool arrete) {
        std::string texte;
        for (int i = 0; i < 40; ++i) {
            std::string cas;
            for (int j = 0; j < 12; ++j) {
                if ((i + j + r) % 7 == 0)
                    continue;  // missing from this run
                const std::string label = "c" + std::to_string((j + (i % 3 == 1 ? r : 0)) % 12);
                std::string corps = sn("a", 0, r * 100 + j) + sn("b" + std::to_string(j % 3), 0, i);
                if (j % 4 == 0)
                    corps += procedure("p", sn("x", 0, r) + waittil("w", "m" + std::to_string(r % 2), j + r));
                if (j % 5 == r)
                    corps += sn("nouveau", 0, r);
                cas += scenario(label, corps, i * j + r);
            }
            texte += scenario(i % 4 ? "suite" : "autre", "PT \"n\" \"\" \"" + std::to_string(i + r) + "\"\n" + cas, i);
        }
        // A parse stopped in an open scenario: its SEND has an own time.
        return arrete ? texte + "DS\n" + sn("perdu", 0, 5) + "YT\n" : texte;
    };
    const std::vector<std::string> rapports = {run(1, false), run(2, false), run(3, true)};
    std::vector<std::string> attendues, cles_attendues;
    avec_table(rapports, [&](const S_TABLE& t) {
        attendues = mesures(t);
        cles_attendues = cles(t);
    }, {}, 1);
    ASSERT_GT(attendues.size(), 1000u);
    for (const uint32_t ouvriers : {2u, 5u, 16u})
        avec_table(
            rapports,
            [&](const S_TABLE& t) {
                EXPECT_EQ(mesures(t), attendues) << ouvriers << " threads";
                EXPECT_EQ(cles(t), cles_attendues) << ouvriers << " threads";
            },
            {}, ouvriers, 1);
}

// Many runs, some merged by a team of threads and the others with their
// merges overlapping (the subtree of each top-level element merged by a
// thread once the runs before are), give the rows of a merge in one thread:
// top-level elements moved, missing and new from run to run, subtrees that
// change in some runs only, a baseline in the middle (the runs before it
// wait), a stopped parse.
TEST(Alignement, NombreuxRunsEnThreadsCommeEnUnSeul)
{
    const auto run = [](int r) {
        std::string texte;
        const int sommets = 20 + (r * 7) % 13;
        for (int k = 0; k < sommets; ++k) {
            const int i = (k + (r % 3 == 0 ? r : 0)) % sommets;  // moved in some runs
            if ((i * 5 + r) % 11 == 0)
                continue;  // missing from this run
            std::string corps = sn("a" + std::to_string(i % 4), 0, r * 10 + i);
            for (int j = 0; j < 3 + (i + r) % 4; ++j)
                corps += scenario("c" + std::to_string((j + (i % 5 == r % 5 ? r : 0)) % 6),
                                  sn("b", 0, i + j) + (j == r % 3 ? sn("n" + std::to_string(r), 0, r) : ""), j + r);
            if (i % 3 == r % 3)
                corps += procedure("p", sn("x", 0, r) + waittil("w", "m" + std::to_string(r % 2), i));
            texte += scenario("s" + std::to_string(i % 17), corps, i + r);
        }
        if (r % 4 == 1)
            texte += sn("seul" + std::to_string(r), 0, r);
        return r == 7 ? texte + "DS\n" + sn("perdu", 0, 5) + "YT\n" : texte;
    };
    std::vector<std::string> rapports;
    for (int r = 0; r < 12; ++r)
        rapports.push_back(run(r));
    S_COMPARAISON comparaison;
    comparaison.references = {4, 9};
    comparaison.candidats = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11};
    std::vector<std::string> attendues, cles_attendues;
    avec_table(rapports, [&](const S_TABLE& t) {
        attendues = mesures(t);
        cles_attendues = cles(t);
    }, comparaison, 1);
    ASSERT_GT(attendues.size(), 500u);
    // No run large, some of them (168 own times or more), nearly every one
    // (8 or more).
    for (const size_t temps_par_ouvrier : {size_t(1) << 30, size_t(21), size_t(1)})
        for (const uint32_t ouvriers : {2u, 5u, 16u})
            avec_table(
                rapports,
                [&](const S_TABLE& t) {
                    EXPECT_EQ(mesures(t), attendues) << ouvriers << " threads, " << temps_par_ouvrier;
                    EXPECT_EQ(cles(t), cles_attendues) << ouvriers << " threads, " << temps_par_ouvrier;
                },
                comparaison, ouvriers, temps_par_ouvrier);
}

TEST(Alignement, SqueletteDuPremierRunDeReference)
{
    // Run 2 is the baseline: its order, run 1's extra element where it
    // stands in run 1; run 1 waits for it.
    const auto run = [](const std::vector<std::string>& labels, int r) { return scenario("s", sends(labels, r)); };
    S_COMPARAISON comparaison;
    comparaison.references = {1};
    comparaison.candidats = {0};
    avec_table({run({"b", "x", "a"}, 1), run({"a", "b"}, 2)},
               [](const S_TABLE& t) {
                   EXPECT_EQ(mesures(t), (std::vector<std::string>{"s=1,1", "s/a=1,2", "s/b=1,2", "s/x=1,"}));
               },
               comparaison);
}

TEST(Alignement, ListesLonguesPresqueLineaires)
{
    // 20000 unique labels each side, shuffled by blocks in run 2, and one
    // added: beyond the exact table, anchored on unique labels; every label
    // keeps its row, in the baseline's order.
    std::vector<std::string> a, b;
    for (int i = 0; i < 20000; ++i)
        a.push_back("l" + std::to_string(i));
    for (int bloc = 19; bloc >= 0; --bloc)
        for (int i = 0; i < 1000; ++i)
            b.push_back("l" + std::to_string(bloc * 1000 + i));
    b.insert(b.begin() + 5000, "nouveau");
    avec_table({scenario("s", sends(a, 1)), scenario("s", sends(b, 2))}, [&](const S_TABLE& t) {
        std::vector<std::string> m = mesures(t);
        ASSERT_EQ(m.size(), 20002u);
        const auto nouveau = std::find(m.begin(), m.end(), "s/nouveau=,2");
        ASSERT_NE(nouveau, m.end());
        m.erase(nouveau);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(m[size_t(i) + 1], "s/l" + std::to_string(i) + "=1,2") << i;
    });
}

TEST(Suites, EntreesIntactesDuTasAuxPagesEnormes)
{
    // Past the blocks from the heap, narrow entries are carved from huge
    // pages, wide ones (five cells) stay on heap blocks: every entry keeps
    // what was written, and no entry moves as the sequence grows.
    S_SUITE_PAR_BLOCS<uint32_t> etroite;
    S_SUITE_PAR_BLOCS<S_CELLULE> large(5);
    etroite.fixe_les_blocs();
    large.fixe_les_blocs();
    constexpr uint32_t NOMBRE = 40 * S_SUITE_PAR_BLOCS<uint32_t>::TAILLE_BLOC + 17;
    std::vector<const void*> places;
    for (uint32_t i = 0; i < NOMBRE; ++i) {
        etroite.push_back(i * 7u);
        large.resize(i + 1);
        for (uint32_t run = 0; run < 5; ++run)
            large.entree(i)[run] = {int32_t(i), int32_t(run)};
        if (i % 1000 == 0)
            places.push_back(etroite.entree(i));
    }
    ASSERT_EQ(etroite.size(), NOMBRE);
    for (uint32_t i = 0; i < NOMBRE; ++i) {
        ASSERT_EQ(etroite[i], i * 7u) << i;
        for (uint32_t run = 0; run < 5; ++run) {
            ASSERT_EQ(large.entree(i)[run].valeur, int32_t(i));
            ASSERT_EQ(large.entree(i)[run].temps_propre, int32_t(run));
        }
        if (i % 1000 == 0) {
            ASSERT_EQ(places[i / 1000], etroite.entree(i));
        }
    }
    // Moved, the sequence keeps its entries.
    S_SUITE_PAR_BLOCS<uint32_t> deplacee = std::move(etroite);
    EXPECT_EQ(deplacee[NOMBRE - 1], (NOMBRE - 1) * 7u);
}

TEST(TempsPropres, LeNombreDeLaLigneAvantLaBaseDeTemps)
{
    // The connect of run 2 is 890 ms slower: zirozev's table moves every
    // later row of the scenario, the own times only connect's.
    const std::string premier = "DS\nSN \"connect\" \"gw\" \"1000\" \"10\"\nCH\nSN \"query\" \"db\" \"1100\" \"100\"\nCH\n"
                                "SN \"close\" \"db\" \"1300\" \"20\"\nFS \"S\" \"5\"\n";
    std::string second = premier;
    second.replace(second.find("\"10\""), 4, "\"900\"");
    const std::string sans_premier = "DS\nSN \"query\" \"db\" \"1100\" \"100\"\nCH\nSN \"close\" \"db\" \"1300\" \"20\"\nFS \"S\" \"5\"\n";
    avec_table({premier, second, sans_premier}, [](const S_TABLE& t) {
        EXPECT_EQ(mesures(t), (std::vector<std::string>{"S=5,5,5", "S/connect=10,900,", "S/query=100,100,100",
                                                        "S/close=20,20,20"}));
        // zirozev's numbers stay: connect 1010 and 1900.
        S_MESURES m;
        mesure_ligne(t, 1, m);
        EXPECT_EQ(m.valeurs[0], 1010);
        EXPECT_EQ(m.valeurs[1], 1900);
        EXPECT_EQ(changement(t, 2, 0).drapeau, T_DRAPEAU::aucun);
        EXPECT_EQ(changement(t, 2, 1).drapeau, T_DRAPEAU::aucun);
        EXPECT_EQ(changement(t, 1, 0).drapeau, T_DRAPEAU::regression);
    });
}

struct CasAmbigu {
    const char* nom;
    std::string a, b;  // one letter a token
    std::vector<uint32_t> correspondances;
    std::vector<std::pair<uint32_t, uint32_t>> autres;
};

// The pairs that another alignment as good would match: only tokens
// repeated on a side have them; each longest alignment of the window
// counts, the one chosen (earlier elements first) apart; so do the choices
// of the pass for moved elements. The chosen alignment is today's.
TEST(Alignement, AppariementsAmbigus)
{
    const uint32_t X = AUCUN;
    const std::vector<CasAmbigu> table = {
        {"un label repete insere a cote de son homonyme", "qaq", "qqaq", {0, X, 1, 2}, {{0, 1}}},
        {"insere devant, a la fin", "xq", "xqq", {0, 1, X}, {{1, 2}}},
        {"un de moins: l'un ou l'autre manque", "qq", "q", {0}, {{1, 0}}},
        {"un seul de chaque: aucun choix", "xy", "yx", {1, 0}, {}},
        {"labels repetes dans le meme ordre: aucun choix", "qaqb", "qaqb", {0, 1, 2, 3}, {}},
        {"une paire fixee entre deux labels repetes", "qaq", "qaxq", {0, 1, X, 2}, {}},
        {"un ajout ailleurs que pres du label repete", "qaqbc", "qaqbxc", {0, 1, 2, 3, X, 4}, {}},
        {"le choix de la passe des deplaces", "qqz", "zq", {2, 0}, {{1, 1}}},
    };
    S_ESPACE_ALIGNEMENT espace;
    for (const CasAmbigu& cas : table) {
        const auto jetons = [](const std::string& lettres) {
            return std::vector<uint64_t>(lettres.begin(), lettres.end());
        };
        const std::vector<uint64_t> a = jetons(cas.a), b = jetons(cas.b);
        std::vector<uint32_t> correspondances;
        std::vector<T_APPARIEMENT> appariements;
        std::vector<S_PAIRE> autres;
        aligne_sequences(a.data(), uint32_t(a.size()), b.data(), uint32_t(b.size()), correspondances, appariements,
                         autres, espace);
        EXPECT_EQ(correspondances, cas.correspondances) << cas.nom;
        std::vector<std::pair<uint32_t, uint32_t>> paires;
        for (const S_PAIRE& paire : autres)
            paires.emplace_back(paire.i, paire.j);
        EXPECT_EQ(paires, cas.autres) << cas.nom;
    }
}

struct CasLigneAmbigue {
    const char* nom;
    std::string reference, candidat;
    std::vector<std::string> cles;      // the ambiguous rows' keys
    int64_t plus_petit, plus_grand;     // the first one's number in the candidate
    T_DRAPEAU drapeau, drapeau_pire;    // the first one's
};

// A repeated label inserted beside its namesake: the rows of both keep
// their keys and are ambiguous, the first one with the numbers that each
// pairing gives it and the flag of the pairing worst for the gate.
TEST(Alignement, LignesAmbigues)
{
    using D = T_DRAPEAU;
    const std::vector<CasLigneAmbigue> table = {
        {"l'homonyme ajoute devant est apparie: +800 %", scenario("s", sn("q", 0, 1) + sn("a", 0, 5) + sn("q", 0, 3)),
         scenario("s", sn("q", 0, 9) + sn("q", 0, 1) + sn("a", 0, 5) + sn("q", 0, 3)), {"s/q", "s/q#3"}, 1, 9,
         D::regression, D::regression},
        {"un req rapide devant un req ralenti: une amelioration qui cache une regression",
         scenario("s", sn("req", 0, 100) + sn("a", 0, 5)), scenario("s", sn("req", 0, 5) + sn("req", 0, 900) + sn("a", 0, 5)),
         {"s/req", "s/req#2"}, 5, 900, D::amelioration, D::regression},
        {"un scenario repete: sa ligne seule", scenario("t", sn("x", 0, 1)) + scenario("u", sn("y", 0, 1)),
         scenario("t", sn("x", 0, 1)) + scenario("t", sn("x", 0, 1)) + scenario("u", sn("y", 0, 1)), {"t", "t#2"}, 1,
         1, D::aucun, D::aucun},
    };
    for (const CasLigneAmbigue& cas : table)
        for (const uint32_t fils : {1u, 16u})
            avec_table({cas.reference, cas.candidat}, [&](const S_TABLE& t) {
                std::vector<std::string> ambigues;
                for (uint32_t ligne = 0; ligne < t.lignes.size(); ++ligne)
                    if (changement(t, ligne, 0).ambigu)
                        ambigues.push_back(cle(t, ligne));
                EXPECT_EQ(ambigues, cas.cles) << cas.nom;
                const std::vector<std::string> toutes = cles(t);
                const auto premiere = std::find(toutes.begin(), toutes.end(), cas.cles[0]) - toutes.begin();
                const S_CHANGEMENT c = changement(t, uint32_t(premiere), 0);
                EXPECT_EQ(c.plus_petit2, 2 * cas.plus_petit) << cas.nom;
                EXPECT_EQ(c.plus_grand2, 2 * cas.plus_grand) << cas.nom;
                EXPECT_EQ(c.drapeau, cas.drapeau) << cas.nom;
                EXPECT_EQ(c.drapeau_pire, cas.drapeau_pire) << cas.nom;
                EXPECT_EQ(resume(t).regressions_ambigues,
                          uint64_t(cas.drapeau != D::regression && cas.drapeau_pire == D::regression))
                    << cas.nom;
            }, {}, fils, 1);
}

}  // namespace
