// The rows of the load report.
#include "trees.h"
#include "output_buffer.h"
#include "table_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The rows written for a list.
std::string lignes(PU_ELTS_ROD tete, const char* separateur, T_ENTIER_POSITIF nb_rods)
{
    ::testing::internal::CaptureStdout();
    affiche_rapport(tete.u_elt, separateur, nb_rods, 1);
    return ::testing::internal::GetCapturedStdout();
}

// The rows of the comparison tree of the files.
std::string lignes(const std::vector<Contenu>& fichiers, const char* separateur)
{
    Arbre global;
    compare(global, fichiers);
    return lignes(global.rod.racine, separateur, T_ENTIER_POSITIF(fichiers.size()));
}

TEST(Ecriture, CasesEtSeparateurs)
{
    const std::vector<Contenu> fichiers = {[](Arbre& f) { return liste({f.send("init", 120)}); },
                                           [](Arbre&) { return vide; },
                                           [](Arbre& f) { return liste({f.send("init", 130)}); }};
    EXPECT_EQ(lignes(fichiers, "\t"), "SEND\tinit\t120\t\t130\n");
    EXPECT_EQ(lignes(fichiers, ";;"), "SEND;;init;;120;;;;130\n");
    EXPECT_EQ(lignes(fichiers, ""), "SENDinit120130\n");
}

TEST(Ecriture, NombresEnDecimal)
{
    EXPECT_EQ(lignes({[](Arbre& f) { return liste({f.print("p", 7)}); },
                      [](Arbre& f) { return liste({f.print("p", 0)}); },
                      [](Arbre& f) { return liste({f.print("p", -5)}); }},
                     ","),
              "PRINT,p,7,0,-5\n");
    EXPECT_EQ(lignes({[](Arbre& f) { return liste({f.print("p", INT32_MIN)}); },
                      [](Arbre& f) { return liste({f.print("p", INT32_MAX)}); }},
                     ","),
              "PRINT,p,-2147483648,2147483647\n");
    // Columns beyond the element's own are empty cells.
    Arbre a;
    EXPECT_EQ(lignes(liste({a.message("m", 1)}), ",", 3), "MESSAGE,m,1,,\n");
}

TEST(Ecriture, GenresEtParcoursEnProfondeur)
{
    Arbre a;
    PU_ELTS_ROD arbre = liste({
        a.scenario("S", 10, liste({a.send("D", 1)}),
                   liste({a.procedure("P", liste({a.send("A", 2)})),
                          a.waittil("W", liste({a.message("M1", 3), a.message("M2", 4)})),
                          a.scenario("T", 5, vide, vide, vide)}),
                   liste({a.print("F", 6)})),
        a.print("B", 7),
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
    Arbre a;
    EXPECT_EQ(lignes(liste({a.send("A", 1), a.elt(T_TYPE_ROD(7), "x", 2), a.elt(T_TYPE_ROD(0), "y", 3),
                            a.send("B", 4)}),
                     "\t", 1),
              "SEND\tA\t1\nErreur...\nErreur...\nSEND\tB\t4\n");
    EXPECT_EQ(lignes(vide, "\t", 3), "");
    // A procedure without content writes nothing.
    EXPECT_EQ(lignes(liste({a.procedure("P", vide)}), "\t", 1), "");
}

TEST(Ecriture, SortiePlusGrandeQueLeTampon)
{
    // Rows past the writer's buffer, cut at every kind of place, and a piece
    // larger than the buffer on its own.
    Arbre a;
    std::vector<PU_ELTS_ROD> elements;
    std::string attendu;
    for (int32_t i = 0; i < 150000; ++i) {
        const int32_t valeur = i % 3 ? i * 7919 : -i;
        elements.push_back(a.send(std::string(size_t(i % 11), 'l').c_str(), valeur));
        attendu += "SEND\t" + std::string(size_t(i % 11), 'l') + "\t" + std::to_string(valeur) + "\n";
    }
    const std::string grand(3 << 20, 'g');
    elements.push_back(a.print(grand.c_str(), 1));
    attendu += "PRINT\t" + grand + "\t1\n";
    for (size_t i = 0; i + 1 < elements.size(); ++i)
        elements[i].u_elt->suivant = elements[i + 1];
    const std::string ecrit = lignes(elements[0], "\t", 1);
    EXPECT_EQ(ecrit.size(), attendu.size());
    EXPECT_TRUE(ecrit == attendu);
}

TEST(Ecriture, NombreAuBordDuTampon)
{
    // A number arriving when the writer's buffer has just fewer bytes left
    // than its longest text, exactly that many, or one more: the buffer
    // never holds more than its size, and the bytes come out in order.
    for (const size_t reste : {TAILLE_NOMBRE - 1, TAILLE_NOMBRE, TAILLE_NOMBRE + 1})
        for (const int32_t nombre : {INT32_MIN, INT32_MAX, 0}) {
            const std::string remplissage(TAILLE_SORTIE - reste, 'r');
            ::testing::internal::CaptureStdout();
            S_SORTIE_ROD sortie = ouvre_sortie();
            ecrit_piece(&sortie, remplissage.data(), remplissage.size(), "%s");
            ecrit_nombre(&sortie, nombre);
            EXPECT_LE(sortie.utilises, TAILLE_SORTIE) << reste << " bytes left, " << nombre;
            ecrit_piece(&sortie, "\n", 1, "\n");
            ferme_sortie(&sortie);
            const std::string ecrit = ::testing::internal::GetCapturedStdout();
            EXPECT_TRUE(ecrit == remplissage + std::to_string(nombre) + "\n") << reste << " bytes left, " << nombre;
        }
}

TEST(EcritureDeathTest, SeparateurAbsent)
{
    Arbre a;
    PU_ELTS_ROD e = a.send("A", 1);
    EXPECT_DEATH(affiche_rapport(e.u_elt, nullptr, 1, 4),
                 "src/table_writer.cpp:[0-9]+: T_VOID affiche_rapport\\(S_ROD_COMPARE\\*, const char\\*, "
                 "T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `separateur' failed");
}

}  // namespace
