#include "leaf_runs.h"

#include "grammar.hpp"

namespace {

// What may follow the last line of a run, as the grammar takes lines.
enum T_APRES : uint8_t {
    APRES_SEND,     // an SN line or its CH lines: CH lines, an instruction
    APRES_PRINT,    // a PT line: an instruction
    APRES_WAITTIL,  // a DW line: EV and DX lines, an instruction
    APRES_BLOC,     // an EV or DX line or its CH lines: CH, EV and DX lines, an instruction
};

bool commence_instruction(int code)
{
    return code == TOKEN_SN || code == TOKEN_PT || code == TOKEN_DW;
}

bool prolonge(T_APRES apres, int code)
{
    if (commence_instruction(code))
        return true;
    if (code == TOKEN_CH)
        return apres == APRES_SEND || apres == APRES_BLOC;
    if (code == TOKEN_EV || code == TOKEN_DX)
        return apres == APRES_WAITTIL || apres == APRES_BLOC;
    return false;
}

// The run that starts with the line read last (code, ligne), up to the line
// that cannot follow it, which is left waiting.
int lit_suite(S_ANALYSE_ROD* analyse, int code, S_LIGNE_ROD ligne, S_LISTE_ROD* suite)
{
    S_REGROUPEMENT& regroupement = analyse->regroupement;
    const S_APRES_TOKEN vu_premiere = analyse->vu;
    S_LISTE_ROD instructions = liste_vide();
    S_LISTE_ROD messages = liste_vide();
    S_BLOC_ROD* waittil = nullptr;
    // An SN or EV line's element waits for the line after its CH lines: the
    // grammar reduces it with that line's times.
    int code_en_suspens = 0;
    S_LIGNE_ROD en_suspens{};
    T_APRES apres = APRES_PRINT;
    try {
        for (;;) {
            if (code_en_suspens && code != TOKEN_CH) {
                S_SUITES_ELEMENT suites;
                S_ELT_ROD* elt = cree_elt_temps(analyse, code_en_suspens == TOKEN_SN ? ELT_SEND : ELT_MESSAGE,
                                                en_suspens, analyse->vu.temps, &suites);
                if (code_en_suspens == TOKEN_SN) {
                    instructions = ajoute_en_queue(instructions, comme_element(elt));
                } else {
                    messages = ajoute_en_queue(messages, comme_element(elt));
                    waittil->fils = messages.tete;
                }
                code_en_suspens = 0;
                if (suites_a_faire(analyse, suites))
                    regroupement.suites.push_back(suites);
            }
            if (!prolonge(apres, code))
                break;
            switch (code) {
            case TOKEN_SN:
                code_en_suspens = code;
                en_suspens = ligne;
                apres = APRES_SEND;
                break;
            case TOKEN_PT:
                instructions = ajoute_en_queue(instructions, cree_print_de_ligne(analyse, ligne));
                apres = APRES_PRINT;
                break;
            case TOKEN_DW: {
                waittil = cree_waittil(&analyse->rapport_courant.arene, ligne.label, PU_ELTS_ROD{nullptr});
                instructions = ajoute_en_queue(instructions, comme_element(&waittil->commun));
                messages = liste_vide();
                apres = APRES_WAITTIL;
                break;
            }
            case TOKEN_EV:
                code_en_suspens = code;
                en_suspens = ligne;
                apres = APRES_BLOC;
                break;
            case TOKEN_DX:
                apres = APRES_BLOC;
                break;
            default:  // TOKEN_CH under the line before
                break;
            }
            code = token_suivant(analyse, &ligne);
        }
        regroupement.attente = true;
        regroupement.code_attente = code;
        regroupement.valeur_attente = ligne;
        regroupement.vu_attente = analyse->vu;
    } catch (...) {
        // The lines read so far are the run; the failure comes after it, as
        // it comes after them line by line. The line whose element waited
        // was never reduced.
        regroupement.erreur_attente = std::current_exception();
    }
    analyse->vu = vu_premiere;
    *suite = instructions;
    return TOKEN_INSTRUCTIONS;
}

}  // namespace

void commence_regroupement(S_REGROUPEMENT* regroupement)
{
    regroupement->pile_profonde = false;
    regroupement->attente = false;
    regroupement->erreur_attente = nullptr;
    regroupement->suites.clear();
}

int token_de_grammaire(S_ANALYSE_ROD* analyse, S_LIGNE_ROD* ligne, S_LISTE_ROD* suite)
{
    S_REGROUPEMENT& regroupement = analyse->regroupement;
    int code;
    if (regroupement.attente) {
        regroupement.attente = false;
        code = regroupement.code_attente;
        *ligne = regroupement.valeur_attente;
        analyse->vu = regroupement.vu_attente;
    } else if (regroupement.erreur_attente) {
        const std::exception_ptr erreur = regroupement.erreur_attente;
        regroupement.erreur_attente = nullptr;
        std::rethrow_exception(erreur);
    } else {
        code = token_suivant(analyse, ligne);
    }
    if (!regroupement.actif || regroupement.pile_profonde || !commence_instruction(code))
        return code;
    return lit_suite(analyse, code, *ligne, suite);
}
