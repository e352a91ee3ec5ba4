// Element records: creation, accessors, destruction and their checks.
#include "trees.h"

#include <gtest/gtest.h>

namespace {

TEST(Elements, CreationDUnElementSimple)
{
    PU_ELTS_ROD e = elt(ELT_SEND, "init", "120");
    EXPECT_EQ(type_elt(e.u_elt), ELT_SEND);
    EXPECT_STREQ(label_elt(e.u_elt), "init");
    EXPECT_EQ(cellule(e.u_elt, 0), "120");
    EXPECT_EQ(cellule(e.u_elt, 1), "");
    EXPECT_EQ(suivant_elt(e.u_elt), nullptr);
    detruit_rapport(&e);
    EXPECT_EQ(e.u_elt, nullptr);

    PU_ELTS_ROD m = elt(ELT_MESSAGE, "m", "5", 2, 4);
    ASSERT_EQ(m.u_elt->nb_valeurs, 4u);
    for (T_ENTIER_POSITIF i = 0; i < 4; ++i)
        EXPECT_EQ(cellule(m.u_elt, i) != "", i == 2) << i;
    detruit_rapport(&m);

    // A missing value is an empty slot, not an error.
    PU_ELTS_ROD sans_valeur = elt(ELT_PRINT, "p", nullptr);
    EXPECT_EQ(cellule(sans_valeur.u_elt, 0), "");
    detruit_rapport(&sans_valeur);
}

TEST(Elements, ConteneursSansValeurs)
{
    PU_ELTS_ROD p = procedure("P", liste({send("A", "1")}));
    PU_ELTS_ROD w = waittil("W", liste({message("M", "2")}));
    for (PU_ELTS_ROD c : {p, w}) {
        EXPECT_EQ(c.u_elt->nb_valeurs, 0u);
        EXPECT_EQ(c.u_elt->valeurs, nullptr);
        EXPECT_EQ(cellule(c.u_elt, 0), "");
    }
    EXPECT_STREQ(label_elt(fils_procedure(p.u_elt)), "A");
    EXPECT_STREQ(label_elt(fils_waittil(w.u_elt)), "M");
    detruit_rapport(&p);
    detruit_rapport(&w);
}

TEST(Elements, AccesseursSelonLeGenre)
{
    PU_ELTS_ROD s = scenario("S", "9", liste({send("D", "1")}), liste({print("E", "2")}),
                             liste({print("F", "3")}));
    EXPECT_STREQ(label_elt(debut_scenario(s.u_elt)), "D");
    EXPECT_STREQ(label_elt(elts_scenario(s.u_elt)), "E");
    EXPECT_STREQ(label_elt(fin_scenario(s.u_elt)), "F");
    EXPECT_EQ(fils_procedure(s.u_elt), nullptr);
    EXPECT_EQ(fils_waittil(s.u_elt), nullptr);

    PU_ELTS_ROD w = waittil("W", liste({message("M", "2")}));
    EXPECT_EQ(debut_scenario(w.u_elt), nullptr);
    EXPECT_EQ(fils_procedure(w.u_elt), nullptr);

    EXPECT_EQ(type_elt(nullptr), 0u);
    EXPECT_EQ(label_elt(nullptr), nullptr);
    EXPECT_EQ(cellule(nullptr, 0), "");
    EXPECT_EQ(suivant_elt(nullptr), nullptr);
    EXPECT_EQ(elts_scenario(nullptr), nullptr);
    detruit_rapport(&s);
    detruit_rapport(&w);
}

// Run under LeakSanitizer or valgrind, this shows that nothing is left.
TEST(Elements, DestructionDUnArbreEntier)
{
    PU_ELTS_ROD arbre = liste({
        scenario("S", "1", liste({send("A", "1")}),
                 liste({procedure("P", liste({waittil("W", liste({message("M", "2"), message("N", nullptr)})),
                                              print("B", "3")})),
                        scenario("T", nullptr, vide, vide, vide)}),
                 liste({print("C", "4")})),
        elt(T_TYPE_ROD(9), "invalide", "0"),
        send("Z", "5"),
    });
    detruit_rapport(&arbre);
    EXPECT_EQ(arbre.u_elt, nullptr);
    detruit_rapport(&arbre);  // a null head stays null
    detruit_rapport(nullptr);
}

TEST(ElementsDeathTest, ControlesDeCoherence)
{
    EXPECT_DEATH(cree_elt_rod(ELT_SEND, texte("a"), texte("1"), 1, 1),
                 "src/arblod.cpp:[0-9]+: S_ELT_ROD\\* cree_elt_rod\\(T_TYPE_ROD, char\\*, char\\*, "
                 "T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `num_rod < nb_rods' failed");
    EXPECT_DEATH(cree_scenario(texte("s"), nullptr, vide, vide, vide, 0, 0),
                 "src/arblod.cpp:[0-9]+: S_SCENARIO_ROD\\* cree_scenario\\(char\\*, char\\*, PU_ELTS_ROD, "
                 "PU_ELTS_ROD, PU_ELTS_ROD, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion "
                 "`num_rod < nb_rods' failed");
    EXPECT_DEATH(affecte_nouveau_elt_rod(vide, ELT_SEND, nullptr, nullptr, 0, 1),
                 "src/arblod.cpp:[0-9]+: T_VOID affecte_nouveau_elt_rod\\(PU_ELTS_ROD, T_TYPE_ROD, "
                 "char\\*, char\\*, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `noeud.u_elt' failed");
    EXPECT_DEATH(detruit_sous_rapport(vide),
                 "src/arblod.cpp:[0-9]+: T_VOID detruit_sous_rapport\\(PU_ELTS_ROD\\): Assertion "
                 "`rapport.u_elt' failed");
}

}  // namespace
