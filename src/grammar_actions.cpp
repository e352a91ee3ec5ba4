/*
 * Builds the tree of a report from the bottom up, as the grammar reduces its lines: tokens come in
 * through token_suivant, single lines become elements, lists chain them, and procedures, waits and
 * scenarios take the finished lists as children. Elements live in the current report's arena,
 * while alloue_pile draws on a separate one. An element with a time may leave further work (a
 * warning, a time origin to resolve, its own time to keep), done at once on a reduction or held in
 * regroupement until ajoute_suite.
 */
#include "grammar_actions.h"

#include "chunked_reading.h"

namespace {

// A SEND or MESSAGE element of the grammar's reduction: the times are those
// of the lookahead, and what it leaves is done at once.
PU_ELTS_ROD cree_elt_reduit(S_ANALYSE_ROD* analyse, T_TYPE_ROD type, S_LIGNE_ROD ligne)
{
    S_SUITES_ELEMENT suites;
    S_ELT_ROD* elt = cree_elt_temps(analyse, type, ligne, analyse->vu.temps, &suites);
    fait_suites(analyse, suites);
    return comme_element(elt);
}

}  // namespace

// Only creates the element: the warning and the queues are left untouched, and the caller must
// pass suites to fait_suites or keep it for later. The warning is for a SEND whose whole label is
// "?"; "?A" gives none.
S_ELT_ROD* cree_elt_temps(S_ANALYSE_ROD* analyse, T_TYPE_ROD type, S_LIGNE_ROD ligne, const S_TEMPS_FICHIER& temps,
                          S_SUITES_ELEMENT* suites)
{
    // The delay shifted by the time base of the latest CH line, 32-bit
    // wrap-around.
    const S_TEMPS_ROD valeur = temps_d_element(temps, ligne.nombre);
    S_ELT_ROD* elt = cree_elt_rod(&analyse->rapport_courant.arene, type, ligne.label, valeur.valeur,
                                  analyse->numero, analyse->nb_rods);
    *suites = S_SUITES_ELEMENT{elt, ligne.nombre, valeur.origine,
                               type == ELT_SEND && ligne.label[0] == '?' && !ligne.label[1]};
    return elt;
}

// Tests the same three conditions as fait_suites, so a new kind of work must be added to both.
bool suites_a_faire(const S_ANALYSE_ROD* analyse, const S_SUITES_ELEMENT& suites)
{
    return suites.avertit || suites.origine != TEMPS_DU_FICHIER || analyse->garde_temps_propres;
}

void fait_suites(S_ANALYSE_ROD* analyse, const S_SUITES_ELEMENT& suites)
{
    if (suites.avertit)
        analyse->messages += *analyse->avertissement;
    if (suites.origine != TEMPS_DU_FICHIER)
        analyse->a_resoudre.push_back({suites.elt, suites.origine});
    if (analyse->garde_temps_propres)
        analyse->temps_propres.push_back({suites.elt, suites.nombre});
}

// Both sources refresh analyse->vu with the token, since cree_elt_reduit takes its times from
// there and note_erreur its stopping offset.
int token_suivant(S_ANALYSE_ROD* analyse, S_LIGNE_ROD* valeur_token)
{
    if (analyse->morceaux)
        return token_des_morceaux(analyse->morceaux, valeur_token, &analyse->vu);
    const int code = lit_token(analyse->lecteur, valeur_token);
    analyse->vu = apres_token(analyse->lecteur);
    return code;
}

S_LISTE_ROD liste_vide()
{
    return S_LISTE_ROD{{nullptr}, nullptr};
}

// The list is passed by value, so the caller must keep the one returned. A null element changes
// nothing. The tail becomes elt itself: were elt the head of a chain, the next append would cut
// off the rest.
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

PU_ELTS_ROD cree_send_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_sn)
{
    return cree_elt_reduit(analyse, ELT_SEND, ligne_sn);
}

PU_ELTS_ROD cree_message_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_ev)
{
    return cree_elt_reduit(analyse, ELT_MESSAGE, ligne_ev);
}

PU_ELTS_ROD cree_print_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_pt)
{
    return comme_element(cree_elt_rod(&analyse->rapport_courant.arene, ELT_PRINT, ligne_pt.label,
                                      ligne_pt.nombre, analyse->numero, analyse->nb_rods));
}

PU_ELTS_ROD cree_procedure_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_dp, S_LISTE_ROD fils)
{
    PU_ELTS_ROD bloc;
    bloc.u_bloc = cree_procedure(&analyse->rapport_courant.arene, ligne_dp.label, fils.tete);
    return bloc;
}

PU_ELTS_ROD cree_waittil_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_dw, S_LISTE_ROD fils)
{
    PU_ELTS_ROD bloc;
    bloc.u_bloc = cree_waittil(&analyse->rapport_courant.arene, ligne_dw.label, fils.tete);
    return bloc;
}

S_TETE_SCENARIO* cree_tete_scenario(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_fs, S_LISTE_ROD elts)
{
    auto* tete = static_cast<S_TETE_SCENARIO*>(
        alloue_arene(&analyse->rapport_courant.arene, sizeof(S_TETE_SCENARIO)));
    *tete = S_TETE_SCENARIO{ligne_fs.label, ligne_fs.nombre, elts.tete};
    return tete;
}

PU_ELTS_ROD cree_scenario_de_tete(S_ANALYSE_ROD* analyse, S_LISTE_ROD debut, S_TETE_SCENARIO* tete,
                                  S_LISTE_ROD fin)
{
    PU_ELTS_ROD scenario;
    scenario.u_scenario = cree_scenario(&analyse->rapport_courant.arene, tete->label, tete->valeur,
                                        debut.tete, tete->elts, fin.tete, analyse->numero,
                                        analyse->nb_rods);
    return scenario;
}

// The work held back is done first, in the order it was stored and even when suite is empty, then
// cleared so that no warning or queue entry comes twice.
S_LISTE_ROD ajoute_suite(S_ANALYSE_ROD* analyse, S_LISTE_ROD liste, S_LISTE_ROD suite)
{
    for (const S_SUITES_ELEMENT& suites : analyse->regroupement.suites)
        fait_suites(analyse, suites);
    analyse->regroupement.suites.clear();
    // A run cut short by a failure may hold nothing.
    if (!suite.tete.u_elt)
        return liste;
    if (liste.queue)
        liste.queue->suivant = suite.tete;
    else
        liste.tete = suite.tete;
    // The new tail is that of suite, not its head: A, B followed by C, D gives A, B, C, D with D
    // as the tail, ready for the next append.
    liste.queue = suite.queue;
    return liste;
}

void* alloue_pile(S_ANALYSE_ROD* analyse, size_t taille, bool profonde)
{
    if (profonde)
        analyse->regroupement.pile_profonde = true;
    return alloue_arene(&analyse->pile, taille);
}

// Only records the stop, leaving callers to act on arretee; the offset is the start of the token
// last read.
void note_erreur(S_ANALYSE_ROD* analyse, const char* message)
{
    analyse->arretee = true;
    analyse->octet_arret = analyse->vu.debut_token;
    analyse->messages += "yyerror: ";
    analyse->messages += message;
    analyse->messages += '\n';
}
