#include "grammar_actions.h"

#include "catalogues.h"
#include "checked_calls.h"
#include "scanner.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Parameter n of a line text, in a block of its own size.
char* extrait_parametre(T_ENTIER_POSITIF n, const char* ligne)
{
    char parametre[TAILLE_PARAMETRE];
    extrait_nieme_parametre(n, parametre, ligne);
    return strdup_verifie(parametre);
}

// Parameter n read as a time and shifted by the time base of the latest CH
// line, 32-bit wrap-around, written back as decimal text.
char* extrait_temps(T_ENTIER_POSITIF n, const char* ligne)
{
    char parametre[TAILLE_PARAMETRE];
    extrait_nieme_parametre(n, parametre, ligne);
    const int32_t temps = int32_t(uint32_t(extrait_entier(parametre)) + uint32_t(base_temps));
    *std::to_chars(parametre, parametre + sizeof parametre - 1, temps).ptr = '\0';
    return strdup_verifie(parametre);
}

PU_ELTS_ROD comme_element(S_ELT_ROD* elt)
{
    PU_ELTS_ROD handle;
    handle.u_elt = elt;
    return handle;
}

}  // namespace

S_LISTE_ROD liste_vide()
{
    return S_LISTE_ROD{{nullptr}, nullptr};
}

S_LISTE_ROD ajoute_en_queue(S_LISTE_ROD liste, PU_ELTS_ROD elt)
{
    if (!elt.u_elt)
        return liste;
    if (liste.queue)
        liste.queue->suivant = elt;
    else
        liste.tete = elt;
    liste.queue = elt.u_elt;
    return liste;
}

PU_ELTS_ROD cree_send_de_ligne(char* ligne_sn)
{
    char* label = extrait_parametre(1, ligne_sn);
    if (!std::strcmp(label, "?"))
        ecrit_chaine(QCoreApplication::translate(
                         "ZIROZEV", "Unable to find message name. Please contact your administrative.\n"),
                     stderr);
    char* valeur = extrait_temps(4, ligne_sn);
    std::free(ligne_sn);
    return comme_element(cree_elt_rod(ELT_SEND, label, valeur, 0, 1));
}

PU_ELTS_ROD cree_message_de_ligne(char* ligne_ev)
{
    char* label = extrait_parametre(2, ligne_ev);
    if (!std::strcmp(label, "?")) {
        std::free(label);
        label = extrait_parametre(1, ligne_ev);
    }
    char* valeur = extrait_temps(3, ligne_ev);
    std::free(ligne_ev);
    return comme_element(cree_elt_rod(ELT_MESSAGE, label, valeur, 0, 1));
}

PU_ELTS_ROD cree_print_de_ligne(char* ligne_pt)
{
    char* label = extrait_parametre(1, ligne_pt);
    char* valeur = extrait_parametre(3, ligne_pt);
    std::free(ligne_pt);
    return comme_element(cree_elt_rod(ELT_PRINT, label, valeur, 0, 1));
}

// A container labelled with parameter 1 of its opening line.
static PU_ELTS_ROD cree_bloc_de_ligne(S_BLOC_ROD* (*cree_bloc)(char*, PU_ELTS_ROD), char* ligne,
                                      S_LISTE_ROD fils)
{
    char* label = extrait_parametre(1, ligne);
    std::free(ligne);
    PU_ELTS_ROD bloc;
    bloc.u_bloc = cree_bloc(label, fils.tete);
    return bloc;
}

PU_ELTS_ROD cree_procedure_de_ligne(char* ligne_dp, S_LISTE_ROD fils)
{
    return cree_bloc_de_ligne(cree_procedure, ligne_dp, fils);
}

PU_ELTS_ROD cree_waittil_de_ligne(char* ligne_dw, S_LISTE_ROD fils)
{
    return cree_bloc_de_ligne(cree_waittil, ligne_dw, fils);
}

S_TETE_SCENARIO* cree_tete_scenario(char* ligne_fs, S_LISTE_ROD elts)
{
    auto* tete = static_cast<S_TETE_SCENARIO*>(malloc_verifie(sizeof(S_TETE_SCENARIO)));
    tete->label = extrait_parametre(1, ligne_fs);
    tete->valeur = extrait_parametre(2, ligne_fs);
    tete->elts = elts.tete;
    std::free(ligne_fs);
    return tete;
}

PU_ELTS_ROD cree_scenario_de_tete(S_LISTE_ROD debut, S_TETE_SCENARIO* tete, S_LISTE_ROD fin)
{
    PU_ELTS_ROD scenario;
    scenario.u_scenario =
        cree_scenario(tete->label, tete->valeur, debut.tete, tete->elts, fin.tete, 0, 1);
    std::free(tete);
    return scenario;
}

T_VOID detruit_tete_scenario(S_TETE_SCENARIO* tete)
{
    std::free(tete->label);
    std::free(tete->valeur);
    detruit_rapport(&tete->elts);
    std::free(tete);
}
