#include "compare/decisions.h"

#include "compare/correction.h"
#include "work_team.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Whether the sides of the measured row hold one number only.
bool egaux(const S_MESURES& mesures)
{
    const int64_t premier = mesures.reference[0];
    const auto autre = [premier](int64_t nombre) { return nombre != premier; };
    return std::none_of(mesures.reference.begin(), mesures.reference.end(), autre) &&
           std::none_of(mesures.candidats.begin(), mesures.candidats.end(), autre);
}

// What a thread keeps from one row to the next, on cache lines of its own.
struct alignas(64) S_ETAT_DECISIONS {
    S_MESURES mesures;
    S_DISTRIBUTIONS_U distributions;
};

// The U test of the measured row's sides (separe_cotes).
void teste_par_u(S_DECISION& decision, S_ETAT_DECISIONS& etat)
{
    S_MESURES& mesures = etat.mesures;
    decision.p = p_mann_whitney(mesures.candidats.data(), uint32_t(mesures.candidats.size()),
                                mesures.reference.data(), uint32_t(mesures.reference.size()), etat.distributions);
}

// A test on the logarithms: p, and the ratio of the geometric means with
// its interval; the U test when the t test has nothing to measure the noise
// with, the sides of row `ligne` measured again (etat) if need be.
void decide(const S_TABLE& table, uint32_t ligne, S_DECISION& decision, const S_ECHANTILLONS_LOG& logs,
            const S_TEST_T& test, S_ETAT_DECISIONS& etat, bool deja_mesuree)
{
    if (std::isnan(test.p)) {
        if (!deja_mesuree) {
            mesure_ligne(table, ligne, etat.mesures);
            separe_cotes(table, etat.mesures);
        }
        teste_par_u(decision, etat);
        return;
    }
    decision.p = test.p;
    decision.rapport = std::exp(logs.difference);
    decision.facteur_intervalle = std::exp(test.demi_intervalle);
}

// The test of row `ligne` into its decision; the logs of the moderated t
// into echantillons, whose row stays untested (nb_reference 0) otherwise.
void teste(S_TABLE& table, uint32_t ligne, S_ETAT_DECISIONS& etat, S_SUITE_PAR_BLOCS<S_ECHANTILLONS_LOG>& echantillons)
{
    const T_TEST test = table.comparaison.seuils.test;
    S_MESURES& mesures = etat.mesures;
    mesure_ligne(table, ligne, mesures);
    separe_cotes(table, mesures);
    const uint32_t nb_reference = uint32_t(mesures.reference.size());
    const uint32_t nb_valeurs = uint32_t(mesures.candidats.size());
    S_DECISION& decision = table.decisions[ligne];
    decision = PAS_DE_DECISION;
    if (test == T_TEST::modere)
        echantillons[ligne].nb_reference = 0;
    if (!nb_reference || !nb_valeurs)
        return;
    // The same number in every run: nothing to test, and nothing that the
    // correction should count (whether a row varies at all does not depend
    // on which runs are the candidates).
    if (egaux(mesures)) {
        decision.p = decision.p_ajuste = decision.rapport = 1;
        return;
    }
    S_ECHANTILLONS_LOG logs;
    if (test != T_TEST::u &&
        analyse_logs(mesures.reference.data(), nb_reference, mesures.candidats.data(), nb_valeurs, logs)) {
        if (test == T_TEST::modere)
            echantillons[ligne] = logs;
        else
            decide(table, ligne, decision, logs, teste_welch(logs), etat, true);
    } else {
        teste_par_u(decision, etat);
    }
}

}  // namespace

bool trop_peu_de_runs(const S_SEUILS& seuils, uint32_t nb_references, uint32_t nb_candidats)
{
    switch (seuils.test) {
    case T_TEST::modere: return nb_candidats == 0;
    case T_TEST::welch: return nb_references < 2 || nb_candidats < 2;
    case T_TEST::u: break;
    }
    return p_minimum(nb_candidats, nb_references) >= seuils.alpha;
}

void decide_lignes(S_TABLE& table)
{
    // Every row's entries are written by the threads, which take the pages
    // as they come to them; one team serves every job of the pass.
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    table.decisions.resize(nb_lignes);
    const bool modere = table.comparaison.seuils.test == T_TEST::modere;
    // The moderated t reads every row's variance before any row's p.
    S_SUITE_PAR_BLOCS<S_ECHANTILLONS_LOG> echantillons;
    echantillons.resize(modere ? nb_lignes : 0);
    S_EQUIPE equipe(nb_parts(table));
    std::vector<S_ETAT_DECISIONS> etats(nb_parts(table));
    mesure_en_parallele(table, equipe, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        for (uint32_t ligne = debut; ligne < fin; ++ligne)
            teste(table, ligne, etats[part], echantillons);
    });
    if (modere) {
        table.a_priori = ajuste_a_priori(echantillons, table.nb_runs);
        mesure_en_parallele(table, equipe, [&](uint32_t debut, uint32_t fin, uint32_t part) {
            for (uint32_t ligne = debut; ligne < fin; ++ligne)
                if (echantillons[ligne].nb_reference)
                    decide(table, ligne, table.decisions[ligne], echantillons[ligne],
                           teste_modere(echantillons[ligne], table.a_priori), etats[part], false);
        });
        // Read no more: its memory goes before the correction's.
        echantillons = S_SUITE_PAR_BLOCS<S_ECHANTILLONS_LOG>();
    }
    table.lignes_testees = corrige_p(table.decisions, table.comparaison.seuils.correction, equipe);
}
