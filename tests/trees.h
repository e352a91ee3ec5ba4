// Report trees and times in test code: building and describing them.
#ifndef ZIROZEV_TEST_TREES_H
#define ZIROZEV_TEST_TREES_H

#include "arblod.h"
#include "labels.h"
#include "scanner.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

constexpr PU_ELTS_ROD vide = {nullptr};

// The labels of every tree of the tests, as one loading stores them: once
// each, so that the merge tells them apart by their pointers. Kept to the
// end of the process.
inline S_MAGASIN_LABELS* magasin_des_essais()
{
    static S_MAGASIN_LABELS* const magasin = cree_magasin_labels();
    return magasin;
}

inline const char* label_des_essais(const std::string& texte)
{
    static S_CACHE_LABELS cache{};
    return label_unique(magasin_des_essais(), &cache, texte.data(), texte.size());
}

inline PU_ELTS_ROD handle(S_ELT_ROD* elt)
{
    PU_ELTS_ROD h;
    h.u_elt = elt;
    return h;
}

// A list of the elements given, in order.
inline PU_ELTS_ROD liste(std::initializer_list<PU_ELTS_ROD> elements)
{
    PU_ELTS_ROD tete = vide;
    PU_ELTS_ROD* lien = &tete;
    for (PU_ELTS_ROD elt : elements) {
        *lien = elt;
        lien = &elt.u_elt->suivant;
    }
    return tete;
}

// A tree freed with the object, and the making of its elements in its arena:
// labels come from the tests' store, values go to column numero of nb_rods,
// as the parse of one file makes them.
class Arbre {
public:
    explicit Arbre(T_ENTIER_POSITIF numero_ = 0, T_ENTIER_POSITIF nb_rods_ = 1) : numero(numero_), nb_rods(nb_rods_) {}
    Arbre(const Arbre&) = delete;
    Arbre& operator=(const Arbre&) = delete;
    ~Arbre() { detruit_rapport(&rod); }

    S_ARBRE_ROD rod{{nullptr}, {}};
    const T_ENTIER_POSITIF numero;
    const T_ENTIER_POSITIF nb_rods;

    const char* texte(const std::string& contenu) { return label_des_essais(contenu); }
    PU_ELTS_ROD elt(T_TYPE_ROD type, const char* label, int32_t valeur)
    {
        return handle(cree_elt_rod(&rod.arene, type, texte(label), valeur, numero, nb_rods));
    }
    PU_ELTS_ROD send(const char* label, int32_t valeur) { return elt(ELT_SEND, label, valeur); }
    PU_ELTS_ROD message(const char* label, int32_t valeur) { return elt(ELT_MESSAGE, label, valeur); }
    PU_ELTS_ROD print(const char* label, int32_t valeur) { return elt(ELT_PRINT, label, valeur); }
    PU_ELTS_ROD scenario(const char* label, int32_t valeur, PU_ELTS_ROD debut, PU_ELTS_ROD elts, PU_ELTS_ROD fin)
    {
        PU_ELTS_ROD h;
        h.u_scenario = cree_scenario(&rod.arene, texte(label), valeur, debut, elts, fin, numero, nb_rods);
        return h;
    }
    PU_ELTS_ROD procedure(const char* label, PU_ELTS_ROD fils)
    {
        PU_ELTS_ROD h;
        h.u_bloc = cree_procedure(&rod.arene, texte(label), fils);
        return h;
    }
    PU_ELTS_ROD waittil(const char* label, PU_ELTS_ROD fils)
    {
        PU_ELTS_ROD h;
        h.u_bloc = cree_waittil(&rod.arene, texte(label), fils);
        return h;
    }
};

// What one file contributes: its top-level list, built in its tree.
using Contenu = std::function<PU_ELTS_ROD(Arbre&)>;

// Merges one per-file tree per content into global, in order, file i in
// column i of as many columns as there are contents, with a team of the
// settings given.
inline void compare(Arbre& global, const std::vector<Contenu>& fichiers, const S_REGLAGES_FUSION& reglages = {})
{
    const auto nb_rods = T_ENTIER_POSITIF(fichiers.size());
    S_INDEX_COMPARAISON index;
    S_EQUIPE_FUSION equipe(reglages);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        Arbre rapport(i, nb_rods);
        rapport.rod.racine = fichiers[i](rapport);
        ajoute_nieme_rapport(&global.rod, &index, &equipe, &rapport.rod, i, nb_rods);
    }
    rend_arenes_equipe(&equipe, &global.rod.arene);
}

// Column colonne of an element as the table shows it: "" for an empty cell.
inline std::string cellule(const S_ROD_COMPARE* e, T_ENTIER_POSITIF colonne)
{
    int32_t valeur;
    return valeur_elt(e, colonne, &valeur) ? std::to_string(valeur) : std::string();
}

// One line per element: indentation, kind, label and, for the kinds with
// values, the nb_rods value columns.
inline void decrit(PU_ELTS_ROD liste, T_ENTIER_POSITIF nb_rods, int profondeur, std::string& texte)
{
    static const char* const genres[] = {"?", "MESSAGE", "SEND", "PRINT", "PROCEDURE", "SCENARIO", "WAITTIL"};
    for (PU_ELTS_ROD e = liste; e.u_elt; e = e.u_elt->suivant) {
        texte += std::string(2 * profondeur, ' ') + genres[e.u_elt->type] + ' ' + e.u_elt->label;
        const bool a_valeurs = e.u_elt->type != ELT_PROCEDURE && e.u_elt->type != ELT_WAITTIL;
        for (T_ENTIER_POSITIF i = 0; a_valeurs && i < nb_rods; ++i)
            texte += (i ? "," : " [") + cellule(e.u_elt, i) + (i + 1 == nb_rods ? "]" : "");
        texte += '\n';
        if (e.u_elt->type == ELT_SCENARIO) {
            decrit(e.u_scenario->debut, nb_rods, profondeur + 1, texte);
            decrit(e.u_scenario->elts, nb_rods, profondeur + 1, texte);
            decrit(e.u_scenario->fin, nb_rods, profondeur + 1, texte);
        } else if (e.u_elt->type == ELT_PROCEDURE || e.u_elt->type == ELT_WAITTIL) {
            decrit(e.u_bloc->fils, nb_rods, profondeur + 1, texte);
        }
    }
}

inline std::string decrit(PU_ELTS_ROD liste, T_ENTIER_POSITIF nb_rods)
{
    std::string texte;
    decrit(liste, nb_rods, 0, texte);
    return texte;
}

// A time of one file: its number, or "d+" / "b+" and the number to add to
// the latest time or the time base carried into the file.
inline std::string decrit(S_TEMPS_ROD temps)
{
    const char* const origines[] = {"", "d+", "b+"};
    return origines[temps.origine] + std::to_string(temps.valeur);
}

#endif
