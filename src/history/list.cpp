// zirozev-history list: the campaigns of the store, oldest first.
#include "history/times.h"
#include "history/writers.h"

#include "compare/keys.h"
#include "compare/writers.h"

namespace {

// Renders the campaigns of the store in one of four formats: ecrit_liste picks the writer, which
// appends to the caller's buffer in the order of the vector, without sorting. The text writer
// gathers its rows first and hands them over together; the other three append campaign by campaign
// and call vide_si_plein after each, so a long list need not stay whole in memory. The end of the
// output may still be in the buffer on return, so the caller has to write it out.
void ecrit_texte(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes)
{
    // The titles are row 0, so an empty store still prints its heading.
    std::vector<std::vector<std::string>> rangees = {{"CAMPAIGN", "TIME", "RUNS", "ROWS", "TAGS"}};
    S_TAMPON nom = tampon_en_memoire();
    for (const S_CAMPAGNE_HISTOIRE& campagne : campagnes) {
        // One buffer serves all the names: without this, each name would follow the ones before
        // it.
        efface(nom);
        ajoute_echappe(nom, campagne.nom);
        // The mark joins the name's own cell, after the escaping, so the row keeps its five cells.
        if (campagne.incomplete)
            ajoute_texte(nom, " (incomplete)");
        rangees.push_back({std::string(contenu(nom)), ecrit_temps(campagne.temps_us), std::to_string(campagne.nb_runs),
                           std::to_string(campagne.nb_cles), etiquettes_texte(campagne.etiquettes)});
    }
    // One number per column, 1 for the two counts, RUNS and ROWS: a new column needs its number
    // here too.
    ecrit_colonnes(tampon, rangees, {0, 0, 1, 1, 0});
}

void ecrit_csv(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes)
{
    S_TAMPON brouillon = tampon_en_memoire();
    // Here the incomplete flag has a column of its own, so the name stays exact for a program that
    // reads it.
    ajoute_texte(tampon, "campaign,time,runs,rows,incomplete,tags\r\n");
    for (const S_CAMPAGNE_HISTOIRE& campagne : campagnes) {
        ajoute_champ_csv(tampon, echappe_dans(brouillon, campagne.nom));
        ajoute_octet(tampon, ',');
        ajoute_texte(tampon, ecrit_temps(campagne.temps_us));
        ajoute_octet(tampon, ',');
        ajoute_entier(tampon, campagne.nb_runs);
        ajoute_octet(tampon, ',');
        ajoute_entier(tampon, campagne.nb_cles);
        // This text carries the commas on both sides of the flag.
        ajoute_texte(tampon, campagne.incomplete ? ",true," : ",false,");
        // The tags as one cell, KEY=VALUE divided by blanks.
        ajoute_champ_csv(tampon, etiquettes_texte(campagne.etiquettes));
        ajoute_texte(tampon, "\r\n");
        vide_si_plein(tampon);
    }
}

void ecrit_json(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes)
{
    ajoute_texte(tampon, "{\"campaigns\":[");
    for (size_t c = 0; c < campagnes.size(); ++c) {
        // The comma goes before each campaign but the first, as JSON allows none after the last.
        ajoute_texte(tampon, c ? ",\n" : "\n");
        ajoute_campagne_json(tampon, campagnes[c]);
        vide_si_plein(tampon);
    }
    // An empty list closes on the same line: {"campaigns":[]}.
    ajoute_texte(tampon, campagnes.empty() ? "]}\n" : "\n]}\n");
}

void ecrit_markdown(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes)
{
    S_TAMPON brouillon = tampon_en_memoire();
    // The --: marks align the two counts to the right.
    ajoute_texte(tampon, "| Campaign | Time | Runs | Rows | Tags |\n|---|---|--:|--:|---|\n");
    for (const S_CAMPAGNE_HISTOIRE& campagne : campagnes) {
        ajoute_texte(tampon, "| ");
        ajoute_cellule_md(tampon, echappe_dans(brouillon, campagne.nom));
        if (campagne.incomplete)
            ajoute_texte(tampon, " (incomplete)");
        ajoute_texte(tampon, " | ");
        ajoute_texte(tampon, ecrit_temps(campagne.temps_us));
        ajoute_texte(tampon, " | ");
        ajoute_entier(tampon, campagne.nb_runs);
        ajoute_texte(tampon, " | ");
        ajoute_entier(tampon, campagne.nb_cles);
        ajoute_texte(tampon, " | ");
        ajoute_cellule_md(tampon, etiquettes_texte(campagne.etiquettes));
        ajoute_texte(tampon, " |\n");
        vide_si_plein(tampon);
    }
}

}  // namespace

void ecrit_liste(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes, T_FORMAT_HISTOIRE format)
{
    // The list has no page of its own: the command line offers no html.
    if (format == T_FORMAT_HISTOIRE::csv)
        ecrit_csv(tampon, campagnes);
    else if (format == T_FORMAT_HISTOIRE::json)
        ecrit_json(tampon, campagnes);
    else if (format == T_FORMAT_HISTOIRE::markdown)
        ecrit_markdown(tampon, campagnes);
    else
        ecrit_texte(tampon, campagnes);
}
