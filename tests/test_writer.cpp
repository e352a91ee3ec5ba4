// The rows of the load report.
#include "trees.h"
#include "zirozev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows written for a tree, which is freed afterwards.
std::string lignes(PU_ELTS_ROD arbre, const char* separateur, T_ENTIER_POSITIF nb_rods)
{
    ::testing::internal::CaptureStdout();
    affiche_rapport(arbre.u_elt, const_cast<char*>(separateur), nb_rods);
    detruit_rapport(&arbre);
    return ::testing::internal::GetCapturedStdout();
}

PU_ELTS_ROD trois_colonnes(T_TYPE_ROD type, const char* label, const char* v0, const char* v1, const char* v2)
{
    PU_ELTS_ROD e = elt(type, label, v0, 0, 3);
    e.u_elt->valeurs[1] = texte(v1);
    e.u_elt->valeurs[2] = texte(v2);
    return e;
}

TEST(Ecriture, CasesEtSeparateurs)
{
    EXPECT_EQ(lignes(liste({trois_colonnes(ELT_SEND, "init", "120", nullptr, "130")}), "\t", 3),
              "SEND\tinit\t120\t\t130\n");
    EXPECT_EQ(lignes(liste({trois_colonnes(ELT_SEND, "init", "120", nullptr, "130")}), ";;", 3),
              "SEND;;init;;120;;;;130\n");
    EXPECT_EQ(lignes(liste({trois_colonnes(ELT_SEND, "init", "120", nullptr, "130")}), "", 3),
              "SENDinit120130\n");
}

TEST(Ecriture, ValeursLuesCommeDesEntiers)
{
    EXPECT_EQ(lignes(liste({trois_colonnes(ELT_PRINT, "p", "+007", "12abc", "abc")}), ",", 3), "PRINT,p,7,12,0\n");
    EXPECT_EQ(lignes(liste({trois_colonnes(ELT_PRINT, "p", " -5", "4294967297", "-2147483649")}), ",", 3),
              "PRINT,p,-5,1,2147483647\n");
    // Columns beyond the element's own slots are empty cells.
    EXPECT_EQ(lignes(liste({message("m", "1")}), ",", 3), "MESSAGE,m,1,,\n");
}

TEST(Ecriture, GenresEtParcoursEnProfondeur)
{
    PU_ELTS_ROD arbre = liste({
        scenario("S", "10", liste({send("D", "1")}),
                 liste({procedure("P", liste({send("A", "2")})),
                        waittil("W", liste({message("M1", "3"), message("M2", "4")})),
                        scenario("T", "5", vide, vide, vide)}),
                 liste({print("F", "6")})),
        print("B", "7"),
    });
    EXPECT_EQ(lignes(arbre, "|", 1),
              "SCENARIO|S|10\n"
              "SEND|D|1\n"
              "SEND|A|2\n"
              "MESSAGE|M1|3\n"
              "MESSAGE|M2|4\n"
              "SCENARIO|T|5\n"
              "PRINT|F|6\n"
              "PRINT|B|7\n");
}

TEST(Ecriture, GenreInvalideEtArbreVide)
{
    EXPECT_EQ(lignes(liste({send("A", "1"), elt(T_TYPE_ROD(7), "x", "2"), elt(T_TYPE_ROD(0), "y", "3"),
                            send("B", "4")}),
                     "\t", 1),
              "SEND\tA\t1\nErreur...\nErreur...\nSEND\tB\t4\n");
    EXPECT_EQ(lignes(vide, "\t", 3), "");
    // A procedure without content writes nothing.
    EXPECT_EQ(lignes(liste({procedure("P", vide)}), "\t", 1), "");
}

TEST(EcritureDeathTest, ElementOuSeparateurAbsent)
{
    PU_ELTS_ROD e = send("A", "1");
    EXPECT_DEATH(affiche_valeurs(e.u_elt, nullptr, 1),
                 "src/zirozev.cpp:[0-9]+: T_VOID affiche_valeurs\\(S_ROD_COMPARE\\*, char\\*, T_ENTIER_POSITIF\\): "
                 "Assertion `rapport && separateur' failed");
    detruit_rapport(&e);
}

}  // namespace
