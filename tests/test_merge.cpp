// Merge of per-file trees into the comparison tree.
#include "merge_steps.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The comparison tree of the files, file i in column i, described.
std::string fusionne(const std::vector<Contenu>& fichiers)
{
    Arbre global;
    compare(global, fichiers);
    return decrit(global.rod.racine);
}

TEST(Fusion, OrdreInverse)
{
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1), f.send("B", 2)}); },
                        [](Arbre& f) { return liste({f.send("B", 3), f.send("A", 4)}); }}),
              "SEND A [1,]\n"
              "SEND B [2,3]\n"
              "SEND A [,4]\n");
}

TEST(Fusion, ElementNouveauAjouteEnFin)
{
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1), f.send("C", 2)}); },
                        [](Arbre& f) { return liste({f.send("A", 3), f.send("B", 4), f.send("C", 5)}); }}),
              "SEND A [1,3]\n"
              "SEND C [2,]\n"
              "SEND B [,4]\n"
              "SEND C [,5]\n");
}

TEST(Fusion, ElementAbsentGardeUneCaseVide)
{
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1), f.send("B", 2), f.send("C", 3)}); },
                        [](Arbre& f) { return liste({f.send("A", 4), f.send("C", 5)}); }}),
              "SEND A [1,4]\n"
              "SEND B [2,]\n"
              "SEND C [3,5]\n");
}

TEST(Fusion, GenreLabelEtCasse)
{
    // Same label, other kind; same letters, other case: no match.
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1), f.print("a", 2)}); },
                        [](Arbre& f) { return liste({f.print("A", 3), f.print("a", 4)}); }}),
              "SEND A [1,]\n"
              "PRINT a [2,]\n"
              "PRINT A [,3]\n"
              "PRINT a [,4]\n");
}

TEST(Fusion, RepetitionsAligneesParOccurrence)
{
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1), f.send("A", 2)}); },
                        [](Arbre& f) { return liste({f.send("A", 3), f.send("A", 4)}); }}),
              "SEND A [1,3]\n"
              "SEND A [2,4]\n");
}

TEST(Fusion, ArbresIdentiquesEtSousListes)
{
    auto arbre = [](int32_t v) {
        return [v](Arbre& f) {
            return liste({f.scenario("S", v, liste({f.send("D", v)}),
                                     liste({f.procedure("P", liste({f.send("A", v)})),
                                            f.waittil("W", liste({f.message("M", v)}))}),
                                     liste({f.print("F", v)}))});
        };
    };
    EXPECT_EQ(fusionne({arbre(1), arbre(2)}),
              "SCENARIO S [1,2]\n"
              "  SEND D [1,2]\n"
              "  PROCEDURE P\n"
              "    SEND A [1,2]\n"
              "  WAITTIL W\n"
              "    MESSAGE M [1,2]\n"
              "  PRINT F [1,2]\n");
}

TEST(Fusion, ListesDUnScenarioFusionneesDeuxADeux)
{
    // The same SEND in the start block of one file and in the body of the
    // other stays two elements.
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.scenario("S", 1, liste({f.send("X", 1)}), vide, vide)}); },
                        [](Arbre& f) { return liste({f.scenario("S", 2, vide, liste({f.send("X", 2)}), vide)}); }}),
              "SCENARIO S [1,2]\n"
              "  SEND X [1,]\n"
              "  SEND X [,2]\n");
}

TEST(Fusion, ProcedureNouvelleAvecToutSonContenu)
{
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1)}); },
                        [](Arbre& f) {
                            return liste({f.procedure(
                                "P", liste({f.send("B", 2), f.waittil("W", liste({f.message("M", 3)}))}))});
                        }}),
              "SEND A [1,]\n"
              "PROCEDURE P\n"
              "  SEND B [,2]\n"
              "  WAITTIL W\n"
              "    MESSAGE M [,3]\n");
}

TEST(Fusion, CasVides)
{
    const Contenu rien = [](Arbre&) { return vide; };
    EXPECT_EQ(fusionne({rien, rien}), "");
    // A first file that gave nothing: the second file's values in column 1.
    EXPECT_EQ(fusionne({rien, [](Arbre& f) { return liste({f.send("A", 1), f.print("B", 0)}); }}),
              "SEND A [,1]\n"
              "PRINT B [,0]\n");
    // An empty list of a matched element takes the file's list whole.
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.procedure("P", vide)}); },
                        [](Arbre& f) { return liste({f.procedure("P", liste({f.send("A", 2)}))}); }}),
              "PROCEDURE P\n"
              "  SEND A [,2]\n");
}

