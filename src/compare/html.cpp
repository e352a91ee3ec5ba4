// The HTML format: one page that needs nothing else. Its policy forbids
// every request and every script; all texts from the report files and the
// command line are escaped. It holds the runs and the summary, the largest
// changes, the missing and new elements, then per scenario a bar chart of
// its rows' compared numbers per run and their table. Lists and charts are
// capped (see writers.h) and the page says how much it left out.
#include "writers.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const COULEURS_RUNS[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd",
                                     "#8c564b", "#e377c2", "#17becf", "#7f7f7f"};
constexpr uint32_t NB_COULEURS = sizeof COULEURS_RUNS / sizeof COULEURS_RUNS[0];

const char ENTETE[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<title>zirozev-compare report</title>\n<style>\n"
    "body{font:14px/1.4 sans-serif;margin:1.5em;color:#222}\n"
    "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.5em;border-bottom:1px solid #ccc}\n"
    "h3{font-size:1.05em;margin-bottom:.3em}\n"
    "table{border-collapse:collapse;margin:.4em 0}\n"
    "td,th{border:1px solid #ddd;padding:2px 6px;text-align:left;white-space:pre-wrap;vertical-align:top}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    ".key{font-family:monospace;word-break:break-all;max-width:40em}\n"
    "tr.regression td{background:#fdd}tr.improvement td{background:#dfd}tr.changed td{background:#ffd}\n"
    "tr.new td{background:#def}tr.missing td{background:#fde}\n"
    "td.regression{color:#b00;font-weight:bold}td.improvement{color:#070}td.changed{color:#870}\n"
    "td.new{color:#06a}td.missing{color:#a0a}\n"
    ".swatch{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:middle}\n"
    ".note{color:#555}svg text{font:11px sans-serif}svg .flagged{fill:#b00;font-weight:bold}\n"
    "</style>\n</head>\n<body>\n<h1>zirozev-compare report</h1>\n";

void ajoute_balise_nombre(S_TAMPON& tampon, const char* avant, int64_t nombre, const char* apres)
{
    ajoute_texte(tampon, avant);
    ajoute_entier(tampon, nombre);
    ajoute_texte(tampon, apres);
}

void ajoute_cle_html(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, uint32_t ligne)
{
    efface(brouillon);
    ajoute_cle(brouillon, table, ligne);
    ajoute_html(tampon, contenu(brouillon));
}

void ajoute_reste(S_TAMPON& tampon, uint64_t montres, uint64_t total, const char* quoi)
{
    if (montres == total)
        return;
    ajoute_balise_nombre(tampon, "<p class=\"note\">", int64_t(montres), " of ");
    ajoute_entier(tampon, int64_t(total));
    ajoute_texte(tampon, " ");
    ajoute_texte(tampon, quoi);
    ajoute_texte(tampon, " shown.</p>\n");
}

void ecrit_runs(S_TAMPON& tampon, const S_TABLE& table, char* const* runs)
{
    ajoute_texte(tampon, "<table class=\"runs\"><tr><th>run</th><th>report file</th></tr>\n");
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_texte(tampon, "<tr><td><span class=\"swatch\" style=\"background:");
        ajoute_texte(tampon, COULEURS_RUNS[run % NB_COULEURS]);
        ajoute_balise_nombre(tampon, "\"></span>", run + 1, "</td><td>");
        ajoute_html(tampon, runs[run]);
        ajoute_texte(tampon, run == table.reference ? " (baseline)</td></tr>\n" : "</td></tr>\n");
    }
    ajoute_texte(tampon, "</table>\n<p>Threshold: ");
    ajoute_nombre(tampon, table.seuil);
    ajoute_texte(tampon,
                 "%. SEND and MESSAGE rows are compared by their time within their scenario (value minus "
                 "the scenario's first SEND or MESSAGE value in the same run), SCENARIO and PRINT rows by their "
                 "values. A change from a baseline of 0 has no percent (n/a) and is always beyond the "
                 "threshold; from 0 to 0 there is no change.</p>\n");
    ecrit_resume(tampon, resume(table),
                 {"<p class=\"summary\">rows: <b>", "</b>, regressions: <b>", "</b>, missing: <b>", "</b>, new: <b>",
                  "</b></p>\n"});
}

struct S_CELLULE_CHANGEE {
    uint32_t ligne, run;
};

