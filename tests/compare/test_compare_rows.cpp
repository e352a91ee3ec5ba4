// Rows of zirozev-compare: the alignment of the runs, keys, own times,
// changes under the thresholds, the U test, and the escapes of the formats.
#include "compare/load.h"
#include "compare/rows.h"
#include "compare/writers.h"
#include "format_checks.h"
#include "../test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Turns small report texts into temporary files, loads them as runs, builds the comparison table
// and checks its keys, numbers, flags and written output. The builders below produce the records
// of a report, and avec_table carries them through loading and table construction before handing
// the table to a callback. The tests on alignment and on table ranges repeat this with several
// thread counts and expect the same rows each time. The tests on statistics, escapes and number
// formats mostly call the functions directly, without a report.
const std::string ENTETE = "VEX_REPORT \"test\"\n";

// Run 0 is the single baseline and the later runs are candidates. With nb_runs at 1 the candidate
// list stays empty, which is how the tests on a single report get a table without any comparison.
S_COMPARAISON contre_le_premier(uint32_t nb_runs)
{
    S_COMPARAISON comparaison;
    comparaison.references = {0};
    for (uint32_t run = 1; run < nb_runs; ++run)
        comparaison.candidats.push_back(run);
    return comparaison;
}

// verifie on the table of the report texts given, one run each; the merges
// take a thread per temps_par_ouvrier own times.
void avec_table(const std::vector<std::string>& rapports, const std::function<void(const S_TABLE&)>& verifie,
                S_COMPARAISON comparaison = {}, uint32_t ouvriers = 4,
                size_t temps_par_ouvrier = TEMPS_PAR_OUVRIER_DE_FUSION)
{
    // An empty baseline list stands for the default comparison, so callers may pass {} just to
    // reach the thread arguments. A comparison that names its own baselines is used unchanged,
    // candidates included, even when it leaves some runs out.
    if (comparaison.references.empty())
        comparaison = contre_le_premier(uint32_t(rapports.size()));
    std::vector<std::string> noms;
    // The header goes in front of each text here, so the builders below return only records and
    // can be concatenated freely.
    for (const std::string& rapport : rapports)
        noms.push_back(fichier_temporaire(ENTETE + rapport));
    // The pointers refer to the strings held by noms, so they are taken in a second loop once noms
    // has stopped growing. Taken during the first loop, a reallocation could leave the earlier
    // ones dangling.
    std::vector<char*> runs;
    for (std::string& nom : noms)
        runs.push_back(nom.data());
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = ouvriers;
    S_CAMPAGNE campagne;
    // The first baseline is passed to the loading because the merge takes its order from that run.
    // The same comparison must then be given to construit_table.
    charge_campagne(runs.data(), uint32_t(runs.size()), comparaison.references[0], reglages, campagne,
                    temps_par_ouvrier);
    S_PARALLELISME parallelisme;
    parallelisme.nb_ouvriers = ouvriers;
    // The table is a temporary that lives only for this call. A callback that needs something
    // afterwards has to copy it out, as the thread tests do with mesures and cles.
    verifie(construit_table(campagne.runs, comparaison, parallelisme));
}

std::vector<std::string> cles(const S_TABLE& table)
{
    // Rows are listed in table order, so comparing the whole vector also catches a wrong order, an
    // extra row and a lost one.
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
        resultat.push_back(cle(table, ligne));
    return resultat;
}

// "key=m1,m2": the compared number of each run, empty for an empty cell.
std::vector<std::string> mesures(const S_TABLE& table)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        std::string texte = cle(table, ligne) + "=";
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            // Left without a value because mesure fills it: the number is read only when mesure
            // returns true. With two runs, a row that only the second gives reads "s/x=,2", and
            // one that only the first gives reads "s/b=1,".
            int64_t valeur;
            texte += (run ? "," : "") + (mesure(table, ligne, run, &valeur) ? std::to_string(valeur) : "");
        }
        resultat.push_back(texte);
    }
    return resultat;
}

// A SEND with its closing CH record. The table's usual number is temps plus delai, while the own
// time is delai alone: 1000 and 10 give 1010 and 10. Tests about alignment therefore vary delai,
// and those about keys may leave it at 0.
std::string sn(const std::string& label, int temps, int delai = 0)
{
    return "SN \"" + label + "\" \"\" \"" + std::to_string(temps) + "\" \"" + std::to_string(delai) +
           "\"\nCH \"x\" \"y\"\n";
}

// The label is written on both DS and FS, and valeur is the number compared on the scenario's own
// row. With the default of 1, two runs give "s=1,1" whatever their contents.
std::string scenario(const std::string& label, const std::string& contenu, int valeur = 1)
{
    return "DS \"" + label + "\"\n" + contenu + "FS \"" + label + "\" \"" + std::to_string(valeur) + "\"\n";
}

// The WAITTIL gives no row itself: its label is only a step in the path of the message, so label
// "w" and message "m" under "s" give the key "s/w/m". delai becomes the message's own time.
std::string waittil(const std::string& label, const std::string& message, int delai)
{
    return "DW \"" + label + "\" \"\" \"0\"\nEV \"src\" \"" + message + "\" \"" + std::to_string(delai) +
           "\"\nCH \"src\" \"x\"\nDX \"t\" \"1\"\nCH \"src\" \"z\"\n";
}

// A procedure has no row either, only a step in the path. FP carries no label, so the records must
// be nested properly by the caller.
std::string procedure(const std::string& label, const std::string& contenu)
{
    return "DP \"" + label + "\"\n" + contenu + "FP\n";
}

// SENDs of the labels given, each of own time d: "a b c" -> SN a, b, c.
std::string sends(const std::vector<std::string>& labels, int delai)
{
    // temps stays at 0, so the number seen through mesures is delai, and the tests can tell from a
    // cell which run filled it.
    std::string texte;
    for (const std::string& label : labels)
        texte += sn(label, 0, delai);
    return texte;
}

// One report and the full list of its keys, in table order.
struct CasCles {
    const char* nom;
    std::string rapport;
    std::vector<std::string> cles;
};

