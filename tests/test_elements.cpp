// Element records: creation, accessors, the forms of their values, the
// release of a tree and their checks.
#include "trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

TEST(Elements, CreationDUnElementSimple)
{
    Arbre a;
    PU_ELTS_ROD e = a.send("init", 120);
    EXPECT_EQ(type_elt(e.u_elt), ELT_SEND);
    EXPECT_STREQ(label_elt(e.u_elt), "init");
    EXPECT_EQ(cellule(e.u_elt, 0), "120");
    EXPECT_EQ(cellule(e.u_elt, 1), "");
    EXPECT_EQ(suivant_elt(e.u_elt), nullptr);

    // A value is held in place, in its column only; 0 is a value like any
    // other, not an empty cell.
    Arbre b(2, 4);
    PU_ELTS_ROD m = b.message("m", 0);
    EXPECT_EQ(m.u_elt->colonne, 2u);
    for (T_ENTIER_POSITIF i = 0; i < 4; ++i)
        EXPECT_EQ(cellule(m.u_elt, i), i == 2 ? "0" : "") << i;

    for (const int32_t limite : {INT32_MIN, INT32_MAX}) {
        int32_t valeur = 7;
        ASSERT_TRUE(valeur_elt(a.print("p", limite).u_elt, 0, &valeur));
        EXPECT_EQ(valeur, limite);
    }
}

TEST(Elements, ToutesLesCellulesDUnCoup)
{
    // cases_elt answers what valeur_elt answers column by column, for a
    // value held in place, all columns in a block, a container, and columns
    // asked beyond the element's.
    Arbre global(0, 3);
    compare(global, {[](Arbre& a) { return a.send("A", -5); }, [](Arbre& a) { return a.send("B", 7); },
                     [](Arbre& a) { return a.send("A", 0); }});
    Arbre seul(2, 4);
    const std::vector<const S_ROD_COMPARE*> elements = {global.rod.racine.u_elt, suivant_elt(global.rod.racine.u_elt),
                                                        seul.message("m", 9).u_elt,
                                                        seul.procedure("P", vide).u_elt, nullptr};
    ASSERT_EQ(elements[0]->colonne, COLONNES_A_PART);
    for (const S_ROD_COMPARE* e : elements) {
        constexpr T_ENTIER_POSITIF NB = 6;
        for (const T_ENTIER_POSITIF nb : {T_ENTIER_POSITIF(2), NB}) {
            const S_CASES_ELT cases = cases_elt(e, nb);
            for (T_ENTIER_POSITIF c = 0; c < nb; ++c) {
                int32_t valeur = 0, tenue = 0;
                const bool presente = case_tenue(cases, c, &tenue);
                EXPECT_EQ(presente, valeur_elt(e, c, &valeur) == 1) << (e ? label_elt(e) : "null") << " " << c;
                if (presente) {
                    EXPECT_EQ(tenue, valeur) << (e ? label_elt(e) : "null") << " " << c;
                }
            }
        }
    }
}

TEST(Elements, ConteneursSansValeurs)
{
    Arbre a(1, 3);
    PU_ELTS_ROD p = a.procedure("P", liste({a.send("A", 1)}));
    PU_ELTS_ROD w = a.waittil("W", liste({a.message("M", 2)}));
    for (PU_ELTS_ROD c : {p, w}) {
        EXPECT_EQ(c.u_elt->colonne, AUCUNE_COLONNE);
        for (T_ENTIER_POSITIF i = 0; i < 3; ++i)
            EXPECT_EQ(cellule(c.u_elt, i), "");
    }
    EXPECT_STREQ(label_elt(fils_procedure(p.u_elt)), "A");
    EXPECT_STREQ(label_elt(fils_waittil(w.u_elt)), "M");
}

TEST(Elements, AccesseursSelonLeGenre)
{
    Arbre a;
    PU_ELTS_ROD s = a.scenario("S", 9, liste({a.send("D", 1)}), liste({a.print("E", 2)}), liste({a.print("F", 3)}));
    EXPECT_EQ(cellule(s.u_elt, 0), "9");
    EXPECT_STREQ(label_elt(debut_scenario(s.u_elt)), "D");
    EXPECT_STREQ(label_elt(elts_scenario(s.u_elt)), "E");
    EXPECT_STREQ(label_elt(fin_scenario(s.u_elt)), "F");
    EXPECT_EQ(fils_procedure(s.u_elt), nullptr);
    EXPECT_EQ(fils_waittil(s.u_elt), nullptr);

    PU_ELTS_ROD w = a.waittil("W", liste({a.message("M", 2)}));
    EXPECT_EQ(debut_scenario(w.u_elt), nullptr);
    EXPECT_EQ(fils_procedure(w.u_elt), nullptr);

    EXPECT_EQ(type_elt(nullptr), 0u);
    EXPECT_EQ(label_elt(nullptr), nullptr);
    EXPECT_EQ(cellule(nullptr, 0), "");
    EXPECT_EQ(suivant_elt(nullptr), nullptr);
    EXPECT_EQ(elts_scenario(nullptr), nullptr);
}

