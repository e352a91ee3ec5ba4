#include "load.h"

#include "loader.h"

int avec_arbre_comparaison(char** runs, T_ENTIER_POSITIF nb_runs, const S_REGLAGES_CHARGEMENT& reglages,
                           const std::function<int(const S_ROD_COMPARE*)>& compare)
{
    S_ARBRE_ROD arbre = lit_fichiers_rod(runs, nb_runs, reglages);
    const int statut = compare(arbre.racine.u_elt);
    detruit_rapport(&arbre);
    return statut;
}
