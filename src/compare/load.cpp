#include "load.h"

#include "loader.h"

int avec_arbre_comparaison(char** runs, T_ENTIER_POSITIF nb_runs, const S_REGLAGES_CHARGEMENT& reglages,
                           const std::function<int(const S_ROD_COMPARE*)>& compare)
{
    struct S_ARBRE_POSSEDE {
        S_ARBRE_ROD arbre;
        ~S_ARBRE_POSSEDE() { detruit_rapport(&arbre); }
    } arbre{lit_fichiers_rod(runs, nb_runs, reglages)};
    return compare(arbre.arbre.racine.u_elt);
}
