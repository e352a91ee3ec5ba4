// trend as Markdown: a heading, the campaigns read, and a table of the
// change points of the keys written, the latest first, capped at
// ENTREES_PAR_LISTE rows.
#include "history/writers.h"

#include "arblod.h"
#include "compare/keys.h"
#include "compare/writers.h"
#include "history/times.h"

#include <algorithm>

// Gathers the change points of the written series into one flat list, sorts it, then writes a
// summary sentence and the table from it. The list holds only indexes, so each row looks its
// series, key and campaign up again in presentation.series. That pointer must be set, and there
// must be at least one campaign, since the summary names the first and the last.
void ecrit_tendances_markdown(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation)
{
    const S_SERIES& series = *presentation.series;
    // Scratch buffer shared by the calls of echappe_dans; each escaped name is written out before
    // the next call uses the buffer again.
    S_TAMPON brouillon = tampon_en_memoire();
    // (campaign of the change, series, change point), latest campaign first,
    // then in the order of the keys.
    struct S_ENTREE {
        // campagne is copied here for the sort; serie indexes series.series, and rupture indexes
        // the change points of that series.
        uint32_t campagne, serie, rupture;
    };
    std::vector<S_ENTREE> entrees;
    for (const uint32_t s : presentation.ecrites)
        for (uint32_t r = 0; r < series.series[s].ruptures.size(); ++r)
            entrees.push_back({series.series[s].points[series.series[s].ruptures[r].point].campagne, s, r});
    // The sort must be stable, as it compares campaigns alone: entries from campaigns 3, 7, 3
    // become 7, 3, 3, and the two from campaign 3 keep the order in which ecrites gave them.
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const S_ENTREE& a, const S_ENTREE& b) { return a.campagne > b.campagne; });

    ajoute_texte(tampon, "## zirozev-history trend\n\n");
    ajoute_entier(tampon, int64_t(series.campagnes.size()));
    ajoute_texte(tampon, " campaigns, ");
    ajoute_cellule_md(tampon, echappe_dans(brouillon, series.campagnes.front().nom));
    ajoute_texte(tampon, " to ");
    ajoute_cellule_md(tampon, echappe_dans(brouillon, series.campagnes.back().nom));
    ajoute_texte(tampon, " (" + ecrit_temps(series.campagnes.back().temps_us) + "); ");
    // Counts all the change points, including those that the cap keeps out of the table.
    ajoute_entier(tampon, int64_t(entrees.size()));
    ajoute_texte(tampon, entrees.size() == 1 ? " change point" : " change points");
    ajoute_texte(tampon, " at significance ");
    ajoute_nombre(tampon, presentation.significativite);
    ajoute_texte(tampon, ".\n");
    // Without change points the report ends after the summary, with no empty table.
    if (entrees.empty())
        return;
    ajoute_texte(tampon, "\n| Key | Type | Campaign | Before | After | Change | p |\n|---|---|---|--:|--:|--:|--:|\n");
    // The cap applies after the sort, so the rows dropped are those of the oldest campaigns.
    for (size_t e = 0; e < entrees.size() && e < ENTREES_PAR_LISTE; ++e) {
        const S_SERIE& serie = series.series[entrees[e].serie];
        const S_RUPTURE& rupture = serie.ruptures[entrees[e].rupture];
        ajoute_texte(tampon, "| ");
        ajoute_cellule_md(tampon, series.cles[serie.cle].texte);
        ajoute_texte(tampon, " | ");
        ajoute_texte(tampon, mot_cle_type(T_TYPE_ROD(series.cles[serie.cle].type)));
        ajoute_texte(tampon, " | ");
        ajoute_cellule_md(tampon, echappe_dans(brouillon, series.campagnes[entrees[e].campagne].nom));
        ajoute_texte(tampon, " | ");
        // The medians of a change point are kept four times over: an avant4 of 13 is written as
        // 3.25.
        ajoute_quart(tampon, rupture.avant4);
        ajoute_texte(tampon, " | ");
        ajoute_quart(tampon, rupture.apres4);
        ajoute_texte(tampon, " | ");
        ajoute_pourcentage_en_mots(tampon, rupture);
        ajoute_texte(tampon, " | ");
        ajoute_p(tampon, rupture.p);
        ajoute_texte(tampon, " |\n");
    }
    // Exactly ENTREES_PAR_LISTE entries all fit, so the note appears only from one more on.
    if (entrees.size() > ENTREES_PAR_LISTE) {
        ajoute_texte(tampon, "\n");
        ajoute_entier(tampon, ENTREES_PAR_LISTE);
        ajoute_texte(tampon, " of ");
        ajoute_entier(tampon, int64_t(entrees.size()));
        ajoute_texte(tampon, " change points shown.\n");
    }
}