// Changes from 0 first, then by the size of their percent.
double rang(const S_TABLE& table, const S_CELLULE_CHANGEE& cellule)
{
    const S_CHANGEMENT c = changement(table, cellule.ligne, cellule.run);
    return c.pourcentage_defini ? std::fabs(pourcentage(c)) : HUGE_VAL;
}

void ecrit_plus_grands_changements(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table)
{
    std::vector<S_CELLULE_CHANGEE> cellules;
    S_MESURES mesures;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        mesure_ligne(table, ligne, mesures);
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, mesures, run);
            if (c.comparable && c.drapeau != T_DRAPEAU::aucun)
                cellules.push_back({ligne, run});
        }
    }
    const size_t total = cellules.size();
    const size_t montrees = std::min<size_t>(total, ENTREES_PAR_LISTE);
    const auto avant = [&](const S_CELLULE_CHANGEE& a, const S_CELLULE_CHANGEE& b) {
        const double ra = rang(table, a), rb = rang(table, b);
        if (ra != rb)
            return ra > rb;
        const int64_t da = std::abs(changement(table, a.ligne, a.run).difference);
        const int64_t db = std::abs(changement(table, b.ligne, b.run).difference);
        if (da != db)
            return da > db;
        return a.ligne != b.ligne ? a.ligne < b.ligne : a.run < b.run;
    };
    std::partial_sort(cellules.begin(), cellules.begin() + long(montrees), cellules.end(), avant);

    ajoute_texte(tampon, "<h2>Largest changes</h2>\n");
    if (!total) {
        ajoute_texte(tampon, "<p>No change beyond the threshold.</p>\n");
        return;
    }
    ajoute_texte(tampon, "<table id=\"changes\"><tr><th>key</th><th>type</th><th>run</th><th>baseline</th>"
                         "<th>value</th><th>change</th><th>flag</th></tr>\n");
    for (size_t i = 0; i < montrees; ++i) {
        const S_CELLULE_CHANGEE& cellule = cellules[i];
        const S_CHANGEMENT c = changement(table, cellule.ligne, cellule.run);
        int64_t reference = 0, valeur = 0;
        mesure(table, cellule.ligne, table.reference, &reference);
        mesure(table, cellule.ligne, cellule.run, &valeur);
        ajoute_texte(tampon, "<tr class=\"");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        ajoute_texte(tampon, "\"><td class=\"key\">");
        ajoute_cle_html(tampon, brouillon, table, cellule.ligne);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, mot_cle_type(type_ligne(table, cellule.ligne)));
        ajoute_balise_nombre(tampon, "</td><td class=\"n\">", cellule.run + 1, "</td>");
        ajoute_balise_nombre(tampon, "<td class=\"n\">", reference, "</td>");
        ajoute_balise_nombre(tampon, "<td class=\"n\">", valeur, "</td><td class=\"n\">");
        ajoute_changement(tampon, c);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        ajoute_texte(tampon, "</td></tr>\n");
    }
    ajoute_texte(tampon, "</table>\n");
    ajoute_reste(tampon, montrees, total, "changes beyond the threshold");
}

void ecrit_manquants_et_nouveaux(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table)
{
    ajoute_texte(tampon, "<h2>Missing and new elements</h2>\n");
    for (const T_DRAPEAU cherche : {T_DRAPEAU::manquant, T_DRAPEAU::nouveau}) {
        uint64_t total = 0, montres = 0;
        ajoute_texte(tampon, cherche == T_DRAPEAU::manquant ? "<h3>Missing (a baseline value, none in the run)</h3>\n"
                                                             : "<h3>New (a value, none in the baseline)</h3>\n");
        ajoute_texte(tampon, "<ul class=\"");
        ajoute_texte(tampon, nom_drapeau(cherche));
        ajoute_texte(tampon, "\">\n");
        S_MESURES mesures;
        for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
            mesure_ligne(table, ligne, mesures);
            for (uint32_t run = 0; run < table.nb_runs; ++run) {
                if (run == table.reference || changement(table, mesures, run).drapeau != cherche)
                    continue;
                if (++total > ENTREES_PAR_LISTE)
                    continue;
                ++montres;
                ajoute_texte(tampon, "<li><span class=\"key\">");
                ajoute_cle_html(tampon, brouillon, table, ligne);
                ajoute_texte(tampon, "</span> (");
                ajoute_texte(tampon, mot_cle_type(mesures.type));
                ajoute_balise_nombre(tampon, ", run ", run + 1, ")</li>\n");
            }
        }
        ajoute_texte(tampon, total ? "</ul>\n" : "<li>none</li></ul>\n");
        ajoute_reste(tampon, montres, total, "entries");
    }
}

