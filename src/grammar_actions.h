// What the scenario grammar builds from the lines of a report file.
#ifndef ZIROZEV_GRAMMAR_ACTIONS_H
#define ZIROZEV_GRAMMAR_ACTIONS_H

#include "arblod.h"
#include "scanner.h"

#include <exception>
#include <string>
#include <vector>

// The number that the line of a SEND or MESSAGE element carries, before the
// time base is added: the element's own time.
struct S_TEMPS_PROPRE {
    const S_ELT_ROD* elt;
    int32_t temps;
};

struct S_LECTURE_MORCEAUX;

// What building a SEND or MESSAGE element leaves to the parse beyond the
// element: the warning of an unnamed SEND, its time waiting for the files
// before, its own time kept.
struct S_SUITES_ELEMENT {
    S_ELT_ROD* elt;
    int32_t nombre;
    T_ORIGINE_TEMPS origine;
    bool avertit;
};

// The leaf lines handed to the grammar a run at a time (leaf_runs.h).
struct S_REGROUPEMENT {
    // Off, every line is a token: the reference the runs are held to.
    bool actif;
    // Set once the parse stack has grown deep: from there on the lines go
    // one by one, so that an overflow comes at the line it comes at then.
    bool pile_profonde;
    // The line read after a run, with the scan's state then, or the failure
    // that reading met; it comes out at the next request.
    bool attente;
    int code_attente;
    S_LIGNE_ROD valeur_attente;
    S_APRES_TOKEN vu_attente;
    std::exception_ptr erreur_attente;
    // What the elements of the run handed last leave to the parse, taken
    // when the grammar takes the run.
    std::vector<S_SUITES_ELEMENT> suites;
};

// The parse of one report file: the context of the grammar and its actions.
struct S_ANALYSE_ROD {
    S_LECTEUR_ROD* lecteur;  // borrowed
    // When set, the tokens come from the chunks of the file (borrowed), else
    // from the reader.
    S_LECTURE_MORCEAUX* morceaux;
    // The scan's state at the latest token, wherever it came from.
    S_APRES_TOKEN vu;
    // The file's tree: its top-level scenario list once the parse has closed
    // it, and the arena of everything the parse built.
    S_ARBRE_ROD rapport_courant;
    // The parse stack once it outgrows its first room; freed as the parse ends.
    S_ARENE_ROD pile;
    T_ENTIER_POSITIF numero;   // the file's column
    T_ENTIER_POSITIF nb_rods;  // columns of the comparison tree
    // The parser's diagnostics, written when the file is merged.
    std::string messages;
    // The translated warning for an unnamed SEND, in the local encoding.
    const std::string* avertissement;
    std::vector<S_TEMPS_A_RESOUDRE> a_resoudre;
    S_REGROUPEMENT regroupement;
    // With garde_temps_propres, the own time of every SEND and MESSAGE
    // element built, in the order they were built (the file's order).
    bool garde_temps_propres;
    std::vector<S_TEMPS_PROPRE> temps_propres;
    // Set when the parse stopped on a syntax error or a stack overflow: the
    // offset in the file of the line of the token where it stopped (the
    // file's size at its end).
    bool arretee;
    uint64_t octet_arret;
};

// A list under construction: its head, and its last element for appending.
struct S_LISTE_ROD {
    PU_ELTS_ROD tete;
    S_ELT_ROD* queue;
};

// A DS...FS body once its FS line is read, until the scenario element is
// built from it.
struct S_TETE_SCENARIO {
    const char* label;
    int32_t valeur;
    PU_ELTS_ROD elts;
};

// The next line's token of the parse; sets analyse->vu. Throws as
// lit_token does.
int token_suivant(S_ANALYSE_ROD* analyse, S_LIGNE_ROD* valeur_token);

S_LISTE_ROD liste_vide();
// The handle of an element, for the lists.
inline PU_ELTS_ROD comme_element(S_ELT_ROD* elt)
{
    PU_ELTS_ROD handle;
    handle.u_elt = elt;
    return handle;
}
// The list with the element linked after its last one; no element (a DX
// block) leaves it as it is.
S_LISTE_ROD ajoute_en_queue(S_LISTE_ROD liste, PU_ELTS_ROD elt);

// A SEND or MESSAGE element of the line, its value the line's number plus
// the time base of temps; *suites gets what the parse still has to do for it.
S_ELT_ROD* cree_elt_temps(S_ANALYSE_ROD* analyse, T_TYPE_ROD type, S_LIGNE_ROD ligne, const S_TEMPS_FICHIER& temps,
                          S_SUITES_ELEMENT* suites);
// Whether what an element leaves is more than the element.
bool suites_a_faire(const S_ANALYSE_ROD* analyse, const S_SUITES_ELEMENT& suites);
void fait_suites(S_ANALYSE_ROD* analyse, const S_SUITES_ELEMENT& suites);

// Each builds in the analysis's arena from what the scanner took from the
// line.
PU_ELTS_ROD cree_send_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_sn);
PU_ELTS_ROD cree_message_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_ev);
PU_ELTS_ROD cree_print_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_pt);
PU_ELTS_ROD cree_procedure_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_dp, S_LISTE_ROD fils);
PU_ELTS_ROD cree_waittil_de_ligne(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_dw, S_LISTE_ROD fils);
S_TETE_SCENARIO* cree_tete_scenario(S_ANALYSE_ROD* analyse, S_LIGNE_ROD ligne_fs, S_LISTE_ROD elts);
PU_ELTS_ROD cree_scenario_de_tete(S_ANALYSE_ROD* analyse, S_LISTE_ROD debut, S_TETE_SCENARIO* tete,
                                  S_LISTE_ROD fin);
// A run of instructions that the grammar takes, after the list: what its
// elements leave is done now.
S_LISTE_ROD ajoute_suite(S_ANALYSE_ROD* analyse, S_LISTE_ROD liste, S_LISTE_ROD suite);
// Room for the parse stack, in the analysis's stack arena; profonde tells
// that the stack is growing deep.
void* alloue_pile(S_ANALYSE_ROD* analyse, size_t taille, bool profonde);
// Keeps a diagnostic of the parser for the file's merge.
void note_erreur(S_ANALYSE_ROD* analyse, const char* message);

#endif
