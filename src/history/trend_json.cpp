// trend as JSON: {"campaigns": [...], "significance", "keys": [{"key",
// "type", "points": [{"campaign", "median", "runs", "spread"}], "changes":
// [{"campaign", "before", "after", "percent", "p"}]}]}; a percent from a
// median of 0 is null.
#include "history/writers.h"

#include "arblod.h"
#include "compare/writers.h"

// Streams the JSON straight into the buffer in a single pass, with no document built first: the
// campaigns, the significance level, then one object per index in presentation.ecrites. Series,
// points and change points refer to one another by index, and those indexes are resolved to key
// texts and campaign names here. presentation.series is dereferenced without a check, so the
// caller must set it; its default is null.
void ecrit_tendances_json(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation)
{
    const S_SERIES& series = *presentation.series;
    ajoute_texte(tampon, "{\"campaigns\":[");
    for (size_t c = 0; c < series.campagnes.size(); ++c) {
        // The separator goes before each item, never after, so the last one leaves no trailing
        // comma, which JSON forbids.
        ajoute_texte(tampon, c ? ",\n" : "\n");
        ajoute_campagne_json(tampon, series.campagnes[c]);
    }
    ajoute_texte(tampon, "\n],\"significance\":");
    ajoute_nombre(tampon, presentation.significativite);
    ajoute_texte(tampon, ",\"keys\":[");
    // The loop below runs over series indexes, not positions: ecrites may start at 5, so s cannot
    // tell which object is the first.
    bool premiere = true;
    for (const uint32_t s : presentation.ecrites) {
        const S_SERIE& serie = series.series[s];
        const S_CLE_HISTOIRE& cle = series.cles[serie.cle];
        ajoute_texte(tampon, premiere ? "\n{\"key\":" : ",\n{\"key\":");
        premiere = false;
        ajoute_chaine_json(tampon, cle.texte);
        ajoute_texte(tampon, ",\"type\":\"");
        ajoute_texte(tampon, mot_cle_type(T_TYPE_ROD(cle.type)));
        ajoute_texte(tampon, "\",\"points\":[");
        for (size_t p = 0; p < serie.points.size(); ++p) {
            const S_POINT_SERIE& point = serie.points[p];
            ajoute_texte(tampon, p ? ",{\"campaign\":" : "{\"campaign\":");
            ajoute_chaine_json(tampon, series.campagnes[point.campagne].nom);
            ajoute_texte(tampon, ",\"median\":");
            ajoute_demi(tampon, point.mediane2, false);
            ajoute_texte(tampon, ",\"runs\":");
            ajoute_entier(tampon, point.runs);
            ajoute_texte(tampon, ",\"spread\":");
            ajoute_entier(tampon, point.etendue);
            ajoute_octet(tampon, '}');
        }
        ajoute_texte(tampon, "],\"changes\":[");
        for (size_t r = 0; r < serie.ruptures.size(); ++r) {
            const S_RUPTURE& rupture = serie.ruptures[r];
            ajoute_texte(tampon, r ? ",{\"campaign\":" : "{\"campaign\":");
            // Two steps: rupture.point is a position in this series' points, and that point holds
            // the campaign's index. With points from campaigns 0, 3 and 5, a change at point 2 is
            // named after campaign 5.
            ajoute_chaine_json(tampon, series.campagnes[serie.points[rupture.point].campagne].nom);
            ajoute_texte(tampon, ",\"before\":");
            ajoute_quart(tampon, rupture.avant4);
            ajoute_texte(tampon, ",\"after\":");
            ajoute_quart(tampon, rupture.apres4);
            ajoute_texte(tampon, ",\"percent\":");
            ajoute_pourcentage_nombre(tampon, rupture, "null");
            ajoute_texte(tampon, ",\"p\":");
            ajoute_nombre(tampon, rupture.p);
            ajoute_octet(tampon, '}');
        }
        ajoute_texte(tampon, "]}");
        vide_si_plein(tampon);
    }
    // premiere is still true when no key was written, and the array then closes at once as
    // "keys":[]}.
    ajoute_texte(tampon, premiere ? "]}\n" : "\n]}\n");
}