// The end of a label that fits a chart's label column, cut between
// characters.
std::string_view label_court(std::string_view label)
{
    constexpr size_t OCTETS = 36;
    if (label.size() <= OCTETS)
        return label;
    size_t fin = OCTETS;
    while (fin > 0 && (static_cast<unsigned char>(label[fin]) & 0xC0) == 0x80)
        --fin;
    return label.substr(0, fin);
}

// Horizontal bars, one group per row and one bar per run, each row scaled to
// its own largest size; the numbers stand beside the bars.
void ecrit_graphique(S_TAMPON& tampon, const S_TABLE& table, const std::vector<uint32_t>& lignes)
{
    constexpr int LARGEUR_LABELS = 250, LARGEUR_BARRES = 520, HAUTEUR_BARRE = 12, MARGE = 8;
    const int hauteur_groupe = int(table.nb_runs) * HAUTEUR_BARRE + MARGE;
    const int hauteur = int(lignes.size()) * hauteur_groupe + MARGE;
    ajoute_balise_nombre(tampon, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"", LARGEUR_LABELS + LARGEUR_BARRES + 90, "\" height=\"");
    ajoute_balise_nombre(tampon, "", hauteur, "\">\n");
    for (size_t i = 0; i < lignes.size(); ++i) {
        const uint32_t ligne = lignes[i];
        const int haut = MARGE / 2 + int(i) * hauteur_groupe;
        int64_t plus_grand = 0;
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            int64_t v;
            if (mesure(table, ligne, run, &v))
                plus_grand = std::max<int64_t>(plus_grand, v < 0 ? -v : v);
        }
        const std::string_view label = label_ligne(table, ligne);
        ajoute_balise_nombre(tampon, "<text x=\"0\" y=\"", haut + hauteur_groupe / 2 + 3, "\"");
        ajoute_texte(tampon, drapeau_ligne(table, ligne) != T_DRAPEAU::aucun ? " class=\"flagged\">" : ">");
        ajoute_texte(tampon, mot_cle_type(type_ligne(table, ligne)));
        ajoute_octet(tampon, ' ');
        ajoute_html(tampon, label_court(label));
        ajoute_texte(tampon, label_court(label).size() < label.size() ? "\xE2\x80\xA6</text>\n" : "</text>\n");
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            int64_t v;
            if (!mesure(table, ligne, run, &v))
                continue;
            const double part = plus_grand ? double(v < 0 ? -v : v) / double(plus_grand) : 0;
            const int y = haut + int(run) * HAUTEUR_BARRE;
            const int longueur = int(std::lround(part * LARGEUR_BARRES));
            ajoute_balise_nombre(tampon, "<rect x=\"", LARGEUR_LABELS, "\" y=\"");
            ajoute_balise_nombre(tampon, "", y, "\" width=\"");
            ajoute_balise_nombre(tampon, "", std::max(longueur, 1), "\" height=\"");
            ajoute_balise_nombre(tampon, "", HAUTEUR_BARRE - 1, "\" fill=\"");
            ajoute_texte(tampon, COULEURS_RUNS[run % NB_COULEURS]);
            ajoute_texte(tampon, v < 0 ? "\" fill-opacity=\"0.4\"/>" : "\"/>");
            ajoute_balise_nombre(tampon, "<text x=\"", LARGEUR_LABELS + longueur + 4, "\" y=\"");
            ajoute_balise_nombre(tampon, "", y + HAUTEUR_BARRE - 1, "\">");
            ajoute_balise_nombre(tampon, "", v, "</text>\n");
        }
    }
    ajoute_texte(tampon, "</svg>\n");
}