TEST(Fusion, TroisFichiers)
{
    // What moved from a file takes the values of the files after it.
    EXPECT_EQ(fusionne({[](Arbre& f) { return liste({f.send("A", 1)}); },
                        [](Arbre& f) { return liste({f.send("B", 2)}); },
                        [](Arbre& f) { return liste({f.send("A", 3), f.send("B", 4), f.send("C", 5)}); }}),
              "SEND A [1,,3]\n"
              "SEND B [,2,4]\n"
              "SEND C [,,5]\n");
}

// The per-file tree is consumed: left empty, its arena released or taken
// over. The list that matched nothing moves into the comparison tree as it
// is when most of the file is new, and is copied when most of it matched, so
// that the comparison tree need not keep the whole per-file arena.
TEST(Fusion, ListeDeplaceeOuRecopiee)
{
    Arbre global(0, 2);
    S_INDEX_COMPARAISON index;
    {
        Arbre rapport(0, 2);
        rapport.rod.racine = liste({rapport.send("A", 1), rapport.send("B", 2), rapport.send("C", 3),
                                    rapport.send("G", 4), rapport.send("H", 5)});
        const S_ELT_ROD* const premier = rapport.rod.racine.u_elt;
        ajoute_nieme_rapport(&global.rod, &index, &rapport.rod, 0, 2);
        EXPECT_EQ(global.rod.racine.u_elt, premier);  // moved, not copied
        EXPECT_EQ(rapport.rod.racine.u_elt, nullptr);
        EXPECT_EQ(rapport.rod.arene.blocs, nullptr);
    }
    {
        Arbre rapport(1, 2);
        PU_ELTS_ROD nouveau = rapport.scenario("T", 6, liste({rapport.send("D", 7)}), liste({rapport.print("E", 8)}),
                                               liste({rapport.message("F", 9)}));
        rapport.rod.racine = liste({rapport.send("A", 10), rapport.send("B", 11), rapport.send("C", 12),
                                    rapport.send("G", 13), rapport.send("H", 14), nouveau});
        const auto adresse_nouveau = reinterpret_cast<uintptr_t>(nouveau.u_elt);
        ajoute_nieme_rapport(&global.rod, &index, &rapport.rod, 1, 2);
        EXPECT_EQ(rapport.rod.racine.u_elt, nullptr);
        EXPECT_NE(rapport.rod.arene.blocs, nullptr);  // kept for detruit_rapport
        detruit_rapport(&rapport.rod);
        const S_ELT_ROD* copie = global.rod.racine.u_elt;
        while (suivant_elt(copie))
            copie = suivant_elt(copie);
        EXPECT_NE(reinterpret_cast<uintptr_t>(copie), adresse_nouveau);  // copied
    }
    // Read after the per-file arenas are gone.
    EXPECT_EQ(decrit(global.rod.racine),
              "SEND A [1,10]\n"
              "SEND B [2,11]\n"
              "SEND C [3,12]\n"
              "SEND G [4,13]\n"
              "SEND H [5,14]\n"
              "SCENARIO T [,6]\n"
              "  SEND D [,7]\n"
              "  PRINT E [,8]\n"
              "  MESSAGE F [,9]\n");
}

TEST(FusionDeathTest, ControlesDeCoherence)
{
    Arbre global;
    Arbre rapport;
    S_INDEX_COMPARAISON index;
    EXPECT_DEATH(ajoute_nieme_rapport(&global.rod, &index, &rapport.rod, 2, 2),
                 "src/arblod.cpp:[0-9]+: T_VOID ajoute_nieme_rapport\\(S_ARBRE_ROD\\*, S_INDEX_COMPARAISON\\*, "
                 "S_ARBRE_ROD\\*, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `global && index && numero < "
                 "nb_rods' failed");
    EXPECT_DEATH(ajoute_nieme_rapport(&global.rod, nullptr, &rapport.rod, 0, 2),
                 "Assertion `global && index && numero < nb_rods' failed");
    S_FUSION_ROD fusion{&global.rod, index.listes.get(), 0, {}, {}};
    PU_ELTS_ROD send = rapport.send("x", 1);
    EXPECT_DEATH(affecte_nieme_sous_elt(&fusion, vide, send),
                 "src/arblod.cpp:[0-9]+: T_VOID affecte_nieme_sous_elt\\(S_FUSION_ROD\\*, PU_ELTS_ROD, "
                 "PU_ELTS_ROD\\): Assertion `pu_elt_global.u_elt' failed");
    EXPECT_DEATH(affecte_nieme_sous_elt(&fusion, rapport.print("x", 1), send),
                 "Assertion `pu_elt_global.u_elt->type == pt_elt_rapport.u_elt->type' failed");
    EXPECT_DEATH(affecte_nieme_sous_elt(&fusion, rapport.send("X", 1), send),
                 "Assertion `!strcmp \\(pu_elt_global.u_elt->label, pt_elt_rapport.u_elt->label\\)' failed");
}

}  // namespace
