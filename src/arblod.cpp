// Report trees: quoted parameters, element records, destruction and the
// merge of per-file trees into the comparison tree.
#include "arblod.h"

#include "checked_calls.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string.h>
#include <vector>

// ---------------------------------------------------------------------------
// Quoted parameters: "..." with "" standing for one quote inside.

const char* recherche_nieme_parametre(T_ENTIER_POSITIF n, const char* chaine_origine)
{
    assert(chaine_origine);
    if (n == 0 || !*chaine_origine)
        return nullptr;
    // The line code stands first: its first byte never opens a parameter.
    const char* curseur = chaine_origine + 1;
    for (T_ENTIER_POSITIF k = 1;; ++k) {
        curseur = strchrnul(curseur, '"');
        if (*curseur == '"')
            ++curseur;
        const char* const contenu = curseur;
        for (;;) {
            curseur = strchrnul(curseur, '"');
            if (*curseur && curseur[1] == '"')
                curseur += 2;
            else
                break;
        }
        // An unterminated parameter answers for every higher number too.
        if (k == n || !*curseur)
            return contenu;
        ++curseur;
    }
}

T_VOID extrait_nieme_parametre(T_ENTIER_POSITIF n, char* destination, const char* chaine_origine)
{
    if (!destination)
        return;
    const char* source = recherche_nieme_parametre(n, chaine_origine);
    char* copie = destination;
    // Content beyond the buffer is cut, the terminator always fits.
    char* const limite = destination + TAILLE_PARAMETRE - 1;
    while (source && copie < limite) {
        const char* const guillemet = strchrnul(source, '"');
        const size_t morceau = std::min(size_t(guillemet - source), size_t(limite - copie));
        memcpy(copie, source, morceau);
        copie += morceau;
        source += morceau;
        // A doubled quote stands for one; any other quote closes the parameter.
        if (source != guillemet || !*source || source[1] != '"')
            break;
        if (copie < limite)
            *copie++ = '"';
        source += 2;
    }
    *copie = '\0';
}

int32_t extrait_entier(const char* texte)
{
    while (*texte == ' ' || (*texte >= '\t' && *texte <= '\r'))
        ++texte;
    const bool negatif = *texte == '-';
    if (*texte == '-' || *texte == '+')
        ++texte;
    const uint64_t limite = negatif ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t grandeur = 0;
    for (; *texte >= '0' && *texte <= '9'; ++texte) {
        const unsigned chiffre = unsigned(*texte - '0');
        grandeur = grandeur > (limite - chiffre) / 10 ? limite : grandeur * 10 + chiffre;
    }
    return int32_t(uint32_t(negatif ? 0 - grandeur : grandeur));
}

// ---------------------------------------------------------------------------
// Creation

// The value array of an element lives in the same block as its record,
// right behind it: one allocation and one release less per element.
static size_t taille_avec_valeurs(size_t taille_record, T_ENTIER_POSITIF nb_rods)
{
    return taille_record + nb_rods * sizeof(char*);
}

static char** valeurs_du_bloc(PU_ELTS_ROD noeud, T_TYPE_ROD type)
{
    return type == ELT_SCENARIO ? reinterpret_cast<char**>(noeud.u_scenario + 1)
                                : reinterpret_cast<char**>(noeud.u_elt + 1);
}

T_VOID affecte_nouveau_elt_rod(PU_ELTS_ROD noeud, T_TYPE_ROD type, char* label, char* valeur,
                               T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods)
{
    assert(noeud.u_elt);
    S_ELT_ROD* elt = noeud.u_elt;
    if (nb_rods == 0) {
        elt->valeurs = nullptr;
    } else {
        elt->valeurs = valeurs_du_bloc(noeud, type);
        for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
            elt->valeurs[i] = nullptr;
        elt->valeurs[num_rod] = valeur;
    }
    elt->label = label;
    elt->nb_valeurs = nb_rods;
    elt->suivant.u_elt = nullptr;
    elt->type = type;
}