void ecrit_tableau_scenario(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                            const std::vector<uint32_t>& lignes)
{
    ajoute_texte(tampon, "<table class=\"rows\"><tr><th>key</th><th>type</th><th>label</th>");
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_balise_nombre(tampon, "<th>", run + 1, "</th>");
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        if (run != table.reference)
            ajoute_balise_nombre(tampon, "<th>change ", run + 1, "</th>");
    ajoute_texte(tampon, "</tr>\n");
    for (const uint32_t ligne : lignes) {
        ajoute_balise_nombre(tampon, "<tr data-row=\"", ligne, "\" class=\"");
        ajoute_texte(tampon, nom_drapeau(drapeau_ligne(table, ligne)));
        ajoute_texte(tampon, "\"><td class=\"key\">");
        ajoute_cle_html(tampon, brouillon, table, ligne);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, mot_cle_type(type_ligne(table, ligne)));
        ajoute_texte(tampon, "</td><td class=\"label\">");
        ajoute_html(tampon, label_ligne(table, ligne));
        ajoute_texte(tampon, "</td>");
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_texte(tampon, "<td class=\"n\">");
            int64_t v;
            if (mesure(table, ligne, run, &v))
                ajoute_entier(tampon, v);
            ajoute_texte(tampon, "</td>");
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, ligne, run);
            ajoute_texte(tampon, "<td class=\"n ");
            ajoute_texte(tampon, nom_drapeau(c.drapeau));
            ajoute_texte(tampon, "\">");
            ajoute_changement(tampon, c);
            ajoute_texte(tampon, "</td>");
        }
        ajoute_texte(tampon, "</tr>\n");
    }
    ajoute_texte(tampon, "</table>\n");
}

void ecrit_scenarios(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table)
{
    // The first rows of each group: the scenario's own row, then the rows
    // whose innermost scenario it is.
    const size_t nb_groupes = table.scenarios.size();
    std::vector<std::vector<uint32_t>> lignes_groupes(std::min<size_t>(nb_groupes, GRAPHIQUES_MAXIMUM + 1));
    std::vector<uint32_t> tailles(nb_groupes, 0);
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        const uint32_t groupe = table.lignes[ligne].groupe;
        ++tailles[groupe];
        if (groupe < lignes_groupes.size() && lignes_groupes[groupe].size() < LIGNES_PAR_GRAPHIQUE)
            lignes_groupes[groupe].push_back(ligne);
    }

    ajoute_texte(tampon, "<h2>Scenarios</h2>\n<p class=\"note\">Bars show the compared number of each row "
                         "per run (colours as in the list of runs), each row scaled to its own largest size; "
                         "flagged rows are highlighted. At most ");
    ajoute_entier(tampon, LIGNES_PAR_GRAPHIQUE);
    ajoute_texte(tampon, " rows per scenario and ");
    ajoute_entier(tampon, GRAPHIQUES_MAXIMUM);
    ajoute_texte(tampon, " scenarios are shown.</p>\n");
    uint64_t montres = 0;
    for (size_t groupe = 0; groupe < lignes_groupes.size(); ++groupe) {
        const std::vector<uint32_t>& lignes = lignes_groupes[groupe];
        if (lignes.empty())
            continue;
        ++montres;
        ajoute_texte(tampon, "<section>\n<h3>");
        if (groupe == 0) {
            ajoute_texte(tampon, "Outside every scenario");
        } else {
            ajoute_texte(tampon, "SCENARIO <span class=\"key\">");
            ajoute_cle_html(tampon, brouillon, table, table.scenarios[groupe]);
            ajoute_texte(tampon, "</span>");
        }
        ajoute_texte(tampon, "</h3>\n");
        ecrit_graphique(tampon, table, lignes);
        ecrit_tableau_scenario(tampon, brouillon, table, lignes);
        ajoute_reste(tampon, lignes.size(), tailles[groupe], "rows");
        ajoute_texte(tampon, "</section>\n");
        vide_si_plein(tampon);
    }
    uint64_t total = 0;
    for (const uint32_t taille : tailles)
        total += taille != 0;
    ajoute_reste(tampon, montres, total, "scenarios");
}

}  // namespace

void ecrit_html(S_TAMPON& tampon, const S_TABLE& table, char* const* runs)
{
    S_TAMPON brouillon = tampon_en_memoire();
    ajoute_texte(tampon, ENTETE);
    ecrit_runs(tampon, table, runs);
    ecrit_plus_grands_changements(tampon, brouillon, table);
    ecrit_manquants_et_nouveaux(tampon, brouillon, table);
    ecrit_scenarios(tampon, brouillon, table);
    ajoute_texte(tampon, "</body>\n</html>\n");
}
