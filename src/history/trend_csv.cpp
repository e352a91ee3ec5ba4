// trend as CSV, in long form: one line per key and campaign where the key
// has a value, so that pandas pivots it; the line of the first campaign
// after a change point holds the change.
#include "history/writers.h"

#include "arblod.h"
#include "compare/keys.h"
#include "compare/writers.h"
#include "history/times.h"

// Writes one CSV row per point of each series listed in presentation.ecrites, whether or not the
// key changed. The points are walked in order beside a cursor over the series' change points, so
// each change lands on the row of the point it names. Campaign names pass through echappe_dans and
// the scratch buffer brouillon before they are quoted as fields.
void ecrit_tendances_csv(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation)
{
    const S_SERIES& series = *presentation.series;
    S_TAMPON brouillon = tampon_en_memoire();
    ajoute_texte(tampon, "key,type,campaign,time,median,runs,spread,change_before,change_after,change_percent,change_p\r\n");
    for (const uint32_t s : presentation.ecrites) {
        const S_SERIE& serie = series.series[s];
        const S_CLE_HISTOIRE& cle = series.cles[serie.cle];
        // The cursor only moves forward, so the change points must be sorted by point; one out of
        // order would hold back itself and those after it.
        size_t prochaine = 0;
        for (uint32_t p = 0; p < serie.points.size(); ++p) {
            const S_POINT_SERIE& point = serie.points[p];
            ajoute_champ_csv(tampon, cle.texte);
            ajoute_octet(tampon, ',');
            ajoute_texte(tampon, mot_cle_type(T_TYPE_ROD(cle.type)));
            ajoute_octet(tampon, ',');
            ajoute_champ_csv(tampon, echappe_dans(brouillon, series.campagnes[point.campagne].nom));
            ajoute_octet(tampon, ',');
            ajoute_texte(tampon, ecrit_temps(series.campagnes[point.campagne].temps_us));
            ajoute_octet(tampon, ',');
            ajoute_demi(tampon, point.mediane2, false);
            ajoute_octet(tampon, ',');
            ajoute_entier(tampon, point.runs);
            ajoute_octet(tampon, ',');
            ajoute_entier(tampon, point.etendue);
            if (prochaine < serie.ruptures.size() && serie.ruptures[prochaine].point == p) {
                const S_RUPTURE& rupture = serie.ruptures[prochaine++];
                ajoute_octet(tampon, ',');
                ajoute_quart(tampon, rupture.avant4);
                ajoute_octet(tampon, ',');
                ajoute_quart(tampon, rupture.apres4);
                ajoute_octet(tampon, ',');
                ajoute_pourcentage_nombre(tampon, rupture, "");
                ajoute_octet(tampon, ',');
                ajoute_nombre(tampon, rupture.p);
            } else {
                // Four commas open four empty fields, which keeps this row at the header's eleven
                // columns.
                ajoute_texte(tampon, ",,,,");
            }
            ajoute_texte(tampon, "\r\n");
            vide_si_plein(tampon);
        }
    }
}
