#include "compare/load.h"

#include <algorithm>
#include <functional>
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

// Runs whose trees a flow of merges holds at most.
constexpr uint32_t RUNS_EN_VOL = 4;
// Threads of a flow of merges: a few keep up with the loading, and every
// thread that allocates takes a heap of its own from the address space.
constexpr uint32_t OUVRIERS_DU_FLUX = 3;

}  // namespace

void charge_campagne(char** runs, uint32_t nb_runs, uint32_t squelette, const S_REGLAGES_CHARGEMENT& reglages,
                     S_CAMPAGNE& campagne, size_t temps_par_ouvrier)
{
    campagne.runs = cree_union(nb_runs);
    campagne.etats.assign(nb_runs, S_ETAT_RUN{});
    S_REGLAGES_CHARGEMENT avec_temps = reglages;
    avec_temps.temps_propres = true;
    // The threads that merge a large run's subtrees.
    S_EQUIPE equipe(reglages.nb_ouvriers);
    std::vector<uint64_t>& cellules = campagne.runs.cellules_remplies;
    // Loads the files, handing each run read to fusionne(arbre, temps, run),
    // which takes the tree and may take the times, in run order from the
    // skeleton on.
    using T_FUSIONNE = std::function<void(S_ARBRE_ROD& arbre, std::vector<S_TEMPS_PROPRE>& temps, uint32_t run)>;
    const auto charge = [&](const T_FUSIONNE& fusionne) {
        S_ATTENTE attente;
        bool squelette_fusionne = false;
        const auto fusionne_attente = [&] {
            for (S_RUN_EN_ATTENTE& en_attente : attente.runs)
                fusionne(en_attente.arbre, en_attente.temps_propres, en_attente.run);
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
            case T_ISSUE_FICHIER::sans_marque: etat.etat = T_ETAT_RUN::sans_marque; return;
            case T_ISSUE_FICHIER::non_lu: etat.etat = T_ETAT_RUN::non_lu; return;
            case T_ISSUE_FICHIER::lu: break;
            }
            if (fichier.analyse_arretee) {
                etat.etat = T_ETAT_RUN::analyse_arretee;
                etat.ligne_arret = fichier.ligne_arret;
            }
            if (squelette_fusionne || fichier.numero == squelette) {
                fusionne(*fichier.arbre, *fichier.temps_propres, fichier.numero);
                if (!squelette_fusionne)
                    fusionne_attente();
                return;
            }
            // Before the skeleton: the tree waits, its root and memory taken.
            S_RUN_EN_ATTENTE en_attente{fichier.numero, *fichier.arbre, std::move(*fichier.temps_propres)};
            fichier.arbre->racine.u_elt = nullptr;
            fichier.arbre->arene = S_ARENE_ROD{};
            attente.runs.push_back(std::move(en_attente));
        });
        // A skeleton that was never read: the runs before it in their order.
        fusionne_attente();
    };
    const auto en_une_fois = [&](S_ARBRE_ROD& arbre, std::vector<S_TEMPS_PROPRE>& temps, uint32_t run) {
        cellules[run] = fusionne_run(campagne.runs, arbre.racine, temps, run, equipe, temps_par_ouvrier);
        detruit_rapport(&arbre);
    };
    if (reglages.nb_ouvriers > 1) {
        // The runs overlap: their subtrees are merged by up to OUVRIERS_DU_FLUX
        // members while the calling thread loads the next runs.
        S_EQUIPE equipe_du_flux(std::min<uint32_t>(reglages.nb_ouvriers, OUVRIERS_DU_FLUX + 1));
        S_FLUX_DE_FUSION flux(campagne.runs, RUNS_EN_VOL, equipe_du_flux, equipe, temps_par_ouvrier);
        equipe_du_flux.travaille(equipe_du_flux.taille(), [&](uint32_t ouvrier) {
            if (ouvrier)
                return flux.travaille();
            charge([&](S_ARBRE_ROD& arbre, std::vector<S_TEMPS_PROPRE>& temps, uint32_t run) {
                flux.ajoute_run(arbre, temps, run);
            });
            flux.attend_les_runs();
        });
        for (uint32_t run = 0; run < nb_runs; ++run)
            cellules[run] = flux.cellules_remplies(run);
    } else {
        charge(en_une_fois);
    }
    // A run read whole that gave no row.
    for (uint32_t run = 0; run < nb_runs; ++run)
        if (!cellules[run] && campagne.etats[run].etat == T_ETAT_RUN::complet)
            campagne.etats[run].etat = T_ETAT_RUN::sans_ligne;
}
