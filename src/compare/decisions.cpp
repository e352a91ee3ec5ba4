#include "compare/decisions.h"

#include "compare/correction.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the sides of the measured row hold one number only.
bool egaux(const S_MESURES& mesures)
{
    const int64_t premier = mesures.reference[0];
    const auto autre = [premier](int64_t nombre) { return nombre != premier; };
    return std::none_of(mesures.reference.begin(), mesures.reference.end(), autre) &&
           std::none_of(mesures.candidats.begin(), mesures.candidats.end(), autre);
}

// A test on the logarithms: p, and the ratio of the geometric means with
// its interval.
void decide(S_DECISION& decision, const S_ECHANTILLONS_LOG& logs, const S_TEST_T& test)
{
    decision.p = test.p;
    decision.rapport = std::exp(logs.difference);
    if (!std::isnan(test.demi_intervalle)) {
        const double facteur = std::exp(test.demi_intervalle);
        decision.rapport_bas = decision.rapport / facteur;
        decision.rapport_haut = decision.rapport * facteur;
    }
}

// What a part keeps from one range of rows to the next.
struct alignas(64) S_ETAT_DECISIONS {
    S_MESURES mesures;
    S_DISTRIBUTIONS_U distributions;
};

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
    const T_TEST test = table.comparaison.seuils.test;
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    table.decisions.assign(nb_lignes, S_DECISION{});
    // The moderated t reads every row's variance before any row's p.
    std::vector<S_ECHANTILLONS_LOG> echantillons(test == T_TEST::modere ? nb_lignes : 0);
    std::vector<S_ETAT_DECISIONS> etats(nb_parts(table));
    mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        S_ETAT_DECISIONS& etat = etats[part];
        S_MESURES& mesures = etat.mesures;
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_ligne(table, ligne, mesures);
            separe_cotes(table, mesures);
            const uint32_t nb_reference = uint32_t(mesures.reference.size());
            const uint32_t nb_valeurs = uint32_t(mesures.candidats.size());
            if (!nb_reference || !nb_valeurs)
                continue;
            S_DECISION& decision = table.decisions[ligne];
            // The same number in every run: nothing to test, and nothing
            // that the correction should count (whether a row varies at all
            // does not depend on which runs are the candidates).
            if (egaux(mesures)) {
                decision.p = decision.p_ajuste = decision.rapport = 1;
                continue;
            }
            S_ECHANTILLONS_LOG logs;
            if (test != T_TEST::u && analyse_logs(mesures.reference.data(), nb_reference, mesures.candidats.data(),
                                                  nb_valeurs, logs)) {
                if (test == T_TEST::modere) {
                    echantillons[ligne] = logs;
                    continue;
                }
                decide(decision, logs, teste_welch(logs));
            } else {
                decision.p = p_mann_whitney(mesures.candidats.data(), nb_valeurs, mesures.reference.data(),
                                            nb_reference, etat.distributions);
            }
        }
    });
    if (test == T_TEST::modere) {
        table.a_priori = ajuste_a_priori(echantillons, table.nb_runs);
        mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t) {
            for (uint32_t ligne = debut; ligne < fin; ++ligne)
                if (echantillons[ligne].nb_reference)
                    decide(table.decisions[ligne], echantillons[ligne],
                           teste_modere(echantillons[ligne], table.a_priori));
        });
    }
    table.lignes_testees = corrige_p(table.decisions, table.comparaison.seuils.correction);
}
