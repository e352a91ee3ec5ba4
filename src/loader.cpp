#include "loader.h"

#include "grammar.hpp"
#include "scanner.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int TAILLE_ENTETE = 2048;

// The stdio buffer of the report file being read. Given, not allocated by
// stdio, so that no large allocation follows the freeing of a per-file tree
// (glibc then sweeps every freed block at once).
char tampon_stdio[1 << 16];

// Whether the first line carries the report tag; the line is consumed.
bool porte_etiquette_rapport(FILE* fichier)
{
    char entete[TAILLE_ENTETE];
    if (!std::fgets(entete, TAILLE_ENTETE - 1, fichier))
        entete[0] = '\0';
    return std::strstr(entete, "VEX_") != nullptr;
}

}  // namespace

PU_ELTS_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods)
{
    PU_ELTS_ROD rapport_global = {nullptr};
    if (!noms_rods || nb_rods == 0)
        return rapport_global;
    bool entete_testee = false;
    for (T_ENTIER_POSITIF colonne = 0; colonne < nb_rods; ++colonne) {
        // A file that does not open keeps its column, empty.
        FILE* fichier = std::fopen(noms_rods[colonne], "r");
        if (!fichier)
            continue;
        std::setvbuf(fichier, tampon_stdio, _IOFBF, sizeof tampon_stdio);
        if (!entete_testee) {
            if (!porte_etiquette_rapport(fichier)) {
                std::fclose(fichier);
                return rapport_global;
            }
            entete_testee = true;
        }
        relance_lecture(fichier);
        rapport_courant.u_elt = nullptr;
        analyse_rod();
        ajoute_nieme_rapport(&rapport_global, rapport_courant, colonne, nb_rods);
        detruit_rapport(&rapport_courant);
        std::fclose(fichier);
    }
    return rapport_global;
}
