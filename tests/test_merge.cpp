// Merge of per-file trees into the comparison tree.
#include "merge_steps.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The comparison tree of the files, file i in column i, described.
std::string fusionne(const std::vector<Contenu>& fichiers)
{
    Arbre global;
    compare(global, fichiers);
    return decrit(global.rod.racine, T_ENTIER_POSITIF(fichiers.size()));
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
    S_EQUIPE_FUSION equipe{S_REGLAGES_FUSION{}};
    {
        Arbre rapport(0, 2);
        rapport.rod.racine = liste({rapport.send("A", 1), rapport.send("B", 2), rapport.send("C", 3),
                                    rapport.send("G", 4), rapport.send("H", 5)});
        const S_ELT_ROD* const premier = rapport.rod.racine.u_elt;
        ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, 0, 2);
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
        ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, 1, 2);
        EXPECT_EQ(rapport.rod.racine.u_elt, nullptr);
        EXPECT_NE(rapport.rod.arene.blocs, nullptr);  // kept for detruit_rapport
        detruit_rapport(&rapport.rod);
        const S_ELT_ROD* copie = global.rod.racine.u_elt;
        while (suivant_elt(copie))
            copie = suivant_elt(copie);
        EXPECT_NE(reinterpret_cast<uintptr_t>(copie), adresse_nouveau);  // copied
    }
    // Read after the per-file arenas are gone.
    EXPECT_EQ(decrit(global.rod.racine, 2),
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

// An element of a file as the tests below describe it: kind, label, value
// and child lists (start, body and end of a scenario; the one list of a
// procedure or a WAITTIL).
struct Element {
    T_TYPE_ROD type;
    std::string label;
    int32_t valeur;
    std::vector<std::vector<Element>> listes;
};
using Fichier = std::vector<Element>;

Element plat(T_TYPE_ROD type, const std::string& label, int32_t valeur = 0)
{
    return {type, label, valeur, {}};
}

Element procedure(const std::string& label, std::vector<Element> fils)
{
    return {ELT_PROCEDURE, label, 0, {std::move(fils)}};
}

// n SEND elements labelled prefix0, prefix1...
std::vector<Element> suite_de_sends(const std::string& prefixe, int n)
{
    std::vector<Element> elements;
    for (int i = 0; i < n; ++i)
        elements.push_back(plat(ELT_SEND, prefixe + std::to_string(i), i));
    return elements;
}

PU_ELTS_ROD construit(Arbre& f, const std::vector<Element>& elements)
{
    PU_ELTS_ROD tete = vide;
    PU_ELTS_ROD* lien = &tete;
    for (const Element& e : elements) {
        PU_ELTS_ROD h;
        switch (e.type) {
        case ELT_SCENARIO:
            h = f.scenario(e.label.c_str(), e.valeur, construit(f, e.listes[0]), construit(f, e.listes[1]),
                           construit(f, e.listes[2]));
            break;
        case ELT_PROCEDURE: h = f.procedure(e.label.c_str(), construit(f, e.listes[0])); break;
        case ELT_WAITTIL: h = f.waittil(e.label.c_str(), construit(f, e.listes[0])); break;
        default: h = f.elt(e.type, e.label.c_str(), e.valeur); break;
        }
        *lien = h;
        lien = &h.u_elt->suivant;
    }
    return tete;
}

// The reference merge: a comparison element with its cells by column.
struct Noeud {
    T_TYPE_ROD type;
    std::string label;
    std::map<T_ENTIER_POSITIF, int32_t> cellules;
    std::vector<std::vector<Noeud>> listes;
};

bool a_des_valeurs(T_TYPE_ROD type)
{
    return type != ELT_PROCEDURE && type != ELT_WAITTIL;
}

Noeud noeud_de(const Element& e, T_ENTIER_POSITIF colonne)
{
    Noeud n{e.type, e.label, {}, {}};
    if (a_des_valeurs(e.type))
        n.cellules[colonne] = e.valeur;
    for (const std::vector<Element>& liste : e.listes) {
        n.listes.emplace_back();
        for (const Element& fils : liste)
            n.listes.back().push_back(noeud_de(fils, colonne));
    }
    return n;
}

// Each element of the file matches the first one of its kind and label from
// the cursor on, by index in a vector; the rest of the file's list goes to
// the end at its first element without a match.
void fusionne_reference(std::vector<Noeud>& comparaison, const std::vector<Element>& fichier, T_ENTIER_POSITIF colonne)
{
    size_t curseur = 0;
    for (size_t i = 0; i < fichier.size(); ++i) {
        size_t j = curseur;
        while (j < comparaison.size() &&
               (comparaison[j].type != fichier[i].type || comparaison[j].label != fichier[i].label))
            ++j;
        if (j == comparaison.size()) {
            for (; i < fichier.size(); ++i)
                comparaison.push_back(noeud_de(fichier[i], colonne));
            return;
        }
        if (a_des_valeurs(fichier[i].type))
            comparaison[j].cellules[colonne] = fichier[i].valeur;
        for (size_t l = 0; l < fichier[i].listes.size(); ++l)
            fusionne_reference(comparaison[j].listes[l], fichier[i].listes[l], colonne);
        curseur = j + 1;
    }
}

// As decrit describes the comparison tree.
void decrit_reference(const std::vector<Noeud>& liste, int profondeur, T_ENTIER_POSITIF nb_rods, std::string& texte)
{
    static const char* const genres[] = {"?", "MESSAGE", "SEND", "PRINT", "PROCEDURE", "SCENARIO", "WAITTIL"};
    for (const Noeud& n : liste) {
        texte += std::string(2 * profondeur, ' ') + genres[n.type] + ' ' + n.label;
        for (T_ENTIER_POSITIF i = 0; a_des_valeurs(n.type) && i < nb_rods; ++i) {
            const auto cellule = n.cellules.find(i);
            texte += (i ? "," : " [") +
                     (cellule == n.cellules.end() ? std::string() : std::to_string(cellule->second)) +
                     (i + 1 == nb_rods ? "]" : "");
        }
        texte += '\n';
        for (const std::vector<Noeud>& fille : n.listes)
            decrit_reference(fille, profondeur + 1, nb_rods, texte);
    }
}

std::string reference(const std::vector<Fichier>& fichiers)
{
    std::vector<Noeud> comparaison;
    for (size_t i = 0; i < fichiers.size(); ++i)
        fusionne_reference(comparaison, fichiers[i], T_ENTIER_POSITIF(i));
    std::string texte;
    decrit_reference(comparaison, 0, T_ENTIER_POSITIF(fichiers.size()), texte);
    return texte;
}

// Checks the invariant of every list index against its list: the elements
// recorded are the list's first ones in order, and each key's ordinals,
// ascending, are those of the elements of that key among them.
void verifie_index(const S_INDEX_COMPARAISON& index)
{
    for (const auto& [tete, liste] : index.listes->par_tete) {
        PU_ELTS_ROD elt = *tete;
        std::map<std::pair<const char*, T_TYPE_ROD>, std::vector<uint32_t>> attendues;
        for (uint32_t i = 0; i < liste.elements.size(); ++i, elt = elt.u_elt->suivant) {
            ASSERT_EQ(liste.elements[i], elt.u_elt) << "ordinal " << i;
            attendues[{elt.u_elt->label, elt.u_elt->type}].push_back(i);
        }
        ASSERT_EQ(liste.positions.size(), attendues.size());
        for (const auto& [cle, positions] : liste.positions)
            EXPECT_EQ(positions, (attendues[{cle.label, cle.type}]));
    }
}

// The teams the merges below run with: the calling thread alone, and
// several threads from trees of one child list on, so that the tests' small
// trees are shared out.
struct CasDEquipe {
    const char* nom;
    S_REGLAGES_FUSION reglages;
};
const CasDEquipe equipes[] = {
    {"un ouvrier", {1, 16, 4096}},
    {"quatre ouvriers", {4, 1, 0}},
};

// The comparison tree of the files merged one by one with one index and
// one team, the index checked after each merge. *listes_indexees: how many
// lists have an index at the end.
std::string fusionne_avec_index(const std::vector<Fichier>& fichiers, const CasDEquipe& cas_equipe,
                                size_t* listes_indexees = nullptr)
{
    const auto nb_rods = T_ENTIER_POSITIF(fichiers.size());
    Arbre global(0, nb_rods);
    S_INDEX_COMPARAISON index;
    S_EQUIPE_FUSION equipe(cas_equipe.reglages);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        Arbre rapport(i, nb_rods);
        rapport.rod.racine = construit(rapport, fichiers[i]);
        ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, i, nb_rods);
        verifie_index(index);
    }
    rend_arenes_equipe(&equipe, &global.rod.arene);
    if (listes_indexees)
        *listes_indexees = index.listes->par_tete.size();
    return decrit(global.rod.racine, nb_rods);
}

