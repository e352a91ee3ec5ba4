// Report files to keys and values, through zirozev-compare's loading and rows.
#include "history/recording.h"

#include "compare/rows.h"

// Turns report files into a dense grid, one row per key and one column per run. The files are
// loaded as a campaign, run 0 becomes the reference and the others its candidates, and the table
// built from them fixes the number of rows. All vectors are sized before the parallel part, so
// that no task moves another's memory.
void mesure_fichiers(char** fichiers, uint32_t nb_fichiers, const S_REGLAGES_CHARGEMENT& reglages,
                     S_MESURES_CAMPAGNE& mesures, std::vector<S_ETAT_RUN>& etats)
{
    S_CAMPAGNE campagne;
    charge_campagne(fichiers, nb_fichiers, 0, reglages, campagne);
    etats = campagne.etats;
    S_COMPARAISON comparaison;
    comparaison.references.push_back(0);
    for (uint32_t run = 1; run < nb_fichiers; ++run)
        comparaison.candidats.push_back(run);
    S_PARALLELISME parallelisme;
    parallelisme.nb_ouvriers = reglages.nb_ouvriers;
    const S_TABLE table = construit_table(campagne.runs, comparaison, parallelisme);
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    mesures.cles.resize(nb_lignes);
    mesures.fichiers.assign(fichiers, fichiers + nb_fichiers);
    mesures.runs.assign(nb_fichiers, {});
    for (S_VALEURS_RUN& run : mesures.runs) {
        run.presents.assign(nb_lignes, 0);
        run.valeurs.assign(nb_lignes, 0);
    }
    // Rows in parts, each part following its keys; every row writes its own
    // places only.
    std::vector<S_CLES_SUIVIES> cles(nb_parts(table));
    // Each part follows keys with its own S_CLES_SUIVIES, so tasks share no such state. Presence
    // flags are whole bytes, not the packed bits of a vector<bool>, so writes to neighbouring rows
    // do not collide.
    mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesures.cles[ligne].texte = cle_suivie(cles[part], table.etapes, table.lignes[ligne].etape);
            mesures.cles[ligne].type = table.lignes[ligne].type;
            for (uint32_t run = 0; run < nb_fichiers; ++run)
                mesures.runs[run].presents[ligne] = mesure(table, ligne, run, &mesures.runs[run].valeurs[ligne]);
        }
    });
}