// A key joins the labels of the path with "/", and adds "#2", "#3" from the second occurrence of a
// label within the same parent. The count starts again in each parent, and the number goes on the
// element that repeats: the second procedure p gives "s/p#2/a", not "s/p/a#2".
TEST(Cles, CheminsOccurrencesEtEchappements)
{
    // Escaping keeps keys distinct. The label "x#2" is written "x\#2", so it cannot be taken for
    // the second "x", whose key is "x#2". In the same way the lone byte E9 becomes "\xE9" while a
    // valid two-byte character is kept, so both spellings of one word get their own row. An empty
    // label still takes its place in the path: an empty SEND in an empty scenario has the key "/".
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
}

// Each text in rapports is one run, in order, and mesures holds the expected rows in the form
// written by the function of that name.
struct CasAlignement {
    const char* nom;
    std::vector<std::string> rapports;
    std::vector<std::string> mesures;
};

// Elements pair up when they have the same kind and label within the same parent. Rows follow the
// baseline, and an element it lacks is placed after the neighbour it follows in its own run. The
// last argument of avec_table is 1 so that even these tiny reports can be merged by several
// threads.
TEST(Alignement, ListeParListeParGenreEtLabel)
{
    // Own times: 1 in run 1, 2 in run 2, 3 in run 3.
    const auto run = [](const std::vector<std::string>& labels, int r) { return scenario("s", sends(labels, r)); };
    // In the case with repeated labels, run 1 has q a q b and run 2 has q q a q b. Two of run 2's
    // q fill the existing rows s/q and s/q#2, and the extra one stands before a but is numbered
    // #3. The number therefore tells the order in which rows were created, not their position in
    // the table.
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

// The keys of the rows that run `run` gives, in the table's order.
std::vector<std::string> cles_du_run(const S_TABLE& table, uint32_t run)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        // Needed only to call mesure, whose return value alone decides whether the run has a
        // number on this row.
        int64_t valeur;
        if (mesure(table, ligne, run, &valeur))
            resultat.push_back(cle(table, ligne));
    }
    return resultat;
}

// reference is an index into rapports, and every other report becomes a candidate. It need not be
// 0: one case puts the baseline after the run that adds an element.
struct CasClesStables {
    const char* nom;
    std::vector<std::string> rapports;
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
    // Own times are all 1, since this test compares keys and never looks at the numbers.
    const auto run = [](const std::vector<std::string>& labels) { return scenario("s", sends(labels, 1)); };
    const std::string p_a = procedure("p", sn("a", 0, 1));
    // Pairing looks at the label and not at the contents. In the top-level case the added scenario
    // t holding d comes first, so it fills the baseline's first t and yields the new row t/d. The
    // t holding a is then the surplus one and becomes t#3, with t#3/a below it. In the case with
    // three runs, run 1's extra q takes #2, run 2 reuses that row, and its last q gets #3.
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
        // Candidates are added in run order, which matters because new occurrences are numbered in
        // the order in which the runs are merged.
        for (uint32_t r = 0; r < cas.rapports.size(); ++r)
            if (r != cas.reference)
                comparaison.candidats.push_back(r);
        // The keys that the baseline has when nothing else is merged with it. Loading the same
        // text twice gives the comparison a candidate without adding a row.
        std::vector<std::string> seule;
        avec_table({cas.rapports[cas.reference], cas.rapports[cas.reference]},
                   [&](const S_TABLE& t) { seule = cles_du_run(t, 0); });
        for (const uint32_t ouvriers : {1u, 16u})
            avec_table(
                cas.rapports,
                [&](const S_TABLE& t) {
                    // The keys must match in order as well as in content, so a baseline row that
                    // is renumbered or moved fails here.
                    EXPECT_EQ(cles_du_run(t, cas.reference), seule) << cas.nom << ", " << ouvriers;
                    // What remains after removing the baseline's keys, still in table order.
                    // Checking it too makes sure that the additions got the expected numbers and
                    // that no other row appeared.
                    std::vector<std::string> nouvelles;
                    for (const std::string& c : cles(t))
                        if (std::find(seule.begin(), seule.end(), c) == seule.end())
                            nouvelles.push_back(c);
                    EXPECT_EQ(nouvelles, cas.nouvelles) << cas.nom << ", " << ouvriers;
                },
                comparaison, ouvriers, 1);
    }
}