S_ELT_ROD* cree_elt_rod(T_TYPE_ROD type, char* label, char* valeur, T_ENTIER_POSITIF num_rod,
                        T_ENTIER_POSITIF nb_rods)
{
    assert(num_rod < nb_rods);
    PU_ELTS_ROD elt;
    elt.u_elt = static_cast<S_ELT_ROD*>(malloc_verifie(int32_t(taille_avec_valeurs(sizeof(S_ELT_ROD), nb_rods))));
    affecte_nouveau_elt_rod(elt, type, label, valeur, num_rod, nb_rods);
    return elt.u_elt;
}

S_SCENARIO_ROD* cree_scenario(char* label, char* valeur, PU_ELTS_ROD debut, PU_ELTS_ROD elts,
                              PU_ELTS_ROD fin, T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods)
{
    assert(num_rod < nb_rods);
    PU_ELTS_ROD scenario;
    scenario.u_scenario = static_cast<S_SCENARIO_ROD*>(
        malloc_verifie(int32_t(taille_avec_valeurs(sizeof(S_SCENARIO_ROD), nb_rods))));
    affecte_nouveau_elt_rod(scenario, ELT_SCENARIO, label, valeur, num_rod, nb_rods);
    scenario.u_scenario->debut = debut;
    scenario.u_scenario->elts = elts;
    scenario.u_scenario->fin = fin;
    return scenario.u_scenario;
}

static S_BLOC_ROD* cree_bloc(T_TYPE_ROD type, char* label, PU_ELTS_ROD fils)
{
    PU_ELTS_ROD bloc;
    bloc.u_bloc = static_cast<S_BLOC_ROD*>(malloc_verifie(sizeof(S_BLOC_ROD)));
    affecte_nouveau_elt_rod(bloc, type, label, nullptr, 0, 0);
    bloc.u_bloc->fils = fils;
    return bloc.u_bloc;
}

S_BLOC_ROD* cree_procedure(char* label, PU_ELTS_ROD fils)
{
    return cree_bloc(ELT_PROCEDURE, label, fils);
}

S_BLOC_ROD* cree_waittil(char* label, PU_ELTS_ROD fils)
{
    return cree_bloc(ELT_WAITTIL, label, fils);
}

// ---------------------------------------------------------------------------
// Child lists met while a destruction or a merge runs wait for the outermost
// call, so that no depth of nesting costs stack.

template <typename T>
struct S_TRAVAUX_EN_ATTENTE {
    std::vector<T> en_attente;
    bool en_cours = false;
};

template <typename T, typename F>
static T_VOID traite_sans_recursion(S_TRAVAUX_EN_ATTENTE<T>& travaux, const T& travail, F traite)
{
    travaux.en_attente.push_back(travail);
    if (travaux.en_cours)
        return;
    travaux.en_cours = true;
    while (!travaux.en_attente.empty()) {
        const T suivant = travaux.en_attente.back();
        travaux.en_attente.pop_back();
        traite(suivant);
    }
    travaux.en_cours = false;
}

// ---------------------------------------------------------------------------
// Destruction

T_VOID detruit_valeurs_rapport(PU_ELTS_ROD rapport)
{
    S_ELT_ROD* elt = rapport.u_elt;
    if (elt->valeurs)
        for (T_ENTIER_POSITIF i = 0; i < elt->nb_valeurs; ++i)
            free(elt->valeurs[i]);
    free(elt->label);
    elt->label = nullptr;
    elt->valeurs = nullptr;  // freed with the record
}

T_VOID detruit_sous_rapport(PU_ELTS_ROD rapport)
{
    assert(rapport.u_elt);
    switch (rapport.u_elt->type) {
    case ELT_SCENARIO:
        detruit_rapport(&rapport.u_scenario->debut);
        detruit_rapport(&rapport.u_scenario->elts);
        detruit_rapport(&rapport.u_scenario->fin);
        break;
    case ELT_PROCEDURE:
    case ELT_WAITTIL:
        detruit_rapport(&rapport.u_bloc->fils);
        break;
    default:
        break;
    }
}