std::vector<Element> concatene(std::vector<Element> a, const std::vector<Element>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct CasDeListes {
    const char* nom;
    std::vector<Fichier> fichiers;
};

// Lists long enough for the index, whose lookups must give what the walk
// gives.
TEST(Fusion, ListesLonguesCommeLaReference)
{
    const std::vector<Element> quarante = suite_de_sends("X", 40);
    std::vector<Element> repetes(30, plat(ELT_SEND, "A", 1));
    repetes.push_back(plat(ELT_SEND, "B", 2));
    std::vector<Element> autres_genres = suite_de_sends("Y", 20);
    autres_genres.push_back(plat(ELT_PRINT, "L", 3));
    autres_genres.push_back(plat(ELT_SEND, "L", 4));
    std::vector<Fichier> croissance;
    for (int i = 0; i < 30; ++i)
        croissance.push_back(concatene(suite_de_sends("G" + std::to_string(i % 7) + "_", 3 + i % 5),
                                       suite_de_sends("H", 1 + i % 3)));
    std::vector<Fichier> deplacees_puis_trouvees{{procedure("P", {})}};
    for (int i = 0; i < 12; ++i)
        deplacees_puis_trouvees.push_back(
            {procedure("P", concatene(suite_de_sends("F" + std::to_string(i % 4) + "_", 18), suite_de_sends("Z", 2)))});
    const std::vector<CasDeListes> cas = {
        {"loin derriere le curseur", {quarante, {plat(ELT_SEND, "X39", 7), plat(ELT_SEND, "X5", 8)}}},
        {"loin puis tout pres",
         {quarante, {plat(ELT_SEND, "X20", 7), plat(ELT_SEND, "X21", 8), plat(ELT_SEND, "X39", 9)}}},
        {"labels repetes",
         {repetes, {plat(ELT_SEND, "B", 5), plat(ELT_SEND, "A", 6), plat(ELT_SEND, "A", 7)}, repetes}},
        {"meme label autre genre", {autres_genres, {plat(ELT_SEND, "L", 5), plat(ELT_PRINT, "L", 6)},
                                    {plat(ELT_PRINT, "L", 7), plat(ELT_MESSAGE, "Y3", 8)}}},
        {"listes qui grandissent fichier apres fichier", croissance},
        {"listes deplacees puis trouvees", deplacees_puis_trouvees},
        // Most of the second file matches: what moved is copied, then found
        // through the index by the third.
        {"copiees puis trouvees",
         {quarante, concatene(quarante, suite_de_sends("N", 3)),
          concatene(concatene(quarante, suite_de_sends("N", 3)), {plat(ELT_SEND, "X0", 1)}),
          {plat(ELT_SEND, "N2", 4), plat(ELT_SEND, "X0", 5)}}},
    };
    for (const CasDEquipe& e : equipes)
        for (const CasDeListes& c : cas) {
            size_t listes_indexees = 0;
            EXPECT_EQ(fusionne_avec_index(c.fichiers, e, &listes_indexees), reference(c.fichiers))
                << c.nom << ", " << e.nom;
            EXPECT_GT(listes_indexees, 0u) << c.nom << ", " << e.nom << ": the index was not used";
        }
}

// Random lists of a few labels and kinds, often repeated: long walks, far
// matches and moves at every level, over many files.
Element element_au_hasard(std::mt19937& alea, int profondeur);

std::vector<Element> liste_au_hasard(std::mt19937& alea, int profondeur)
{
    const int longueurs[] = {40, 24, 6, 3};
    std::vector<Element> liste(std::uniform_int_distribution<int>(0, longueurs[profondeur])(alea));
    for (Element& e : liste)
        e = element_au_hasard(alea, profondeur);
    return liste;
}

Element element_au_hasard(std::mt19937& alea, int profondeur)
{
    static const char* const labels[] = {"A", "B", "C", "D", "E", "F"};
    static const T_TYPE_ROD genres[] = {ELT_SEND, ELT_PRINT, ELT_MESSAGE, ELT_SCENARIO, ELT_PROCEDURE, ELT_WAITTIL};
    const bool conteneur = profondeur < 3 && std::uniform_int_distribution<int>(0, 9)(alea) < 2;
    const T_TYPE_ROD type = genres[std::uniform_int_distribution<int>(conteneur ? 3 : 0, conteneur ? 5 : 2)(alea)];
    Element e{type, labels[std::uniform_int_distribution<int>(0, 5)(alea)],
              std::uniform_int_distribution<int32_t>(-9, 99)(alea), {}};
    for (int l = type == ELT_SCENARIO ? 3 : conteneur ? 1 : 0; l > 0; --l)
        e.listes.push_back(liste_au_hasard(alea, profondeur + 1));
    return e;
}

TEST(Fusion, ArbresAuHasardCommeLaReference)
{
    for (const CasDEquipe& e : equipes) {
        std::mt19937 alea(20240312);
        size_t listes_indexees = 0;
        for (int essai = 0; essai < 300; ++essai) {
            std::vector<Fichier> fichiers(std::uniform_int_distribution<int>(1, 14)(alea));
            for (Fichier& f : fichiers)
                f = liste_au_hasard(alea, 0);
            size_t indexees;
            ASSERT_EQ(fusionne_avec_index(fichiers, e, &indexees), reference(fichiers))
                << "essai " << essai << ", " << e.nom;
            listes_indexees += indexees;
        }
        EXPECT_GT(listes_indexees, 300u) << e.nom;
    }
}

// The team's threads start at the first tree worth sharing, and only then;
// those of a team whose threshold no tree reaches never start.
TEST(Fusion, EquipeDemarreSelonLesSeuils)
{
    const Fichier fichier{procedure("P", suite_de_sends("S", 3)), procedure("Q", suite_de_sends("T", 3))};
    const struct {
        const char* nom;
        S_REGLAGES_FUSION reglages;
        bool demarre;
    } cas[] = {
        {"assez de listes et d'elements", {3, 2, 5}, true},
        {"trop peu de listes", {3, 3, 0}, false},
        {"trop peu d'elements", {3, 1, 6}, false},
        {"un seul ouvrier", {1, 1, 0}, false},
    };
    for (const auto& c : cas) {
        Arbre global(0, 2);
        S_INDEX_COMPARAISON index;
        S_EQUIPE_FUSION equipe(c.reglages);
        for (T_ENTIER_POSITIF i = 0; i < 2; ++i) {
            Arbre rapport(i, 2);
            rapport.rod.racine = construit(rapport, fichier);
            ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, i, 2);
        }
        rend_arenes_equipe(&equipe, &global.rod.arene);
        EXPECT_EQ(ouvriers_de_l_equipe(&equipe) > 0, c.demarre) << c.nom;
        EXPECT_EQ(decrit(global.rod.racine, 2), reference({fichier, fichier})) << c.nom;
    }
}

TEST(FusionDeathTest, ControlesDeCoherence)
{
    Arbre global;
    Arbre rapport;
    S_INDEX_COMPARAISON index;
    S_EQUIPE_FUSION equipe{S_REGLAGES_FUSION{}};
    EXPECT_DEATH(ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, 2, 2),
                 "src/arblod.cpp:[0-9]+: T_VOID ajoute_nieme_rapport\\(S_ARBRE_ROD\\*, S_INDEX_COMPARAISON\\*, "
                 "S_EQUIPE_FUSION\\*, S_ARBRE_ROD\\*, T_ENTIER_POSITIF, T_ENTIER_POSITIF\\): Assertion `global && "
                 "index && equipe && numero < nb_rods' failed");
    EXPECT_DEATH(ajoute_nieme_rapport(&global.rod, nullptr, &equipe, &rapport.rod, 0, 2),
                 "Assertion `global && index && equipe && numero < nb_rods' failed");
    EXPECT_DEATH(ajoute_nieme_rapport(&global.rod, &index, nullptr, &rapport.rod, 0, 2),
                 "Assertion `global && index && equipe && numero < nb_rods' failed");
    S_FUSION_ROD fusion{&global.rod.arene, index.listes.get(), 0, 2, {}, {}};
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
