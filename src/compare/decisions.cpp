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
                decision = {1, 1, 0, std::nan("")};
                continue;
            }
            S_ECHANTILLONS_LOG logs;
            if (test != T_TEST::u && analyse_logs(mesures.reference.data(), nb_reference, mesures.candidats.data(),
                                                  nb_valeurs, logs)) {
                decision.log_rapport = logs.difference;
                if (test == T_TEST::modere) {
                    echantillons[ligne] = logs;
                    continue;
                }
                const S_TEST_T welch = teste_welch(logs);
                decision.p = welch.p;
                decision.demi_intervalle = welch.demi_intervalle;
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
                if (echantillons[ligne].nb_reference) {
                    const S_TEST_T modere = teste_modere(echantillons[ligne], table.a_priori);
                    table.decisions[ligne].p = modere.p;
                    table.decisions[ligne].demi_intervalle = modere.demi_intervalle;
                }
        });
    }
    table.lignes_testees = corrige_p(table.decisions, table.comparaison.seuils.correction);
}