// The values of one element of the comparison tree, merged from the files
// that hold it.
struct CasColonnes {
    T_ENTIER_POSITIF nb_rods;
    std::vector<T_ENTIER_POSITIF> remplies;
};

std::vector<T_ENTIER_POSITIF> toutes(T_ENTIER_POSITIF nb_rods)
{
    std::vector<T_ENTIER_POSITIF> colonnes(nb_rods);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
        colonnes[i] = i;
    return colonnes;
}

const CasColonnes cas_colonnes[] = {
    {3, {1}}, {3, {0, 2}}, {3, toutes(3)},
    // Presence bits on both sides of a byte, and the last one.
    {40, {39}}, {40, {7, 8}}, {40, toutes(40)},
};

// Distinct per column, with 0 and both ends of the range among them.
int32_t valeur_de(T_ENTIER_POSITIF colonne)
{
    return colonne == 0 ? INT32_MIN : colonne == 2 ? INT32_MAX : (int32_t(colonne) - 1) * -1000;
}

TEST(Elements, ValeurEnPlacePuisToutesLesColonnes)
{
    for (const CasColonnes& cas : cas_colonnes) {
        const std::string contexte = std::to_string(cas.nb_rods) + " columns, " +
                                     ::testing::PrintToString(cas.remplies);
        std::vector<Contenu> fichiers(cas.nb_rods, [](Arbre&) { return vide; });
        for (T_ENTIER_POSITIF colonne : cas.remplies)
            fichiers[colonne] = [colonne](Arbre& f) { return liste({f.send("A", valeur_de(colonne))}); };
        Arbre global;
        compare(global, fichiers);
        const S_ELT_ROD* e = global.rod.racine.u_elt;
        ASSERT_NE(e, nullptr) << contexte;
        EXPECT_EQ(suivant_elt(e), nullptr) << contexte;
        // One value stays in place; from the second on, every column has room.
        if (cas.remplies.size() == 1) {
            EXPECT_EQ(e->colonne, cas.remplies[0]) << contexte;
        } else {
            EXPECT_EQ(e->colonne, COLONNES_A_PART) << contexte;
        }
        for (T_ENTIER_POSITIF i = 0; i <= cas.nb_rods; ++i) {
            const bool remplie = std::count(cas.remplies.begin(), cas.remplies.end(), i) != 0;
            EXPECT_EQ(cellule(e, i), remplie ? std::to_string(valeur_de(i)) : "") << contexte << ", column " << i;
        }
    }
}

// Run under LeakSanitizer or valgrind, this shows that nothing is left.
TEST(Elements, DestructionDUnArbreEntier)
{
    Arbre a;
    a.rod.racine = liste({
        a.scenario("S", 1, liste({a.send("A", 1)}),
                   liste({a.procedure("P", liste({a.waittil("W", liste({a.message("M", 2), a.message("N", 0)})),
                                                  a.print("B", 3)})),
                          a.scenario("T", 0, vide, vide, vide)}),
                   liste({a.print("C", 4)})),
        a.elt(T_TYPE_ROD(9), "invalide", 0),
        a.send("Z", 5),
        // A label larger than a block of the arena gets one of its own.
        a.print(std::string(300 * 1024, 'l').c_str(), 6),
    });
    detruit_rapport(&a.rod);
    EXPECT_EQ(a.rod.racine.u_elt, nullptr);
    EXPECT_EQ(a.rod.arene.blocs, nullptr);
    detruit_rapport(&a.rod);  // an empty tree stays empty
    detruit_rapport(nullptr);
}

TEST(ElementsDeathTest, ControlesDeCoherence)
{
    Arbre a;
    EXPECT_DEATH(cree_elt_rod(&a.rod.arene, ELT_SEND, "a", 1, 1, 1),
                 "src/arblod.cpp:[0-9]+: S_ELT_ROD\\* cree_elt_rod\\(S_ARENE_ROD\\*, T_TYPE_ROD, const char\\*, "
                 "int32_t, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `num_rod < nb_rods' failed");
    EXPECT_DEATH(cree_scenario(&a.rod.arene, "s", 0, vide, vide, vide, 0, 0),
                 "src/arblod.cpp:[0-9]+: S_SCENARIO_ROD\\* cree_scenario\\(S_ARENE_ROD\\*, const char\\*, int32_t, "
                 "PU_ELTS_ROD, PU_ELTS_ROD, PU_ELTS_ROD, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion "
                 "`num_rod < nb_rods' failed");
    EXPECT_DEATH(affecte_nouveau_elt_rod(vide, ELT_SEND, "a", 0, 0, 1),
                 "src/arblod.cpp:[0-9]+: T_VOID affecte_nouveau_elt_rod\\(PU_ELTS_ROD, T_TYPE_ROD, const char\\*, "
                 "int32_t, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `noeud.u_elt' failed");
}

}  // namespace