static T_VOID detruit_liste(PU_ELTS_ROD elt)
{
    while (elt.u_elt) {
        const PU_ELTS_ROD suivant = elt.u_elt->suivant;
        detruit_valeurs_rapport(elt);
        detruit_sous_rapport(elt);
        free(elt.u_elt);
        elt = suivant;
    }
}

static S_TRAVAUX_EN_ATTENTE<PU_ELTS_ROD> listes_a_detruire;

T_VOID detruit_rapport(PU_ELTS_ROD* pt_rapport)
{
    if (!pt_rapport)
        return;
    const PU_ELTS_ROD liste = *pt_rapport;
    pt_rapport->u_elt = nullptr;
    traite_sans_recursion(listes_a_detruire, liste, detruit_liste);
}

// ---------------------------------------------------------------------------
// Accessors

T_TYPE_ROD type_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->type : T_TYPE_ROD(0);
}

char* label_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->label : nullptr;
}

T_BOOLEAN valeur_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF colonne, int32_t* valeur)
{
    if (!elt || colonne >= elt->nb_valeurs || !elt->valeurs[colonne])
        return 0;
    *valeur = extrait_entier(elt->valeurs[colonne]);
    return 1;
}

S_ROD_COMPARE* suivant_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->suivant.u_elt : nullptr;
}

static const S_SCENARIO_ROD* comme_scenario(const S_ROD_COMPARE* elt)
{
    return elt && elt->type == ELT_SCENARIO ? reinterpret_cast<const S_SCENARIO_ROD*>(elt) : nullptr;
}

static const S_BLOC_ROD* comme_bloc(const S_ROD_COMPARE* elt, T_TYPE_ROD type)
{
    return elt && elt->type == type ? reinterpret_cast<const S_BLOC_ROD*>(elt) : nullptr;
}

S_ROD_COMPARE* debut_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->debut.u_elt : nullptr;
}

S_ROD_COMPARE* elts_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->elts.u_elt : nullptr;
}

S_ROD_COMPARE* fin_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->fin.u_elt : nullptr;
}

S_ROD_COMPARE* fils_procedure(const S_ROD_COMPARE* elt)
{
    const S_BLOC_ROD* bloc = comme_bloc(elt, ELT_PROCEDURE);
    return bloc ? bloc->fils.u_elt : nullptr;
}

S_ROD_COMPARE* fils_waittil(const S_ROD_COMPARE* elt)
{
    const S_BLOC_ROD* bloc = comme_bloc(elt, ELT_WAITTIL);
    return bloc ? bloc->fils.u_elt : nullptr;
}

// ---------------------------------------------------------------------------
// Merge

// The value of a per-file element: its only slot.
static const char* valeur_du_rod(PU_ELTS_ROD elt)
{
    return elt.u_elt->valeurs ? elt.u_elt->valeurs[0] : nullptr;
}

// A comparison element for a per-file element met for the first time: fresh
// copies, the value in column numero, empty child lists. Invalid kinds get
// none.
static PU_ELTS_ROD cree_elt_compare(PU_ELTS_ROD elt, T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods)
{
    PU_ELTS_ROD nouveau;
    const PU_ELTS_ROD vide = {nullptr};
    switch (elt.u_elt->type) {
    case ELT_MESSAGE:
    case ELT_SEND:
    case ELT_PRINT:
        nouveau.u_elt = cree_elt_rod(elt.u_elt->type, strdup_verifie(elt.u_elt->label),
                                     strdup_verifie(valeur_du_rod(elt)), numero, nb_rods);
        break;
    case ELT_SCENARIO:
        nouveau.u_scenario = cree_scenario(strdup_verifie(elt.u_elt->label),
                                           strdup_verifie(valeur_du_rod(elt)), vide, vide, vide,
                                           numero, nb_rods);
        break;
    case ELT_PROCEDURE:
        nouveau.u_bloc = cree_procedure(strdup_verifie(elt.u_elt->label), vide);
        break;
    case ELT_WAITTIL:
        nouveau.u_bloc = cree_waittil(strdup_verifie(elt.u_elt->label), vide);
        break;
    default:
        nouveau = vide;
        break;
    }
    return nouveau;
}

