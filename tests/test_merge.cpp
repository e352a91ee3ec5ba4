// Merge of per-file trees into the comparison tree.
#include "trees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Merges the per-file trees in order, column i for tree i, and frees them
// right away as the loader does.
std::string fusionne(std::vector<PU_ELTS_ROD> rapports)
{
    PU_ELTS_ROD global = {nullptr};
    for (T_ENTIER_POSITIF i = 0; i < rapports.size(); ++i) {
        ajoute_nieme_rapport(&global, rapports[i], i, T_ENTIER_POSITIF(rapports.size()));
        detruit_rapport(&rapports[i]);
    }
    std::string texte;
    decrit(global, 0, texte);
    detruit_rapport(&global);
    return texte;
}

TEST(Fusion, OrdreInverse)
{
    EXPECT_EQ(fusionne({liste({send("A", "1"), send("B", "2")}), liste({send("B", "3"), send("A", "4")})}),
              "SEND A [1,]\n"
              "SEND B [2,3]\n"
              "SEND A [,4]\n");
}

TEST(Fusion, ElementNouveauAjouteEnFin)
{
    EXPECT_EQ(fusionne({liste({send("A", "1"), send("C", "2")}),
                        liste({send("A", "3"), send("B", "4"), send("C", "5")})}),
              "SEND A [1,3]\n"
              "SEND C [2,]\n"
              "SEND B [,4]\n"
              "SEND C [,5]\n");
}

TEST(Fusion, ElementAbsentGardeUneCaseVide)
{
    EXPECT_EQ(fusionne({liste({send("A", "1"), send("B", "2"), send("C", "3")}),
                        liste({send("A", "4"), send("C", "5")})}),
              "SEND A [1,4]\n"
              "SEND B [2,]\n"
              "SEND C [3,5]\n");
}

TEST(Fusion, GenreLabelEtCasse)
{
    // Same label, other kind; same letters, other case: no match.
    EXPECT_EQ(fusionne({liste({send("A", "1"), print("a", "2")}), liste({print("A", "3"), print("a", "4")})}),
              "SEND A [1,]\n"
              "PRINT a [2,]\n"
              "PRINT A [,3]\n"
              "PRINT a [,4]\n");
}

TEST(Fusion, RepetitionsAligneesParOccurrence)
{
    EXPECT_EQ(fusionne({liste({send("A", "1"), send("A", "2")}), liste({send("A", "3"), send("A", "4")})}),
              "SEND A [1,3]\n"
              "SEND A [2,4]\n");
}

TEST(Fusion, ArbresIdentiquesEtSousListes)
{
    auto arbre = [](const char* v) {
        return liste({scenario("S", v, liste({send("D", v)}),
                               liste({procedure("P", liste({send("A", v)})),
                                      waittil("W", liste({message("M", v)}))}),
                               liste({print("F", v)}))});
    };
    EXPECT_EQ(fusionne({arbre("1"), arbre("2")}),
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
    EXPECT_EQ(fusionne({liste({scenario("S", "1", liste({send("X", "1")}), vide, vide)}),
                        liste({scenario("S", "2", vide, liste({send("X", "2")}), vide)})}),
              "SCENARIO S [1,2]\n"
              "  SEND X [1,]\n"
              "  SEND X [,2]\n");
}

TEST(Fusion, ProcedureNouvelleAvecToutSonContenu)
{
    EXPECT_EQ(fusionne({liste({send("A", "1")}),
                        liste({procedure("P", liste({send("B", "2"), waittil("W", liste({message("M", "3")}))}))})}),
              "SEND A [1,]\n"
              "PROCEDURE P\n"
              "  SEND B [,2]\n"
              "  WAITTIL W\n"
              "    MESSAGE M [,3]\n");
}

TEST(Fusion, CasVides)
{
    EXPECT_EQ(fusionne({vide, vide}), "");
    // A first file that gave nothing: the second file's values in column 1.
    EXPECT_EQ(fusionne({vide, liste({send("A", "1"), print("B", nullptr)})}),
              "SEND A [,1]\n"
              "PRINT B [,]\n");
    // A value-less element that matches leaves the cell empty.
    EXPECT_EQ(fusionne({liste({send("A", "1")}), liste({send("A", nullptr)})}), "SEND A [1,]\n");
}

TEST(Fusion, CopiesFraiches)
{
    PU_ELTS_ROD rapport = liste({send("A", "1")});
    PU_ELTS_ROD global = {nullptr};
    ajoute_nieme_rapport(&global, rapport, 0, 1);
    EXPECT_NE(global.u_elt->label, rapport.u_elt->label);
    EXPECT_NE(global.u_elt->valeurs[0], rapport.u_elt->valeurs[0]);
    detruit_rapport(&rapport);
    EXPECT_STREQ(global.u_elt->valeurs[0], "1");
    detruit_rapport(&global);
}

TEST(FusionDeathTest, ControlesDeCoherence)
{
    PU_ELTS_ROD global = {nullptr};
    EXPECT_DEATH(ajoute_nieme_rapport(&global, vide, 2, 2),
                 "src/arblod.cpp:[0-9]+: T_VOID ajoute_nieme_rapport\\(PU_ELTS_ROD\\*, PU_ELTS_ROD, "
                 "T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion "
                 "`pt_curseur_rapport_global && numero < nb_rods' failed");
    PU_ELTS_ROD invalide = liste({elt(T_TYPE_ROD(0), "x", "1")});
    EXPECT_DEATH(ajoute_nieme_rapport(&global, invalide, 0, 1),
                 "src/arblod.cpp:[0-9]+: T_VOID affecte_nieme_sous_elt\\(PU_ELTS_ROD, PU_ELTS_ROD, "
                 "T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `pu_elt_global.u_elt' failed");
    detruit_rapport(&invalide);
}

}  // namespace
