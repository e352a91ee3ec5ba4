#include "load.h"

#include <utility>

namespace {

// A run's tree kept until the skeleton is merged.
struct S_RUN_EN_ATTENTE {
    uint32_t run;
    S_ARBRE_ROD arbre;
    std::vector<S_TEMPS_PROPRE> temps_propres;
};

struct S_ATTENTE {
    std::vector<S_RUN_EN_ATTENTE> runs;
    ~S_ATTENTE()
    {
        for (S_RUN_EN_ATTENTE& run : runs)
            detruit_rapport(&run.arbre);
    }
};

}  // namespace

void charge_campagne(char** runs, uint32_t nb_runs, uint32_t squelette, const S_REGLAGES_CHARGEMENT& reglages,
                     S_CAMPAGNE& campagne, size_t temps_par_fil)
{
    campagne.runs = cree_union(nb_runs);
    campagne.etats.assign(nb_runs, S_ETAT_RUN{});
    S_REGLAGES_CHARGEMENT avec_temps = reglages;
    avec_temps.temps_propres = true;
    S_ATTENTE attente;
    // The threads that merge the runs' subtrees.
    S_EQUIPE equipe(reglages.nb_fils);
    bool squelette_fusionne = false;
    const auto fusionne = [&](PU_ELTS_ROD racine, const std::vector<S_TEMPS_PROPRE>& temps, uint32_t run) {
        if (!fusionne_run(campagne.runs, racine, temps, run, equipe, temps_par_fil) &&
            campagne.etats[run].etat == T_ETAT_RUN::complet)
            campagne.etats[run].etat = T_ETAT_RUN::sans_ligne;
    };
    const auto fusionne_attente = [&] {
        for (S_RUN_EN_ATTENTE& en_attente : attente.runs) {
            fusionne(en_attente.arbre.racine, en_attente.temps_propres, en_attente.run);
            detruit_rapport(&en_attente.arbre);
        }
        attente.runs.clear();
        squelette_fusionne = true;
    };
    charge_fichiers_rod(runs, nb_runs, avec_temps, &campagne.labels, [&](const S_FICHIER_ROD& fichier) {
        S_ETAT_RUN& etat = campagne.etats[fichier.numero];
        switch (fichier.issue) {
        case T_ISSUE_FICHIER::non_ouvert:
            etat.etat = T_ETAT_RUN::non_ouvert;
            etat.erreur_ouverture = fichier.erreur_ouverture;
            return;
        case T_ISSUE_FICHIER::sans_etiquette: etat.etat = T_ETAT_RUN::sans_etiquette; return;
        case T_ISSUE_FICHIER::non_lu: etat.etat = T_ETAT_RUN::non_lu; return;
        case T_ISSUE_FICHIER::lu: break;
        }
        if (fichier.analyse_arretee) {
            etat.etat = T_ETAT_RUN::analyse_arretee;
            etat.ligne_arret = fichier.ligne_arret;
        }
        if (squelette_fusionne || fichier.numero == squelette) {
            fusionne(fichier.arbre->racine, *fichier.temps_propres, fichier.numero);
            if (!squelette_fusionne)
                fusionne_attente();
            return;
        }
        // Before the skeleton: the tree waits, its root and memory taken.
        S_RUN_EN_ATTENTE en_attente{fichier.numero, *fichier.arbre, *fichier.temps_propres};
        fichier.arbre->racine.u_elt = nullptr;
        fichier.arbre->arene = S_ARENE_ROD{};
        attente.runs.push_back(std::move(en_attente));
    });
    // A skeleton that was never read: the runs before it in their order.
    fusionne_attente();
}