// A run merged by threads, each taking subtrees of the levels below the top
// one, gives the rows of a merge in one thread: new, moved and missing
// elements at every depth, own times placed in the file's order, and a
// stopped parse whose elements never reached the tree.
TEST(Alignement, FusionEnThreadsCommeEnUnSeul)
{
    // Builds one run from its number r by fixed arithmetic, so each call with the same r gives the
    // same text, while different runs share most elements and differ in a known share of them.
    const auto run = [](int r, bool arrete) {
        std::string texte;
        // The 40 scenarios share two labels, "autre" ten times and "suite" thirty times, so the
        // top level is itself a test of repeated labels.
        for (int i = 0; i < 40; ++i) {
            std::string cas;
            for (int j = 0; j < 12; ++j) {
                // The gap moves with the run: in scenario 0, run 1 lacks j = 6 and run 2 lacks j =
                // 5. A missing element in one run thus faces a present one in another.
                if ((i + j + r) % 7 == 0)
                    continue;  // missing from this run
                // In one scenario out of three the labels are rotated by r, so the same element
                // stands elsewhere in each run: position 0 holds c1 in run 1 and c2 in run 2.
                const std::string label = "c" + std::to_string((j + (i % 3 == 1 ? r : 0)) % 12);
                // The first own time carries both run and position, so a number placed on the
                // wrong row shows up: 203 comes from run 2, position 3.
                std::string corps = sn("a", 0, r * 100 + j) + sn("b" + std::to_string(j % 3), 0, i);
                // The message name follows the parity of r, so runs 1 and 3 share m1 and run 2 has
                // m0. The merge thus meets new elements two levels below the scenario.
                if (j % 4 == 0)
                    corps += procedure("p", sn("x", 0, r) + waittil("w", "m" + std::to_string(r % 2), j + r));
                // An extra SEND at places that depend on the run: j = 1, 6 and 11 in run 1, but 2
                // and 7 in run 2.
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
    // The rows of the merge in one thread, copied out of the callback, are the reference for every
    // other thread count.
    std::vector<std::string> attendues, cles_attendues;
    avec_table(rapports, [&](const S_TABLE& t) {
        attendues = mesures(t);
        cles_attendues = cles(t);
    }, {}, 1);
    // Two empty lists would compare equal, so the reference must first be shown to hold a large
    // number of rows.
    ASSERT_GT(attendues.size(), 1000u);
    for (const uint32_t ouvriers : {2u, 5u, 16u})
        avec_table(
            rapports,
            [&](const S_TABLE& t) {
                // Numbers and keys are compared apart. mesures already contains the keys, but a
                // failure on the second line as well shows at once that the rows themselves differ
                // and not just their cells.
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
        // Runs have between 20 and 32 top-level elements before the gaps: 20 for run 0, 27 for run
        // 1, 21 for run 2. The merge therefore cannot count on lists of equal length.
        const int sommets = 20 + (r * 7) % 13;
        for (int k = 0; k < sommets; ++k) {
            // In runs 3, 6 and 9 the sequence starts r places further and wraps round. Run 3 has
            // 28 places, starts at i = 3 and ends with 0, 1 and 2.
            const int i = (k + (r % 3 == 0 ? r : 0)) % sommets;  // moved in some runs
            // Run 1, for instance, lacks i = 2, 13 and 24, since 5i + 1 is then 11, 66 and 121.
            if ((i * 5 + r) % 11 == 0)
                continue;  // missing from this run
            std::string corps = sn("a" + std::to_string(i % 4), 0, r * 10 + i);
            // Each scenario gets 3 to 6 children whose labels are taken modulo 6, so they never
            // repeat within one parent, even when rotated. There are at least 3, so the child at j
            // = r % 3, which receives a SEND named after the run, always exists.
            for (int j = 0; j < 3 + (i + r) % 4; ++j)
                corps += scenario("c" + std::to_string((j + (i % 5 == r % 5 ? r : 0)) % 6),
                                  sn("b", 0, i + j) + (j == r % 3 ? sn("n" + std::to_string(r), 0, r) : ""), j + r);
            if (i % 3 == r % 3)
                corps += procedure("p", sn("x", 0, r) + waittil("w", "m" + std::to_string(r % 2), i));
            // Labels are taken modulo 17, so places 0 and 17 are both "s0": the longer runs have
            // repeated scenarios, and gaps or rotations change which of them comes first.
            texte += scenario("s" + std::to_string(i % 17), corps, i + r);
        }
        // Runs 1, 5 and 9 end with a top-level SEND that no other run has.
        if (r % 4 == 1)
            texte += sn("seul" + std::to_string(r), 0, r);
        // Run 7 opens a scenario that has no FS before YT arrives, which stops its parse. What was
        // read before must still be merged like the other runs.
        return r == 7 ? texte + "DS\n" + sn("perdu", 0, 5) + "YT\n" : texte;
    };
    std::vector<std::string> rapports;
    for (int r = 0; r < 12; ++r)
        rapports.push_back(run(r));
    S_COMPARAISON comparaison;
    // Run 4 is the first baseline and so the one whose order the table takes. Runs 0 to 3 come
    // earlier in the list but cannot be merged before it.
    comparaison.references = {4, 9};
    comparaison.candidats = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11};
    std::vector<std::string> attendues, cles_attendues;
    avec_table(rapports, [&](const S_TABLE& t) {
        attendues = mesures(t);
        cles_attendues = cles(t);
    }, comparaison, 1);
    // As above, keeps the comparisons that follow from passing on an empty or tiny table.
    ASSERT_GT(attendues.size(), 500u);
    // No run large, some of them (168 own times or more), nearly every one
    // (8 or more).
    for (const size_t temps_par_ouvrier : {size_t(1) << 30, size_t(21), size_t(1)})
        for (const uint32_t ouvriers : {2u, 5u, 16u})
            avec_table(
                rapports,
                [&](const S_TABLE& t) {
                    // The message gives the thread count and the threshold, because a failure may
                    // appear in only one of the nine combinations.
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
    // The cells stay in run order even though the baseline is the second run: a=1,2 has the
    // candidate's number first. Only the order of the rows comes from the baseline, a then b, and
    // x follows b because it does so in its own run.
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
    // Blocks of 1000 are written from the last to the first, so run 2 starts with l19000 to l19999
    // and ends with l0 to l999. Order is kept inside a block and reversed between blocks.
    for (int bloc = 19; bloc >= 0; --bloc)
        for (int i = 0; i < 1000; ++i)
            b.push_back("l" + std::to_string(bloc * 1000 + i));
    // Position 5000 is the border between two blocks, so the new label has neighbours that are far
    // apart in the baseline.
    b.insert(b.begin() + 5000, "nouveau");
    avec_table({scenario("s", sends(a, 1)), scenario("s", sends(b, 2))}, [&](const S_TABLE& t) {
        std::vector<std::string> m = mesures(t);
        // One scenario row, 20000 shared labels and the added one. Any label that failed to pair
        // would give two rows and raise this count.
        ASSERT_EQ(m.size(), 20002u);
        // Only the presence and the cells of the added row are checked, not its place. It is then
        // erased so that the remaining rows can be checked by index.
        const auto nouveau = std::find(m.begin(), m.end(), "s/nouveau=,2");
        ASSERT_NE(nouveau, m.end());
        m.erase(nouveau);
        // Row 0 is the scenario, hence the shift by one. ASSERT leaves the callback at the first
        // wrong row instead of reporting thousands of them.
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
    // Each entry of this sequence is a group of five cells, as for a table row with five runs. The
    // other one has a single number per entry.
    S_SUITE_PAR_BLOCS<S_CELLULE> large(5);
    etroite.fixe_les_blocs();
    large.fixe_les_blocs();
    // The extra 17 entries keep the count off a multiple of TAILLE_BLOC, so the end of a partly
    // used block is covered too.
    constexpr uint32_t NOMBRE = 40 * S_SUITE_PAR_BLOCS<uint32_t>::TAILLE_BLOC + 17;
    // Addresses of one entry in 1000, noted when written and compared once both sequences have
    // reached their full size.
    std::vector<const void*> places;
    for (uint32_t i = 0; i < NOMBRE; ++i) {
        etroite.push_back(i * 7u);
        // Growing by one entry at a time, then writing through entree, exercises each passage from
        // one block to the next.
        large.resize(i + 1);
        // The two members receive different numbers, the entry and the cell, so cells that
        // overlapped or were swapped would be noticed.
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
            // The values alone would still be right if entries had been copied elsewhere, so the
            // address is compared too. This matters to code that keeps pointers to entries while
            // others are being added.
            ASSERT_EQ(places[i / 1000], etroite.entree(i));
        }
    }
    // Moved, the sequence keeps its entries.
    S_SUITE_PAR_BLOCS<uint32_t> deplacee = std::move(etroite);
    // The last entry is the one furthest from the first block. Only the new owner is read, since
    // the source has been moved from.
    EXPECT_EQ(deplacee[NOMBRE - 1], (NOMBRE - 1) * 7u);
}

// The scenario's name comes from FS here, as DS has no label. The third run has no connect at all,
// so the check also covers own times when the first element is missing.
TEST(TempsPropres, LeNombreDeLaLigneAvantLaBaseDeTemps)
{
    // The connect of run 2 is 890 ms slower: zirozev's table moves every
    // later row of the scenario, the own times only connect's.
    const std::string premier = "DS\nSN \"connect\" \"gw\" \"1000\" \"10\"\nCH\nSN \"query\" \"db\" \"1100\" \"100\"\nCH\n"
                                "SN \"close\" \"db\" \"1300\" \"20\"\nFS \"S\" \"5\"\n";
    std::string second = premier;
    // The search includes both quotes, so it cannot stop on "1000" or "100" and changes only
    // connect's last field.
    second.replace(second.find("\"10\""), 4, "\"900\"");
    const std::string sans_premier = "DS\nSN \"query\" \"db\" \"1100\" \"100\"\nCH\nSN \"close\" \"db\" \"1300\" \"20\"\nFS \"S\" \"5\"\n";
    avec_table({premier, second, sans_premier}, [](const S_TABLE& t) {
        EXPECT_EQ(mesures(t), (std::vector<std::string>{"S=5,5,5", "S/connect=10,900,", "S/query=100,100,100",
                                                        "S/close=20,20,20"}));
        // zirozev's numbers stay: connect 1010 and 1900.
        S_MESURES m;
        // Row 1 is connect, after the scenario on row 0. Its usual number is the sum of both
        // fields: 1000 + 10 in the first run and 1000 + 900 in the second.
        mesure_ligne(t, 1, m);
        EXPECT_EQ(m.valeurs[0], 1010);
        EXPECT_EQ(m.valeurs[1], 1900);
        // The last argument is the position among the candidates, not the run: 0 is the second run
        // and 1 the third. Query keeps its own time of 100 in both, so neither is flagged, whereas
        // connect goes from 10 to 900.
        EXPECT_EQ(changement(t, 2, 0).drapeau, T_DRAPEAU::aucun);
        EXPECT_EQ(changement(t, 2, 1).drapeau, T_DRAPEAU::aucun);
        EXPECT_EQ(changement(t, 1, 0).drapeau, T_DRAPEAU::regression);
    });
}

// The table is built by ranges of top-level elements, several per thread:
// occurrences and scenario groups carry on from one range to the next,
// whatever the number of threads.
TEST(Table, PlagesDuNiveauSuperieur)
{
    std::string run1, run2;
    std::vector<std::string> attendues;
    // The occurrence of each label is counted here independently of the table, one counter per
    // label, to write the expected keys.
    int occurrences_s = 0, occurrences_r = 0;
    for (int i = 0; i < 90; ++i) {
        const bool r = i % 3 == 2;
        const int occurrence = r ? ++occurrences_r : ++occurrences_s;
        const std::string cle = std::string(r ? "r" : "s") + (occurrence > 1 ? "#" + std::to_string(occurrence) : "");
        // Nine scenarios, i = 0, 10 and so on up to 80, hold a nested one. Rows per top-level
        // element therefore vary, and a range cannot deduce its first row from its first element.
        const std::string imbrique = i % 10 == 0 ? scenario("n", sn("x", 0, 3)) : "";
        run1 += scenario(r ? "r" : "s", sn("a", 100 * i, 1) + imbrique + sn("b", 100 * i, 10), i);
        // The start times are moved by 7000 in the second run while a keeps its own time of 1.
        // Only b's changes, to 10 + i, so at i = 5 its row reads 10,15.
        run2 += scenario(r ? "r" : "s", sn("a", 7000 + 100 * i, 1) + imbrique + sn("b", 7000, 10 + i), i);
        attendues.push_back(cle + "=" + std::to_string(i) + "," + std::to_string(i));
        attendues.push_back(cle + "/a=1,1");
        if (!imbrique.empty()) {
            attendues.push_back(cle + "/n=1,1");
            attendues.push_back(cle + "/n/x=3,3");
        }
        attendues.push_back(cle + "/b=10," + std::to_string(10 + i));
    }
    // No expected key contains "=", so its position is the length of the key. The longest have 8
    // characters, such as "s#21/n/x".
    size_t largeur = 0;
    for (const std::string& attendue : attendues)
        largeur = std::max(largeur, attendue.find('='));
    for (uint32_t ouvriers : {1u, 3u, 16u}) {
        avec_table(
            {run1, run2},
            [&](const S_TABLE& t) {
                EXPECT_EQ(mesures(t), attendues) << ouvriers << " threads";
                // The 90 top-level scenarios and the 9 nested ones, plus one more entry. Groups
                // counted twice or lost at the border of two ranges would change the total.
                EXPECT_EQ(t.scenarios.size(), 1u + 90 + 9) << ouvriers << " threads";
                EXPECT_EQ(t.largeur_cle_maximale, largeur) << ouvriers << " threads";
            },
            {}, ouvriers);
    }
}

// a_reference and a_valeur tell whether each side has a number at all; when false, the number
// beside it is ignored. difference is in plain units, while the result under test holds twice
// that.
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

// A change is flagged only when it is strictly beyond both the percentage and the minimum. With 10
// % and a minimum of 11, 100 to 111 is not flagged because 11 is not above 11, but 112 is. For a
// PRINT a rise is a neutral change unless hausse_fatale is set, and a fall stays neutral even
// then.
TEST(Changements, SeuilPlancherEtDrapeau)
{
    using D = T_DRAPEAU;
    // From 0 there is no percentage, so the minimum alone decides, except that 0 to 0 counts as 0
    // %. A negative baseline is divided by its absolute value: -200 to -100 is +100 over 200, thus
    // +50 % and a regression. The last case needs a 64-bit difference, 4294967295 + 2147483648.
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
        // The difference is held doubled, which lets the half of a median over an even number of
        // runs stay an integer.
        EXPECT_EQ(c.difference2, 2 * cas.difference) << cas.nom;
        EXPECT_EQ(c.pourcentage_defini, cas.pourcentage_defini) << cas.nom;
        // Where the percentage is undefined the table expects 0, so callers must look at
        // pourcentage_defini to tell this from a real 0 %.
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
        // aucun is the starting point because any other flag outranks it. The two orders of
        // manquant and regression check that the result doesn't depend on which run comes first.
        D pire = D::aucun;
        for (const D d : cas.drapeaux)
            pire = pire_drapeau(pire, d);
        // The message reads two flags, so each case must have at least two.
        EXPECT_EQ(pire, cas.attendu) << nom_drapeau(cas.drapeaux[0]) << " " << nom_drapeau(cas.drapeaux[1]);
    }
}

// The two-sided p by enumerating every split of the pooled numbers.
double p_par_enumeration(const std::vector<int64_t>& x, const std::vector<int64_t>& y)
{
    std::vector<int64_t> tous = x;
    tous.insert(tous.end(), y.begin(), y.end());
    const size_t n = tous.size();
    // Tied numbers share the mean of the ranks they occupy. An element counts itself in egaux, so
    // in 5, 5, 6 both fives get 0 + (2 + 1) / 2 = 1.5 and the six gets 2 + 1 = 3.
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
    // The rank sum expected of x if both sides were alike: for 3 against 3 it is 3 * 7 / 2 = 10.5.
    // Distances from it are compared in absolute value, which makes the test two-sided.
    const double moyenne = double(x.size()) * double(n + 1) / 2;
    double loin = 0, total = 0;
    // Each mask chooses which pooled numbers play the part of x, and those of another size are
    // skipped. The work doubles with each number and the shift needs n below 32; the largest case
    // here has 11 numbers, thus 2048 masks.
    for (uint32_t masque = 0; masque < (1u << n); ++masque) {
        if (size_t(__builtin_popcount(masque)) != x.size())
            continue;
        double somme = 0;
        for (size_t i = 0; i < n; ++i)
            if (masque >> i & 1)
                somme += rangs[i];
        ++total;
        // Counts the splits at least as far from the mean as the observed one. The small margin
        // keeps equal distances equal despite rounding. For 4, 5, 6 against 1, 2, 3 the sum is 15,
        // and only 15 and 6 are 4.5 away, so p is 2 / 20 = 0.1.
        loin += std::fabs(somme - moyenne) >= std::fabs(observe - moyenne) - 1e-9;
    }
    return loin / total;
}

TEST(Statistiques, MannWhitneyExact)
{
    // The known values come from counting splits: 4 against 4 separated sides give 2 of 70, and a
    // single number above three others gives 2 of 4.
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
    // Shared by all the cases, so a p computed for one pair of sizes must not be disturbed by what
    // earlier pairs left in it.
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
    // 3 against 3: no p below 0.05, nothing flagged however large the change.
    std::vector<std::string> rapports;
    // The baselines are 100, 101, 102 and the candidates 503, 504, 505: clearly separated, yet
    // with so few runs p cannot go below 0.1.
    for (int r = 0; r < 6; ++r)
        rapports.push_back(scenario("s", sn("a", 0, r < 3 ? 100 + r : 500 + r)));
    S_COMPARAISON comparaison;
    comparaison.references = {0, 1, 2};
    comparaison.candidats = {3, 4, 5};
    avec_table(rapports, [](const S_TABLE& t) {
        EXPECT_TRUE(t.trop_peu_de_runs);
        // Said in every format.
        std::vector<std::string> noms(6, "r.rod");
        std::vector<char*> runs;
        for (std::string& nom : noms)
            runs.push_back(nom.data());
        S_PRESENTATION presentation;
        presentation.runs = runs.data();
        // CSV is checked apart because it has no room for a sentence: there the notice is in the
        // header of the flag column.
        for (const auto format : {ecrit_texte, ecrit_json, ecrit_html, ecrit_markdown}) {
            S_TAMPON tampon = tampon_en_memoire();
            format(tampon, t, presentation);
            EXPECT_NE(contenu(tampon).find("too few runs: 3 baseline and 3 candidate runs cannot give a p-value below 0.05"),
                      std::string::npos)
                << contenu(tampon).substr(0, 40);
        }
        S_TAMPON csv = tampon_en_memoire();
        ecrit_csv(csv, t, presentation);
        EXPECT_NE(contenu(csv).find(",flag (too few runs)\r\n"), std::string::npos);
        const S_CHANGEMENT c = changement(t, 1, 0);
        // The comparison is between medians, 504 and 101, and the field holds the doubled
        // difference, 806.
        EXPECT_EQ(c.difference2, 2 * (504 - 101));
        EXPECT_NEAR(c.p, 0.1, 1e-12);
        EXPECT_EQ(c.drapeau, T_DRAPEAU::aucun);
    }, comparaison);
    // With alpha raised to 0.2, the same p of 0.1 is low enough, so the notice disappears and the
    // same change becomes a regression.
    comparaison.seuils.alpha = 0.2;
    avec_table(rapports, [](const S_TABLE& t) {
        EXPECT_FALSE(t.trop_peu_de_runs);
        EXPECT_EQ(changement(t, 1, 0).drapeau, T_DRAPEAU::regression);
    }, comparaison);
}

// No sides of these sizes give a p below p_minimum, ties within and across
// the sides included, and some give it: every side of the numbers 0 to 2.
TEST(Statistiques, PValeurMinimumJamaisDepasseeEtAtteinte)
{
    // The sizes include both orders of some pairs, since p_minimum must not depend on which side
    // is the baseline. They stay small because 3 to the power n sets of numbers are tried for
    // each.
    const std::vector<std::pair<uint32_t, uint32_t>> tailles = {{1, 1}, {1, 4}, {4, 1}, {2, 2}, {2, 5},
                                                                {3, 3}, {3, 4}, {4, 3}, {1, 7}};
    S_DISTRIBUTIONS_U distributions;
    for (const auto& [nx, ny] : tailles) {
        const uint32_t n = nx + ny;
        double plus_petite = 1;
        std::vector<int64_t> nombres(n);
        for (uint32_t code = 0, fin = uint32_t(std::pow(3, n)); code < fin; ++code) {
            // The base-3 digits of code give the n numbers, lowest digit first: with n = 2, code 5
            // gives 2 then 1. Running through all codes covers every arrangement of ties; the
            // first nx numbers are one side and the rest the other.
            for (uint32_t i = 0, reste = code; i < n; ++i, reste /= 3)
                nombres[i] = reste % 3;
            plus_petite = std::min(plus_petite, p_mann_whitney(nombres.data(), nx, nombres.data() + nx, ny, distributions));
        }
        // Equality checks both halves of the promise: a smaller p found above would show the
        // minimum as too high, and a larger one as never reached.
        EXPECT_NEAR(p_minimum(nx, ny), plus_petite, 1e-12) << nx << " against " << ny;
    }
    // Beyond the exact sizes, tied sides take the normal approximation far
    // below the usual levels.
    EXPECT_LT(p_minimum(1, 30), 1e-6);
    EXPECT_LT(p_minimum(1, 40), 1e-6);
}

// trop_peu is the expected value of the table's notice, and drapeau the flag expected on the
// SEND's row.
struct CasCotesEgalites {
    const char* nom;
    uint32_t nb_references, nb_candidats;
    double alpha;
    bool trop_peu;
    T_DRAPEAU drapeau;
};

// The same own time in every baseline run and a larger one in every
// candidate run (as a counter at 0 that rises): sides of unequal sizes reach
// p below alpha with ties where they would not without, so they are not too
// few, and the rise is a regression.
TEST(Statistiques, CotesEgalesEnLeurSeinSignalees)
{
    // For 4 against 3 only 1 of 35 splits is as extreme: the three large numbers rank 6 each, 6
    // away from the mean of 12, while the lowest possible sum, 7.5, is just 4.5 away. Without ties
    // both ends would count and p would be 2/35, above 0.05. With equal sizes both ends count even
    // with ties, so 3 against 3 stays at 0.1. At alpha = 1/35 p is not strictly below, so the
    // sides are too few.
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
        for (uint32_t r = 0; r < cas.nb_references + cas.nb_candidats; ++r) {
            // The first nb_references runs are the baselines, which keeps run 0 as the run whose
            // order the table takes.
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

// Runs named in neither list are still loaded, but must have no effect on the flags. manquants is
// the number of missing rows expected.
struct CasSansCandidat {
    const char* nom;
    std::vector<uint32_t> references, candidats;
    uint64_t manquants;
};

TEST(Changements, SansCandidatRienNeManque)
{
    // Run 3 lacks "b": missing from a candidate run only when it is one.
    std::vector<std::string> rapports(3, scenario("s", sends({"a", "b"}, 5)));
    // The own times are 5 in every run, so the only difference that can be flagged is the absence
    // of b.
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
            // One missing row is expected even with 3 baselines against 1 candidate, where no p
            // can be low enough: a missing element is reported without the statistical test.
            EXPECT_EQ(resume(t).manquants, cas.manquants) << cas.nom;
            // The rows are also counted by flag, whatever the flag, so a row wrongly marked new or
            // changed would make the two totals differ.
            uint64_t signalees = 0;
            for (uint32_t ligne = 0; ligne < t.lignes.size(); ++ligne)
                signalees += drapeau_ligne(t, ligne) != T_DRAPEAU::aucun;
            EXPECT_EQ(signalees, cas.manquants) << cas.nom;
        }, comparaison);
    }
}

// The result is copied into a string because the buffer is local to the function. The two helpers
// that follow do the same for their formats.
std::string en_json(const std::string& texte)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_json(tampon, texte);
    return std::string(contenu(tampon));
}

std::string en_html(const std::string& texte)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_html(tampon, texte);
    return std::string(contenu(tampon));
}

std::string en_utf8(const std::string& texte)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_utf8(tampon, texte);
    return std::string(contenu(tampon));
}

TEST(Echappements, JsonHtmlEtUtf8)
{
    struct Cas {
        const char* nom;
        std::string texte, json, html, utf8;
    };
    const std::vector<Cas> table = {
        {"ASCII", "abc", "abc", "abc", "abc"},
        {"guillemets et barre", "a\"b\\c", "a\\\"b\\\\c", "a&quot;b\\c", "a\"b\\c"},
        {"balises", "<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>",
         "&lt;img src=x onerror=alert(1)&gt;", "<img src=x onerror=alert(1)>"},
        {"tabulation et controles", "\t\x01\x7f", "\\t\\u0001\\u007F", "\t\xE2\x90\x81\xE2\x90\xA1", "\t\x01\x7f"},
        {"UTF-8 valide garde", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"octet Latin-1 isole", "caf\xe9", "caf\\u00E9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"forme trop longue", "\xc0\xaf", "\\u00C0\\u00AF", "\xc3\x80\xc2\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogat", "\xed\xa0\x80", "\\u00ED\\u00A0\\u0080", "\xc3\xad\xc2\xa0\xc2\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"sequence coupee", "\xe2\x82", "\\u00E2\\u0082", "\xc3\xa2\xc2\x82", "\xc3\xa2\xc2\x82"},
    };
    for (const Cas& cas : table) {
        EXPECT_EQ(en_json(cas.texte), cas.json) << cas.nom;
        EXPECT_EQ(en_html(cas.texte), cas.html) << cas.nom;
        EXPECT_EQ(en_utf8(cas.texte), cas.utf8) << cas.nom;
    }
}

TEST(Formats, LabelCourtDuGraphique)
{
    // Cut between characters, never before the label: a label of
    // continuation bytes alone is 50 characters of one byte each.
    struct Cas {
        std::string label;
        size_t longueur;
    };
    // The limit is 36 bytes. After 35 letters a two-byte character would end at 37, so the cut
    // falls before it and leaves 35; after 34 it ends exactly at 36 and is kept. With continuation
    // bytes alone there is no start of a character to go back to, so the cut must stay at 36.
    for (const Cas& cas : std::vector<Cas>{{std::string(50, '\x80'), 36},
                                           {std::string(35, 'a') + "\xc3\xa9" + "zz", 35},
                                           {std::string(34, 'a') + "\xc3\xa9" + "zz", 36},
                                           {"court", 5},
                                           {"", 0}}) {
        const std::string copie = cas.label;  // no byte before it to read
        EXPECT_EQ(label_court(copie).size(), cas.longueur) << copie;
    }
}

TEST(Formats, CellulesCsv)
{
    // Labels that need quoting, that a spreadsheet would run as formulas,
    // that start with the apostrophe of that guard (so that no two cells
    // read alike once it is dropped), and that are not UTF-8; numbers stay
    // numbers.
    struct Cas {
        std::string rapport;
        const char* lignes;  // the rows after the header
    };
    // Text that starts with =, +, - or @ gets a leading apostrophe, and text that already starts
    // with one gets another, so "=w" and "'=w" stay different. "it's" is unchanged, and so is the
    // number -5. A key is guarded only by its own first character: "s/+x" needs nothing, but the
    // top-level "=x" does. The key shows a tab as "\t", while the label keeps the tab, guarded and
    // quoted.
    for (const Cas& cas :
         {Cas{scenario("s", "PT \"=HYPERLINK(1)\" \"\" \"-5\"\nPT \"+x\" \"\" \"1\"\nPT \"-y\" \"\" \"2\"\nPT \"@z\" \"\" \"3\"\n"
                            "PT \"x,y\" \"\" \"4\"\nPT \"q\"\"q\" \"\" \"5\"\nPT \" lead\" \"\" \"6\"\nPT \"caf\xe9\" \"\" \"7\"\n"
                            "PT \"'=w\" \"\" \"8\"\nPT \"'\" \"\" \"9\"\nPT \"it's\" \"\" \"10\"\n"),
              "s,SCENARIO,s,1,\r\n"
              "s/=HYPERLINK(1),PRINT,'=HYPERLINK(1),-5,\r\n"
              "s/+x,PRINT,'+x,1,\r\n"
              "s/-y,PRINT,'-y,2,\r\n"
              "s/@z,PRINT,'@z,3,\r\n"
              "\"s/x,y\",PRINT,\"x,y\",4,\r\n"
              "\"s/q\"\"q\",PRINT,\"q\"\"q\",5,\r\n"
              "s/ lead,PRINT,\" lead\",6,\r\n"
              "s/caf\\xE9,PRINT,caf\xc3\xa9,7,\r\n"
              "s/'=w,PRINT,''=w,8,\r\n"
              "s/',PRINT,'',9,\r\n"
              "s/it's,PRINT,it's,10,\r\n"},
          Cas{"VEX_\nDS\nFS \"=x\" \"1\"\nDS\nFS \"'=x\" \"2\"\nDS\nFS \"''x\" \"3\"\nDS\nFS \"\t'\" \"4\"\n",
              "'=x,SCENARIO,'=x,1,\r\n"
              "''=x,SCENARIO,''=x,2,\r\n"
              "'''x,SCENARIO,'''x,3,\r\n"
              "\\t',SCENARIO,\"'\t'\",4,\r\n"}}) {
        avec_table({cas.rapport}, [&](const S_TABLE& t) {
            S_TAMPON tampon = tampon_en_memoire();
            std::string nom = "run1.rod";
            char* runs[] = {nom.data()};
            S_PRESENTATION presentation;
            presentation.runs = runs;
            ecrit_csv(tampon, t, presentation);
            // With a single run the header has no change or flag column, so each expected row ends
            // with the empty time of a PRINT or a SCENARIO.
            EXPECT_EQ(contenu(tampon), std::string("key,type,label,value run1.rod,time run1.rod\r\n") + cas.lignes);
        });
    }
}

TEST(Formats, ChaqueFormatTientSesPromesses)
{
    // Labels that break formats written raw: Latin-1 and invalid bytes,
    // pipes, quotes, commas, control bytes, tags, a formula; in one run and
    // in sides of several runs.
    const std::string hostile = scenario(
        "s|\"<b>\"", sn("caf\xe9|x", 0, 3) + sn("=cmd,\"q\"", 0, 5) + sn("t\tc\x01\x80\xff", 0, 7) +
                       "PT \"</table><script>\" \"\" \"2\"\n" + sn("`*_[]#!~&", 0, 9));
    // The first "3" between quotes is the own time of the first SEND. Raising it to 30 gives the
    // last run one real difference, so that changes are written as well.
    std::string autre = hostile;
    autre.replace(autre.find("\"3\""), 3, "\"30\"");
    S_COMPARAISON cotes;
    cotes.references = {0, 1, 2};
    cotes.candidats = {3, 4, 5, 6};
    // The first comparison is one run against one, the second 3 baselines against 4 candidates,
    // because the writers lay out the two kinds differently.
    for (const S_COMPARAISON& comparaison : {contre_le_premier(2), cotes}) {
        const std::vector<std::string> rapports(comparaison.references.size() + comparaison.candidats.size(), hostile);
        std::vector<std::string> avec_autre = rapports;
        avec_autre.back() = autre;
        avec_table(avec_autre, [&](const S_TABLE& t) {
            // Run names reach the headers and cells as labels do, so they carry an invalid byte, a
            // comma and a pipe too.
            std::vector<std::string> noms(t.nb_runs, "run\xe9,|.rod");
            std::vector<char*> runs;
            for (std::string& nom : noms)
                runs.push_back(nom.data());
            S_PRESENTATION presentation;
            presentation.runs = runs.data();
            const auto ecrit = [&](void (*format)(S_TAMPON&, const S_TABLE&, const S_PRESENTATION&)) {
                S_TAMPON tampon = tampon_en_memoire();
                format(tampon, t, presentation);
                return std::string(contenu(tampon));
            };
            for (const auto format : {ecrit_texte, ecrit_csv, ecrit_json, ecrit_html, ecrit_markdown})
                EXPECT_EQ(verifie_utf8(ecrit(format)), "");
            EXPECT_EQ(verifie_csv(ecrit(ecrit_csv)), "");
            EXPECT_EQ(verifie_json(ecrit(ecrit_json)), "");
            EXPECT_EQ(verifie_tableaux_markdown(ecrit(ecrit_markdown)), "");
            // The checkers return an empty string when they find nothing wrong. This one is given
            // the tags that the page may use; script is not among them, so the label holding it
            // would be reported if written raw.
            EXPECT_EQ(verifie_balises_html(ecrit(ecrit_html),
                                           {"doctype", "html", "head", "meta", "title", "style", "body", "h1", "h2",
                                            "h3", "p", "b", "table", "tr", "th", "td", "span", "ul", "li", "section",
                                            "svg", "line", "rect", "text"}),
                      "");
        }, comparaison);
    }
}

TEST(Echappements, CellulesMarkdownEntieres)
{
    // A line end would end the row; a blank at either end of a cell would be
    // trimmed by the reader.
    struct Cas {
        std::string nom, cellule;
    };
    const std::vector<Cas> table = {
        {"a b.rod", "a b\\.rod"},
        {" lead.rod", "&#32;lead\\.rod"},
        {"trail.rod ", "trail\\.rod&#32;"},
        {" ", "&#32;"},
        {"new\nline.rod", "new&#10;line\\.rod"},
        {"cr\r.rod", "cr&#13;\\.rod"},
    };
    // One table serves all the cases, since only the run's name changes, and it is read when
    // writing through presentation.runs.
    avec_table({scenario("s", sn("a", 0, 3))}, [&](const S_TABLE& t) {
        for (const Cas& cas : table) {
            std::string nom = cas.nom;
            char* runs[] = {nom.data()};
            S_PRESENTATION presentation;
            presentation.runs = runs;
            S_TAMPON tampon = tampon_en_memoire();
            ecrit_markdown(tampon, t, presentation);
            const std::string texte(contenu(tampon));
            // The expected text covers a whole row from line end to line end, so a raw line break
            // in the name or a lost blank makes the search fail. Runs are numbered from 1 here.
            EXPECT_NE(texte.find("\n| 1 | " + cas.cellule + " | baseline |\n"), std::string::npos) << texte;
            EXPECT_EQ(verifie_tableaux_markdown(texte), "") << cas.cellule;
        }
    });
}

TEST(Echappements, Quotients)
{
    struct Cas {
        int64_t numerateur, denominateur;
        int decimales;
        bool signe;
        const char* texte;
    };
    // Rounding is to the nearest with halves away from zero, on both sides of it: 1/8 gives 0.13
    // and -1/8 gives -0.13. A value that rounds to zero takes no sign even when one is asked for,
    // as 1/1000 does with two decimals. With no decimals the point is left out too. The last case
    // rounds 299.99999995 up to 300.00.
    for (const Cas& cas : std::vector<Cas>{{2500, 925, 2, false, "2.70"},
                                           {2500, 925, 1, true, "+2.7"},
                                           {-17000, 177, 2, true, "-96.05"},
                                           {1, 8, 2, false, "0.13"},
                                           {-1, 8, 2, false, "-0.13"},
                                           {1, 1000, 2, true, "0.00"},
                                           {0, 1, 1, true, "0.0"},
                                           {300, 1, 0, true, "+300"},
                                           {644245094300, 2147483648, 2, false, "300.00"}}) {
        S_TAMPON tampon = tampon_en_memoire();
        ajoute_quotient(tampon, cas.numerateur, cas.denominateur, cas.decimales, cas.signe);
        EXPECT_EQ(contenu(tampon), cas.texte) << cas.numerateur << "/" << cas.denominateur;
    }
}

TEST(Formats, PValeurCommePrintf)
{
    // The p-value's four decimals are worked out in integers: they must be
    // printf's "%.4f" for every double from 0.00005 to 1, the exact halves
    // (odd multiples of 1/32) rounded to even, the neighbours of each
    // ten-thousandth and of its half, and pseudo-random values.
    std::vector<double> valeurs = {0.00005, 1.0, 0.5, 0.25, 0.05, 0.01, 0.0001};
    // Odd multiples of 1/32 are exact in binary and end in a 5 at the fifth decimal, so they are
    // true halves: 0.03125 gives 0.0312 and 0.09375 gives 0.0938.
    for (int j = 0; j < 32; j += 2)
        valeurs.push_back((j + 1) / 32.0);
    // Steps of 1/20000 fall on each ten-thousandth for even k and halfway between two for odd k.
    // The doubles just below and above are added because rounding may change from one to the next.
    for (int k = 0; k <= 20000; ++k) {
        const double v = k / 20000.0;
        for (const double w : {std::nextafter(v, 0.0), v, std::nextafter(v, 2.0)})
            valeurs.push_back(w);
    }
    // The generator starts from a fixed non-zero state, so every execution tests the same numbers.
    // A state of zero would remain zero.
    uint64_t etat = 88172645463325252u;
    for (int i = 0; i < 200000; ++i) {
        etat ^= etat << 13, etat ^= etat >> 7, etat ^= etat << 17;
        // The top 53 bits divided by 2 to the 53 give a double from 0 up to but not including 1,
        // without any rounding.
        valeurs.push_back(double(etat >> 11) / double(uint64_t(1) << 53));
    }
    for (const double p : valeurs) {
        // The neighbours of 0 and 1 and the smallest random values may fall outside the range
        // covered by the four decimals, so they are left out.
        if (p < 0.00005 || p > 1)
            continue;
        char attendu[32];
        std::snprintf(attendu, sizeof attendu, "%.4f", p);
        S_TAMPON tampon = tampon_en_memoire();
        ajoute_p(tampon, p);
        // On failure the value is shown in hexadecimal, which identifies the exact double where
        // decimals could hide the difference between neighbours.
        ASSERT_EQ(contenu(tampon), attendu) << std::hexfloat << p;
    }
    S_TAMPON tampon = tampon_en_memoire();
    // Below 0.00005 four decimals would read 0.0000, so a bound is printed instead.
    ajoute_p(tampon, 0.00004);
    EXPECT_EQ(contenu(tampon), "<0.0001");
}

TEST(Formats, LongueurDesCellulesDeChangement)
{
    // The text table's widths are worked out from a draft of each cell:
    // every pair of these numbers, halves included (medians), through the
    // signs, the percents that round up to one more digit, n/a, new and
    // missing.
    const int64_t nombres[] = {0, 1, -1, 7, -7, 9, 10, 99, 100, 1999, 2000, -2000, 9995, 10005, 2147483647,
                               -2147483648LL, 4294967295LL};
    S_SEUILS seuils;
    for (const bool a_reference : {true, false})
        for (const int64_t reference : nombres)
            for (const bool a_valeur : {true, false})
                for (const int64_t valeur : nombres)
                    for (const int64_t demi : {0, 1}) {
                        S_CHANGEMENT c = evalue_changement(ELT_SEND, a_reference, reference, a_valeur, valeur, seuils, false);
                        // Adding 1 to the doubled difference adds a half to the change, as a
                        // median between two runs can. New and missing cells have no difference,
                        // so they are left as they are.
                        c.difference2 += c.comparable ? demi : 0;
                        S_TAMPON tampon = tampon_en_memoire();
                        ajoute_changement(tampon, c);
                        // The length worked out in advance must equal the bytes really written.
                        // Shorter or longer, the columns of the text table would no longer line
                        // up.
                        ASSERT_EQ(longueur_changement(c), tampon.taille) << contenu(tampon);
                    }
}

}  // namespace
