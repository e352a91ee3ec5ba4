// Building report trees in test code.
#ifndef ZIROZEV_TEST_TREES_H
#define ZIROZEV_TEST_TREES_H

#include "arblod.h"

#include <cstring>
#include <initializer_list>
#include <string>

inline char* texte(const char* contenu)
{
    return contenu ? strdup(contenu) : nullptr;
}

// Column colonne of an element as the table shows it: "" for an empty cell.
inline std::string cellule(const S_ROD_COMPARE* e, T_ENTIER_POSITIF colonne)
{
    int32_t valeur;
    return valeur_elt(e, colonne, &valeur) ? std::to_string(valeur) : std::string();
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
    PU_ELTS_ROD tete = {nullptr};
    PU_ELTS_ROD* lien = &tete;
    for (PU_ELTS_ROD elt : elements) {
        *lien = elt;
        lien = &elt.u_elt->suivant;
    }
    return tete;
}

inline PU_ELTS_ROD elt(T_TYPE_ROD type, const char* label, const char* valeur,
                       T_ENTIER_POSITIF num_rod = 0, T_ENTIER_POSITIF nb_rods = 1)
{
    return handle(cree_elt_rod(type, texte(label), texte(valeur), num_rod, nb_rods));
}

inline PU_ELTS_ROD send(const char* label, const char* valeur) { return elt(ELT_SEND, label, valeur); }
inline PU_ELTS_ROD message(const char* label, const char* valeur) { return elt(ELT_MESSAGE, label, valeur); }
inline PU_ELTS_ROD print(const char* label, const char* valeur) { return elt(ELT_PRINT, label, valeur); }

inline PU_ELTS_ROD scenario(const char* label, const char* valeur, PU_ELTS_ROD debut, PU_ELTS_ROD elts,
                            PU_ELTS_ROD fin, T_ENTIER_POSITIF num_rod = 0, T_ENTIER_POSITIF nb_rods = 1)
{
    PU_ELTS_ROD h;
    h.u_scenario = cree_scenario(texte(label), texte(valeur), debut, elts, fin, num_rod, nb_rods);
    return h;
}

inline PU_ELTS_ROD procedure(const char* label, PU_ELTS_ROD fils)
{
    PU_ELTS_ROD h;
    h.u_bloc = cree_procedure(texte(label), fils);
    return h;
}

inline PU_ELTS_ROD waittil(const char* label, PU_ELTS_ROD fils)
{
    PU_ELTS_ROD h;
    h.u_bloc = cree_waittil(texte(label), fils);
    return h;
}

constexpr PU_ELTS_ROD vide = {nullptr};

// One line per element: indentation, kind, label and the value columns.
inline void decrit(PU_ELTS_ROD liste, int profondeur, std::string& texte)
{
    static const char* const genres[] = {"?", "MESSAGE", "SEND", "PRINT", "PROCEDURE", "SCENARIO", "WAITTIL"};
    for (PU_ELTS_ROD e = liste; e.u_elt; e = e.u_elt->suivant) {
        texte += std::string(2 * profondeur, ' ') + genres[e.u_elt->type] + ' ' + e.u_elt->label;
        for (T_ENTIER_POSITIF i = 0; i < e.u_elt->nb_valeurs; ++i)
            texte += std::string(i ? "," : " [") + (e.u_elt->valeurs[i] ? e.u_elt->valeurs[i] : "") +
                     (i + 1 == e.u_elt->nb_valeurs ? "]" : "");
        texte += '\n';
        if (e.u_elt->type == ELT_SCENARIO) {
            decrit(e.u_scenario->debut, profondeur + 1, texte);
            decrit(e.u_scenario->elts, profondeur + 1, texte);
            decrit(e.u_scenario->fin, profondeur + 1, texte);
        } else if (e.u_elt->type == ELT_PROCEDURE || e.u_elt->type == ELT_WAITTIL) {
            decrit(e.u_bloc->fils, profondeur + 1, texte);
        }
    }
}

inline std::string decrit(PU_ELTS_ROD liste)
{
    std::string texte;
    decrit(liste, 0, texte);
    return texte;
}

#endif
