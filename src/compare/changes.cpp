/*
 * Turns baseline and compared numbers into a flagged S_CHANGEMENT, then tallies the flags.
 * evalue_changement takes one value per side, compare_cotes takes arrays and a decision made
 * beforehand; both settle a side without values through absent, and otherwise hand doubled numbers
 * to evalue, which applies the thresholds. compte_changement adds a finished change to an
 * S_RESUME, and ajoute_resume merges two of those.
 */
#include "compare/changes.h"

#include <algorithm>

const char* nom_drapeau(T_DRAPEAU drapeau)
{
    switch (drapeau) {
    case T_DRAPEAU::nouveau: return "new";
    case T_DRAPEAU::manquant: return "missing";
    case T_DRAPEAU::regression: return "regression";
    case T_DRAPEAU::amelioration: return "improvement";
    case T_DRAPEAU::change: return "changed";
    default: return "";
    }
}

bool mesure_un_temps(T_TYPE_ROD type)
{
    return type == ELT_SCENARIO || type == ELT_SEND || type == ELT_MESSAGE;
}

double pourcentage(const S_CHANGEMENT& changement)
{
    // Both numbers are doubled, so the factor cancels. Dividing by the size keeps the sign of the
    // difference: from -50 to -40 is 20 * 100 / 100 = +20 percent.
    return changement.reference2 ? double(changement.difference2) * 100.0 / std::fabs(double(changement.reference2))
                                 : 0;
}

namespace {

// Fills the change of two doubled numbers, flagged when beyond the
// thresholds and significatif.
void evalue(S_CHANGEMENT& resultat, T_TYPE_ROD type, int64_t reference2, int64_t valeur2, const S_SEUILS& seuils,
            bool hausse_fatale, bool significatif)
{
    resultat.comparable = true;
    resultat.reference2 = reference2;
    resultat.valeur2 = valeur2;
    resultat.difference2 = valeur2 - reference2;
    // From 0 to 0 counts as a defined change of 0 percent; from 0 to anything else has no
    // percentage.
    resultat.pourcentage_defini = reference2 != 0 || resultat.difference2 == 0;
    const double taille = std::fabs(double(resultat.difference2));
    // Strict on both limits: at 10 percent, 100 to 110 gives 2000 > 2000 and stays unflagged, 100
    // to 111 gives 2200 > 2000 and passes. changement_minimum is in plain units, hence its factor
    // 2.
    const bool au_dela = taille * 100.0 > seuils.pourcentage * std::fabs(double(reference2)) &&
                         taille > 2.0 * double(seuils.changement_minimum);
    if (!au_dela || !significatif)
        return;
    // A counter gets here only by rising under hausse_fatale, so its fall is a plain change, never
    // an improvement.
    if (mesure_un_temps(type) || (hausse_fatale && resultat.difference2 > 0))
        resultat.drapeau = resultat.difference2 > 0 ? T_DRAPEAU::regression : T_DRAPEAU::amelioration;
    else
        resultat.drapeau = T_DRAPEAU::change;
}

T_DRAPEAU absent(bool a_reference, bool a_valeur)
{
    return a_valeur ? T_DRAPEAU::nouveau : a_reference ? T_DRAPEAU::manquant : T_DRAPEAU::aucun;
}

}  // namespace

S_CHANGEMENT evalue_changement(T_TYPE_ROD type, bool a_reference, int64_t reference, bool a_valeur,
                               int64_t valeur, const S_SEUILS& seuils, bool hausse_fatale)
{
    S_CHANGEMENT resultat;
    resultat.nb_reference = a_reference;
    resultat.nb_valeurs = a_valeur;
    if (!a_reference || !a_valeur)
        resultat.drapeau = absent(a_reference, a_valeur);
    else
        evalue(resultat, type, 2 * reference, 2 * valeur, seuils, hausse_fatale, true);
    return resultat;
}

S_CHANGEMENT compare_cotes(T_TYPE_ROD type, int64_t* reference, uint32_t nb_reference, int64_t* valeurs,
                           uint32_t nb_valeurs, const S_SEUILS& seuils, bool hausse_fatale,
                           const S_DECISION& decision)
{
    S_CHANGEMENT resultat;
    resultat.nb_reference = nb_reference;
    resultat.nb_valeurs = nb_valeurs;
    if (nb_reference) {
        resultat.reference2 = mediane_double(reference, nb_reference);
        resultat.etendue_reference = etendue(reference, nb_reference);
    }
    if (nb_valeurs) {
        resultat.valeur2 = mediane_double(valeurs, nb_valeurs);
        resultat.etendue_valeurs = etendue(valeurs, nb_valeurs);
    }
    // The median and spread of the side that has values are already filled in; comparable stays
    // false.
    if (!nb_reference || !nb_valeurs) {
        resultat.drapeau = absent(nb_reference, nb_valeurs);
        return resultat;
    }
    const int64_t mediane_reference = resultat.reference2, mediane_valeurs = resultat.valeur2;
    resultat.p = decision.p;
    resultat.p_ajuste = decision.p_ajuste;
    bool meme_sens = true;
    if (!std::isnan(decision.rapport)) {
        resultat.rapport = decision.rapport;
        if (!std::isnan(decision.facteur_intervalle)) {
            resultat.rapport_bas = decision.rapport / decision.facteur_intervalle;
            resultat.rapport_haut = decision.rapport * decision.facteur_intervalle;
        }
        const int64_t difference = mediane_valeurs - mediane_reference;
        // A ratio of 1.2 with a median difference of -4 disagrees, which blocks the flag; a ratio
        // of exactly 1 agrees only with equal medians.
        meme_sens = (decision.rapport > 1) == (difference > 0) && (decision.rapport < 1) == (difference < 0);
    } else if (mediane_reference > 0 && mediane_valeurs >= 0) {
        // The doubling cancels here too. With a baseline median of 0 or less the ratio stays NaN.
        resultat.rapport = double(mediane_valeurs) / double(mediane_reference);
    }
    // A NaN p_ajuste compares false, so an untested row keeps its numbers but gets no flag.
    evalue(resultat, type, mediane_reference, mediane_valeurs, seuils, hausse_fatale,
           decision.p_ajuste < seuils.alpha && meme_sens);
    return resultat;
}

T_DRAPEAU pire_drapeau(T_DRAPEAU jusquici, T_DRAPEAU drapeau)
{
    // Regression sticks and aucun changes nothing; otherwise the later flag wins, so missing then
    // improvement gives improvement.
    return jusquici == T_DRAPEAU::regression || drapeau == T_DRAPEAU::aucun ? jusquici : drapeau;
}

void compte_changement(S_RESUME& total, const S_CHANGEMENT& changement)
{
    switch (changement.drapeau) {
    case T_DRAPEAU::regression: ++total.regressions; break;
    case T_DRAPEAU::manquant: ++total.manquants; break;
    case T_DRAPEAU::nouveau: ++total.nouveaux; break;
    default: break;
    }
    // Limited to regressions because the switch has already counted a row flagged manquant.
    if (changement.drapeau == T_DRAPEAU::regression && changement.candidats_manquants)
        ++total.manquants;
    // The booleans add 0 or 1.
    total.ambigues += changement.ambigu;
    total.regressions_ambigues += regression_sous_un_autre_appariement(changement);
}

void ajoute_resume(S_RESUME& total, const S_RESUME& partie)
{
    total.regressions += partie.regressions;
    total.manquants += partie.manquants;
    total.nouveaux += partie.nouveaux;
    total.ambigues += partie.ambigues;
    total.regressions_ambigues += partie.regressions_ambigues;
}
