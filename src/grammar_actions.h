// What the scenario grammar builds from the line texts of a report file.
#ifndef ZIROZEV_GRAMMAR_ACTIONS_H
#define ZIROZEV_GRAMMAR_ACTIONS_H

#include "arblod.h"

// A list under construction: its head, and its last element for appending.
struct S_LISTE_ROD {
    PU_ELTS_ROD tete;
    S_ELT_ROD* queue;
};

// A DS...FS body once its FS line is read, until the scenario element is
// built from it.
struct S_TETE_SCENARIO {
    char* label;
    char* valeur;
    PU_ELTS_ROD elts;
};

S_LISTE_ROD liste_vide();
// The list with the element linked after its last one; no element (a DX
// block) leaves it as it is.
S_LISTE_ROD ajoute_en_queue(S_LISTE_ROD liste, PU_ELTS_ROD elt);

// Each takes over and releases the line text it is given.
PU_ELTS_ROD cree_send_de_ligne(char* ligne_sn);
PU_ELTS_ROD cree_message_de_ligne(char* ligne_ev);
PU_ELTS_ROD cree_print_de_ligne(char* ligne_pt);
PU_ELTS_ROD cree_procedure_de_ligne(char* ligne_dp, S_LISTE_ROD fils);
PU_ELTS_ROD cree_waittil_de_ligne(char* ligne_dw, S_LISTE_ROD fils);
S_TETE_SCENARIO* cree_tete_scenario(char* ligne_fs, S_LISTE_ROD elts);
// Takes over the three lists and releases the head.
PU_ELTS_ROD cree_scenario_de_tete(S_LISTE_ROD debut, S_TETE_SCENARIO* tete, S_LISTE_ROD fin);
T_VOID detruit_tete_scenario(S_TETE_SCENARIO* tete);

#endif
