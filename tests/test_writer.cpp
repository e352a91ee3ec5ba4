// The rows of the load report.
#include "trees.h"
#include "output_buffer.h"
#include "table_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

TEST(Ecriture, ChiffresAuxBornes)
{
    // Every count of digits, at both its ends, with and without a sign.
    std::vector<int32_t> nombres = {INT32_MIN, INT32_MIN + 1, INT32_MAX, 0};
    for (int64_t puissance = 1; puissance <= 1000000000; puissance *= 10)
        for (int64_t nombre : {puissance - 1, puissance, puissance + 1})
            for (int64_t signe : {1, -1})
                nombres.push_back(int32_t(signe * nombre));
    for (const int32_t nombre : nombres) {
        char texte[TAILLE_NOMBRE];
        const char* fin = decimal(texte, nombre);
        EXPECT_EQ(std::string(texte, size_t(fin - texte)), std::to_string(nombre));
    }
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

// A list of elements of every kind from a budget of elements, containers
// nested up to profondeur; labels from a pool of 40, now and then one of
// the huge ones; values of every size. The structure comes from forme,
// the same for every file of a campaign so that their trees match; each
// file's values and missing elements come from valeurs.
PU_ELTS_ROD melange(Arbre& a, std::mt19937& forme, std::mt19937& valeurs, int* budget, int profondeur,
                    const std::vector<std::string>& enormes, bool avec_invalides)
{
    static const int32_t bornes[] = {0, 7, -5, INT32_MIN, INT32_MAX, 123456, -99};
    std::vector<PU_ELTS_ROD> elements;
    const int nb = int(forme() % 12) + 1;
    for (int i = 0; i < nb && *budget > 0; ++i, --*budget) {
        const unsigned genre = unsigned(forme() % (profondeur > 0 ? 10 : 5));
        std::string label = "L" + std::to_string(forme() % 40);
        if (!enormes.empty() && forme() % 40 == 0)
            label = enormes[forme() % enormes.size()];
        const int32_t valeur = valeurs() % 3 ? int32_t(valeurs() % 100000) : bornes[valeurs() % 7];
        const bool absent = valeurs() % 7 == 0;
        PU_ELTS_ROD e;
        switch (genre) {
        case 0:
        case 1:
            e = a.send(label.c_str(), valeur);
            break;
        case 2:
            e = a.message(label.c_str(), valeur);
            break;
        case 3:
            e = a.print(label.c_str(), valeur);
            break;
        case 4:
            if (!avec_invalides)
                continue;
            e = a.elt(T_TYPE_ROD(forme() % 2 ? 0 : 9), label.c_str(), valeur);
            break;
        case 5:
        case 6: {
            PU_ELTS_ROD debut = melange(a, forme, valeurs, budget, 0, enormes, avec_invalides);
            PU_ELTS_ROD corps = melange(a, forme, valeurs, budget, profondeur - 1, enormes, avec_invalides);
            PU_ELTS_ROD fin = melange(a, forme, valeurs, budget, 0, enormes, avec_invalides);
            e = a.scenario(label.c_str(), valeur, debut, corps, fin);
            break;
        }
        case 7:
        case 8:
            e = a.procedure(label.c_str(), melange(a, forme, valeurs, budget, profondeur - 1, enormes, avec_invalides));
            break;
        default:
            e = a.waittil(label.c_str(), melange(a, forme, valeurs, budget, profondeur - 1, enormes, avec_invalides));
            break;
        }
        // A file without a container would lose all below it.
        if (!absent || genre >= 5)
            elements.push_back(e);
    }
    for (size_t i = 0; i + 1 < elements.size(); ++i)
        elements[i].u_elt->suivant = elements[i + 1];
    return elements.empty() ? vide : elements[0];
}

// A top-level list of lists made by melange until the budget is spent.
PU_ELTS_ROD campagne(Arbre& a, unsigned graine, unsigned fichier, int budget, int profondeur,
                     const std::vector<std::string>& enormes, bool avec_invalides)
{
    std::mt19937 forme(graine), valeurs(graine * 31 + fichier);
    std::vector<PU_ELTS_ROD> listes;
    while (budget > 0)
        listes.push_back(melange(a, forme, valeurs, &budget, profondeur, enormes, avec_invalides));
    PU_ELTS_ROD tete = vide;
    PU_ELTS_ROD* lien = &tete;
    for (PU_ELTS_ROD liste_faite : listes)
        for (PU_ELTS_ROD e = liste_faite; e.u_elt; e = e.u_elt->suivant) {
            *lien = e;
            lien = &e.u_elt->suivant;
        }
    *lien = vide;
    return tete;
}

TEST(Ecriture, PlusieursOuvriersCommeUn)
{
    // Each table written by teams of threads with parts of every size, the
    // smallest ones making whole subtrees overflow their part: the bytes of
    // one thread.
    const std::vector<std::string> enormes = {std::string(TAILLE_SORTIE + 17, 'E'), std::string(600 << 10, 'e'),
                                              std::string(5000, 'm')};
    struct Cas {
        const char* nom;
        T_ENTIER_POSITIF nb_fichiers;
        int budget;
        int profondeur;
        std::string separateur;
        bool enormes;
    };
    const Cas table[] = {
        {"one file, tab", 1, 3000, 4, "\t", false},
        {"three files, no separator", 3, 3000, 4, "", false},
        {"three files, long separator", 3, 3000, 4, std::string(40, ';'), false},
        {"twelve files", 12, 1500, 3, ",", false},
        {"deep nesting", 2, 3000, 25, "|", false},
        {"huge labels", 2, 1500, 3, "\t", true},
        {"past the output buffer", 3, 60000, 5, "\t", false},
    };
    const S_PARTAGE_LIGNES partages[] = {{2, 1}, {3, 2}, {4, 7}, {16, 3}, {5, 1000}, {8, 64}};
    for (const Cas& cas : table) {
        Arbre global;
        std::vector<Contenu> fichiers;
        for (T_ENTIER_POSITIF i = 0; i < cas.nb_fichiers; ++i)
            fichiers.push_back([&cas, &enormes, i](Arbre& f) {
                static const std::vector<std::string> aucune;
                return campagne(f, 7, i, cas.budget, cas.profondeur, cas.enormes ? enormes : aucune, false);
            });
        compare(global, fichiers);
        // Invalid kinds do not go through the merge: a tree of its own.
        Arbre seul;
        const PU_ELTS_ROD invalides = campagne(seul, 11, 0, cas.budget, cas.profondeur, {}, true);
        for (const auto& [racine, nb_rods] : {std::pair{global.rod.racine, cas.nb_fichiers}, std::pair{invalides, 1u}}) {
            const std::string un = lignes(racine, cas.separateur.c_str(), nb_rods);
            ASSERT_GT(un.size(), 1000u) << cas.nom << (nb_rods == 1 && cas.nb_fichiers != 1 ? " (invalid kinds)" : "");
            for (const S_PARTAGE_LIGNES& partage : partages) {
                ::testing::internal::CaptureStdout();
                ecrit_table(racine.u_elt, cas.separateur.c_str(), nb_rods, partage);
                const std::string ecrit = ::testing::internal::GetCapturedStdout();
                EXPECT_TRUE(ecrit == un) << cas.nom << ", " << partage.nb_ouvriers << " threads, parts of "
                                         << partage.lignes_par_part << " rows: " << ecrit.size() << " bytes, not "
                                         << un.size();
            }
        }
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
