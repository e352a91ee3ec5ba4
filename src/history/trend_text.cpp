// trend as text: the campaigns read, then one line per key with its
// points, its last median and its change points.
#include "history/writers.h"

#include "arblod.h"
#include "compare/keys.h"
#include "compare/writers.h"
#include "history/times.h"

// Writes the summary line directly, but collects the table as rows of strings first, because
// ecrit_colonnes needs every cell to know the column widths. presentation.series must be set and
// hold at least one campaign.
void ecrit_tendances_texte(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation)
{
    const S_SERIES& series = *presentation.series;
    const S_CAMPAGNE_HISTOIRE& premiere = series.campagnes.front();
    // With a single campaign this is the same one as premiere, and the summary names it on both
    // sides of "to".
    const S_CAMPAGNE_HISTOIRE& derniere = series.campagnes.back();
    ajoute_entier(tampon, int64_t(series.campagnes.size()));
    ajoute_texte(tampon, series.campagnes.size() == 1 ? " campaign, " : " campaigns, ");
    ajoute_echappe(tampon, premiere.nom);
    ajoute_texte(tampon, " (" + ecrit_temps(premiere.temps_us) + ") to ");
    ajoute_echappe(tampon, derniere.nom);
    ajoute_texte(tampon, " (" + ecrit_temps(derniere.temps_us) + "); significance ");
    ajoute_nombre(tampon, presentation.significativite);
    ajoute_texte(tampon, "\n\n");

    std::vector<std::vector<std::string>> rangees = {{"KEY", "TYPE", "POINTS", "LAST", "CHANGES"}};
    S_TAMPON cellule = tampon_en_memoire();
    for (const uint32_t s : presentation.ecrites) {
        const S_SERIE& serie = series.series[s];
        const S_CLE_HISTOIRE& cle = series.cles[serie.cle];
        // One buffer serves two cells of each row: the median is copied into a string of its own
        // before the buffer is cleared for the changes.
        efface(cellule);
        // A series without points gets an empty LAST cell; back() on an empty vector would be
        // undefined.
        if (!serie.points.empty())
            ajoute_demi(cellule, serie.points.back().mediane2, false);
        const std::string derniere_mediane(contenu(cellule));
        efface(cellule);
        for (const S_RUPTURE& rupture : serie.ruptures) {
            // The buffer was cleared just before the loop, so a size of 0 means the first change
            // point, which takes no separator.
            if (cellule.taille)
                ajoute_texte(cellule, "; ");
            ajoute_rupture_texte(cellule, series, serie, rupture, ajoute_echappe);
        }
        rangees.push_back({cle.texte, mot_cle_type(T_TYPE_ROD(cle.type)), std::to_string(serie.points.size()),
                           derniere_mediane, std::string(contenu(cellule))});
    }
    // One flag per column: the 1s align POINTS and LAST to the right.
    ecrit_colonnes(tampon, rangees, {0, 0, 1, 1, 0});
}