T_VOID affecte_nieme_sous_elt(PU_ELTS_ROD pu_elt_global, PU_ELTS_ROD pt_elt_rapport,
                              T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods)
{
    assert(pu_elt_global.u_elt);
    assert(pt_elt_rapport.u_elt);
    assert(pu_elt_global.u_elt->type == pt_elt_rapport.u_elt->type);
    assert(!strcmp (pu_elt_global.u_elt->label, pt_elt_rapport.u_elt->label));
    switch (pu_elt_global.u_elt->type) {
    case ELT_SCENARIO:
        ajoute_nieme_rapport(&pu_elt_global.u_scenario->debut, pt_elt_rapport.u_scenario->debut,
                             numero, nb_rods);
        ajoute_nieme_rapport(&pu_elt_global.u_scenario->elts, pt_elt_rapport.u_scenario->elts,
                             numero, nb_rods);
        ajoute_nieme_rapport(&pu_elt_global.u_scenario->fin, pt_elt_rapport.u_scenario->fin,
                             numero, nb_rods);
        break;
    case ELT_PROCEDURE:
    case ELT_WAITTIL:
        ajoute_nieme_rapport(&pu_elt_global.u_bloc->fils, pt_elt_rapport.u_bloc->fils, numero,
                             nb_rods);
        break;
    default:
        break;
    }
}

// A child list of the comparison tree and the per-file list to merge into it.
struct S_FUSION_EN_ATTENTE {
    PU_ELTS_ROD* curseur;
    PU_ELTS_ROD rapport;
    T_ENTIER_POSITIF numero;
    T_ENTIER_POSITIF nb_rods;
};

// Each child list has its own cursor, so the order in which the waiting
// lists are merged changes nothing.
static S_TRAVAUX_EN_ATTENTE<S_FUSION_EN_ATTENTE> fusions_en_attente;

static T_VOID fusionne_liste(const S_FUSION_EN_ATTENTE& fusion)
{
    PU_ELTS_ROD* curseur = fusion.curseur;
    for (PU_ELTS_ROD elt = fusion.rapport; elt.u_elt; elt = elt.u_elt->suivant) {
        // Elements before the cursor are closed to matching in this merge.
        PU_ELTS_ROD* lien = curseur;
        while (lien->u_elt && (lien->u_elt->type != elt.u_elt->type ||
                               strcmp(lien->u_elt->label, elt.u_elt->label)))
            lien = &lien->u_elt->suivant;
        if (!lien->u_elt)
            *lien = cree_elt_compare(elt, fusion.numero, fusion.nb_rods);
        else if (lien->u_elt->valeurs && elt.u_elt->valeurs)
            lien->u_elt->valeurs[fusion.numero] = strdup_verifie(valeur_du_rod(elt));
        affecte_nieme_sous_elt(*lien, elt, fusion.numero, fusion.nb_rods);
        curseur = &lien->u_elt->suivant;
    }
}

T_VOID ajoute_nieme_rapport(PU_ELTS_ROD* pt_curseur_rapport_global, PU_ELTS_ROD rapport,
                            T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods)
{
    assert(pt_curseur_rapport_global && numero < nb_rods);
    if (!rapport.u_elt)
        return;
    const S_FUSION_EN_ATTENTE fusion = {pt_curseur_rapport_global, rapport, numero, nb_rods};
    traite_sans_recursion(fusions_en_attente, fusion, fusionne_liste);
}
