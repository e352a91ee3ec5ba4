// The HTML format: one page that needs nothing else. Its policy forbids
// every request and every script; all texts from the report files and the
// command line are escaped. It holds the runs and the summary, the largest
// changes (regressions first), the missing and new elements (one entry per
// element with its runs), then per scenario a chart of its rows' changes
// against the baseline and their table. Light and dark as the reader's
// system prefers; printed, each chart stays with its table. Lists and charts
// are capped (see writers.h) and the page says how much it left out.
#include "compare/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The first 8 runs take these colours, the others a hue of their own; every
// bar also names its run.
const char* const COULEURS_RUNS[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd",
                                     "#8c564b", "#e377c2", "#17becf", "#7f7f7f"};
constexpr uint32_t NB_COULEURS = sizeof COULEURS_RUNS / sizeof COULEURS_RUNS[0];

void ajoute_couleur(S_TAMPON& tampon, uint32_t run)
{
    if (run < NB_COULEURS) {
        ajoute_texte(tampon, COULEURS_RUNS[run]);
        return;
    }
    // Hues a golden angle apart, so that neighbours differ most.
    char texte[40];
    const int n = std::snprintf(texte, sizeof texte, "hsl(%u,65%%,45%%)", unsigned((run * 137.508) ) % 360);
    ajoute_texte(tampon, std::string_view(texte, size_t(n)));
}

const char ENTETE[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<title>zirozev-compare report</title>\n<style>\n"
    ":root{--texte:#222;--fond:#fff;--bord:#ddd;--note:#555;--regression:#fdd;--improvement:#dfd;"
    "--changed:#ffd;--new:#def;--missing:#fde;--t-regression:#b00;--t-improvement:#070;--t-changed:#870;"
    "--t-new:#06a;--t-missing:#a0a;--axe:#888}\n"
    "@media (prefers-color-scheme: dark){:root{--texte:#ddd;--fond:#181a1b;--bord:#444;--note:#aaa;"
    "--regression:#4a1f1f;--improvement:#1f3d1f;--changed:#3d3a1a;--new:#1a2f45;--missing:#3d1f3a;"
    "--t-regression:#ff7b7b;--t-improvement:#7bd67b;--t-changed:#e0c060;--t-new:#6cb6ff;--t-missing:#e08ae0;"
    "--axe:#999}}\n"
    "body{font:14px/1.4 sans-serif;margin:1.5em;color:var(--texte);background:var(--fond)}\n"
    "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.5em;border-bottom:1px solid var(--bord)}\n"
    "h3{font-size:1.05em;margin-bottom:.3em}\n"
    "table{border-collapse:collapse;margin:.4em 0}\n"
    "td,th{border:1px solid var(--bord);padding:2px 6px;text-align:left;white-space:pre-wrap;vertical-align:top}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    ".key{font-family:monospace;word-break:break-all;max-width:40em}\n"
    "tr.regression td{background:var(--regression)}tr.improvement td{background:var(--improvement)}"
    "tr.changed td{background:var(--changed)}tr.new td{background:var(--new)}tr.missing td{background:var(--missing)}\n"
    "td.regression{color:var(--t-regression);font-weight:bold}td.improvement{color:var(--t-improvement)}"
    "td.changed{color:var(--t-changed)}td.new{color:var(--t-new)}td.missing{color:var(--t-missing)}\n"
    ".swatch{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:middle}\n"
    ".note{color:var(--note)}svg text{font:11px sans-serif;fill:var(--texte)}"
    "svg .flagged{fill:var(--t-regression);font-weight:bold}svg line{stroke:var(--axe)}\n"
    "@media print{body{margin:0;color:#000;background:#fff}section{break-inside:avoid;page-break-inside:avoid}"
    "h2,h3{break-after:avoid;page-break-after:avoid}tr{break-inside:avoid}}\n"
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

// The rows written (--filter, --only-flagged, --sort), in order.
std::vector<uint32_t> lignes_ecrites(const S_TABLE& table, const S_PRESENTATION& presentation)
{
    if (presentation.lignes)
        return *presentation.lignes;
    std::vector<uint32_t> toutes(table.lignes.size());
    for (uint32_t ligne = 0; ligne < toutes.size(); ++ligne)
        toutes[ligne] = ligne;
    return toutes;
}

// The candidate run of comparison c, or "candidates" for the sides.
void ajoute_comparaison(S_TAMPON& tampon, const S_TABLE& table, uint32_t c)
{
    if (table.par_cotes)
        ajoute_texte(tampon, "candidates");
    else
        ajoute_entier(tampon, table.comparaison.candidats[c] + 1);
}

void ecrit_runs(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    ajoute_texte(tampon, "<table class=\"runs\"><tr><th>run</th><th>report file</th><th>role</th></tr>\n");
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_balise_nombre(tampon, "<tr data-run=\"", run + 1, "\"><td><span class=\"swatch\" style=\"background:");
        ajoute_couleur(tampon, run);
        ajoute_balise_nombre(tampon, "\"></span>", run + 1, "</td><td>");
        ajoute_html(tampon, presentation.runs[run]);
        ajoute_texte(tampon, "</td><td class=\"role\">");
        ajoute_texte(tampon, role_du_run(table, run));
        ajoute_si_incomplet(tampon, presentation, run, ajoute_html);
        ajoute_texte(tampon, "</td></tr>\n");
    }
    ajoute_texte(tampon, "</table>\n");
    ajoute_seuils(tampon, table, "<p>Threshold: ", ": ");
    ajoute_texte(tampon,
                 ". SEND and MESSAGE rows are compared by their own time (the number that their line carries), "
                 "SCENARIO and PRINT rows by their values. A change is beyond the thresholds when it is larger "
                 "than both the threshold's percent of the baseline and the min change; a change from 0 has no "
                 "percent (n/a) and is beyond the threshold's percent");
    ajoute_texte(tampon, table.par_cotes ? "; sides of several runs are compared by their medians (spread: largest "
                                           "minus smallest), and a change is flagged only when its adjusted "
                                           "p-value is below alpha.</p>\n"
                                         : ".</p>\n");
    ajoute_texte(tampon, "<p class=\"method\">Method: ");
    S_TAMPON methode = tampon_en_memoire();
    ajoute_methode(methode, table);
    ajoute_html(tampon, contenu(methode));
    ajoute_texte(tampon, ".</p>\n");
    if (verdict_impossible(table)) {
        ajoute_texte(tampon, "<p class=\"too-few\"><b>");
        ajoute_note_indecision(tampon, table);
        ajoute_texte(tampon, ".</b></p>\n");
    }
    const S_RESUME total = resume(table);
    ecrit_resume(tampon, total,
                 {"<p class=\"summary\">rows: <b>", "</b>, regressions: <b>", "</b>, missing: <b>", "</b>, new: <b>",
                  "</b></p>\n"});
    ajoute_resume_ambigu(tampon, total, "<p class=\"ambiguous\">", ".</p>\n");
}

// The cells of a comparison of sides' test: p, the adjusted p, the ratio.
void ajoute_cellules_test(S_TAMPON& tampon, const S_CHANGEMENT& c)
{
    ajoute_texte(tampon, "<td class=\"n\">");
    if (c.comparable)
        ajoute_p(tampon, c.p);
    ajoute_texte(tampon, "</td><td class=\"n\">");
    if (c.comparable)
        ajoute_p(tampon, c.p_ajuste);
    ajoute_texte(tampon, "</td><td class=\"n\">");
    ajoute_cellule_rapport(tampon, c);
    ajoute_texte(tampon, "</td>");
}

struct S_CELLULE_CHANGEE {
    uint32_t ligne, comparaison;
    S_CHANGEMENT changement;
};

// Regressions first; then by the size of their percent, changes from 0
// (no percent) after those with one; then by the size of the change.
bool avant(const S_CELLULE_CHANGEE& a, const S_CELLULE_CHANGEE& b)
{
    const auto regresse = [](const S_CHANGEMENT& c) {
        return c.drapeau == T_DRAPEAU::regression || regression_sous_un_autre_appariement(c);
    };
    const bool ra = regresse(a.changement), rb = regresse(b.changement);
    if (ra != rb)
        return ra;
    if (a.changement.pourcentage_defini != b.changement.pourcentage_defini)
        return a.changement.pourcentage_defini;
    const double pa = std::fabs(pourcentage(a.changement)), pb = std::fabs(pourcentage(b.changement));
    if (pa != pb)
        return pa > pb;
    const int64_t da = std::abs(a.changement.difference2), db = std::abs(b.changement.difference2);
    if (da != db)
        return da > db;
    return a.ligne != b.ligne ? a.ligne < b.ligne : a.comparaison < b.comparaison;
}

void ecrit_plus_grands_changements(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                                   const std::vector<uint32_t>& lignes)
{
    std::vector<S_CELLULE_CHANGEE> cellules;
    S_SUIVI_LIGNES suivi;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        for (uint32_t c = 0; c < suivi.changements.size(); ++c)
            if (suivi.changements[c].comparable && (suivi.changements[c].drapeau != T_DRAPEAU::aucun ||
                                                     regression_sous_un_autre_appariement(suivi.changements[c])))
                cellules.push_back({ligne, c, suivi.changements[c]});
    }
    const size_t total = cellules.size();
    const size_t montrees = std::min<size_t>(total, ENTREES_PAR_LISTE);
    std::partial_sort(cellules.begin(), cellules.begin() + long(montrees), cellules.end(), avant);

    ajoute_texte(tampon, "<h2>Largest changes</h2>\n");
    if (!total) {
        ajoute_texte(tampon, "<p>No change beyond the thresholds.</p>\n");
        return;
    }
    ajoute_texte(tampon, "<table id=\"changes\"><tr><th>key</th><th>type</th><th>run</th><th>baseline</th>"
                         "<th>value</th><th>change</th>");
    ajoute_texte(tampon, table.par_cotes ? "<th>p</th><th>adjusted</th><th>ratio</th><th>flag</th></tr>\n"
                                         : "<th>flag</th></tr>\n");
    for (size_t i = 0; i < montrees; ++i) {
        const S_CELLULE_CHANGEE& cellule = cellules[i];
        const S_CHANGEMENT& c = cellule.changement;
        ajoute_texte(tampon, "<tr class=\"");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        ajoute_texte(tampon, "\"><td class=\"key\">");
        ajoute_cle_html(tampon, brouillon, table, cellule.ligne);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, mot_cle_type(table.lignes[cellule.ligne].type));
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_comparaison(tampon, table, cellule.comparaison);
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_demi(tampon, c.reference2, false);
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_demi(tampon, c.valeur2, false);
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_changement(tampon, c);
        ajoute_note_ambigue(tampon, c);
        ajoute_texte(tampon, "</td>");
        if (table.par_cotes)
            ajoute_cellules_test(tampon, c);
        ajoute_texte(tampon, "<td>");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        ajoute_texte(tampon, "</td></tr>\n");
    }
    ajoute_texte(tampon, "</table>\n");
    ajoute_reste(tampon, montrees, total, "changes beyond the thresholds");
}

void ecrit_manquants_et_nouveaux(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                                 const std::vector<uint32_t>& lignes)
{
    ajoute_texte(tampon, "<h2>Missing and new elements</h2>\n");
    S_SUIVI_LIGNES suivi;
    std::vector<uint32_t> runs;
    for (const T_DRAPEAU cherche : {T_DRAPEAU::manquant, T_DRAPEAU::nouveau}) {
        uint64_t total = 0, montres = 0;
        ajoute_texte(tampon, cherche == T_DRAPEAU::manquant
                                 ? "<h3>Missing (a baseline value, none in the runs named)</h3>\n"
                                 : "<h3>New (values in the runs named, none in the baseline)</h3>\n");
        ajoute_texte(tampon, "<ul class=\"");
        ajoute_texte(tampon, nom_drapeau(cherche));
        ajoute_texte(tampon, "\">\n");
        for (const uint32_t ligne : lignes) {
            mesure_changements(suivi, table, ligne);
            runs.clear();
            for (uint32_t c = 0; c < suivi.changements.size(); ++c)
                if (suivi.changements[c].drapeau == cherche)
                    runs.push_back(table.par_cotes ? AUCUN : table.comparaison.candidats[c]);
            // Sides: the runs that lack the row, also beside a regression.
            if (table.par_cotes && cherche == T_DRAPEAU::manquant)
                candidats_sans_la_ligne(table, suivi.mesures, &runs);
            if (runs.empty() || ++total > ENTREES_PAR_LISTE)
                continue;
            ++montres;
            ajoute_texte(tampon, "<li><span class=\"key\">");
            ajoute_cle_html(tampon, brouillon, table, ligne);
            ajoute_texte(tampon, "</span> (");
            ajoute_texte(tampon, mot_cle_type(suivi.mesures.type));
            ajoute_texte(tampon, "): ");
            if (table.par_cotes && cherche == T_DRAPEAU::nouveau)
                ajoute_texte(tampon, "candidate runs");
            else
                ajoute_liste_runs(tampon, runs);
            ajoute_texte(tampon, "</li>\n");
        }
        ajoute_texte(tampon, total ? "</ul>\n" : "<li>none</li></ul>\n");
        ajoute_reste(tampon, montres, total, "entries");
    }
}

// Per row, one bar per comparison: its change in percent of the baseline,
// left for a fall and right for a rise from the baseline's axis, scaled to
// the largest percent of the chart so that a few percent shows; a change
// from 0 (no percent) is drawn full length, open. The run's number and the
// change stand beside each bar.
void ecrit_graphique(S_TAMPON& tampon, const S_TABLE& table, const std::vector<uint32_t>& lignes)
{
    constexpr int LARGEUR_LABELS = 250, DEMI_LARGEUR = 230, HAUTEUR_BARRE = 13, MARGE = 8, TEXTE = 140;
    const uint32_t barres = std::max<uint32_t>(1, nb_comparaisons(table));
    const int hauteur_groupe = int(barres) * HAUTEUR_BARRE + MARGE;
    const int hauteur = int(lignes.size()) * hauteur_groupe + MARGE;
    const int axe = LARGEUR_LABELS + TEXTE + DEMI_LARGEUR;
    S_SUIVI_LIGNES suivi;
    double plus_grand = 0;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        for (const S_CHANGEMENT& c : suivi.changements)
            if (c.comparable && c.pourcentage_defini)
                plus_grand = std::max(plus_grand, std::fabs(pourcentage(c)));
    }
    ajoute_balise_nombre(tampon, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"",
                         axe + DEMI_LARGEUR + TEXTE, "\" height=\"");
    ajoute_balise_nombre(tampon, "", hauteur, "\">\n");
    ajoute_balise_nombre(tampon, "<line x1=\"", axe, "\" y1=\"0\" x2=\"");
    ajoute_balise_nombre(tampon, "", axe, "\" y2=\"");
    ajoute_balise_nombre(tampon, "", hauteur, "\"/>\n");
    for (size_t i = 0; i < lignes.size(); ++i) {
        const uint32_t ligne = lignes[i];
        mesure_changements(suivi, table, ligne);
        const int haut = MARGE / 2 + int(i) * hauteur_groupe;
        const std::string_view label = label_ligne(table, ligne);
        T_DRAPEAU drapeau = T_DRAPEAU::aucun;
        for (const S_CHANGEMENT& c : suivi.changements)
            drapeau = pire_drapeau(drapeau, c.drapeau);
        ajoute_balise_nombre(tampon, "<text x=\"0\" y=\"", haut + hauteur_groupe / 2 + 3, "\"");
        ajoute_texte(tampon, drapeau != T_DRAPEAU::aucun ? " class=\"flagged\">" : ">");
        ajoute_texte(tampon, mot_cle_type(table.lignes[ligne].type));
        ajoute_octet(tampon, ' ');
        ajoute_html(tampon, label_court(label));
        ajoute_texte(tampon, label_court(label).size() < label.size() ? "\xE2\x80\xA6</text>\n" : "</text>\n");
        for (uint32_t c = 0; c < suivi.changements.size(); ++c) {
            const S_CHANGEMENT& changement = suivi.changements[c];
            if (!changement.comparable)
                continue;
            const uint32_t run = table.par_cotes ? table.comparaison.candidats[0] : table.comparaison.candidats[c];
            const double part = !changement.pourcentage_defini ? 1
                                : plus_grand > 0           ? std::fabs(pourcentage(changement)) / plus_grand
                                                           : 0;
            const int longueur = int(std::lround(part * DEMI_LARGEUR));
            const bool baisse = changement.difference2 < 0;
            const int y = haut + int(c) * HAUTEUR_BARRE;
            ajoute_balise_nombre(tampon, "<rect x=\"", baisse ? axe - longueur : axe, "\" y=\"");
            ajoute_balise_nombre(tampon, "", y, "\" width=\"");
            ajoute_balise_nombre(tampon, "", std::max(longueur, 1), "\" height=\"");
            ajoute_balise_nombre(tampon, "", HAUTEUR_BARRE - 2, "\" fill=\"");
            ajoute_couleur(tampon, run);
            ajoute_texte(tampon, changement.pourcentage_defini ? "\"/>" : "\" fill-opacity=\"0.25\"/>");
            // The run and the change, on the side away from the bar.
            ajoute_balise_nombre(tampon, "<text x=\"", baisse ? axe + 4 : axe - 4, "\" y=\"");
            ajoute_balise_nombre(tampon, "", y + HAUTEUR_BARRE - 3, baisse ? "\">" : "\" text-anchor=\"end\">");
            if (table.par_cotes) {
                ajoute_texte(tampon, "candidates ");
            } else {
                ajoute_balise_nombre(tampon, "run ", run + 1, " ");
            }
            ajoute_changement(tampon, changement);
            ajoute_texte(tampon, "</text>\n");
        }
    }
    ajoute_texte(tampon, "</svg>\n");
}

void ecrit_tableau_scenario(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                            const std::vector<uint32_t>& lignes)
{
    ajoute_texte(tampon, "<table class=\"rows\"><tr><th>key</th><th>type</th><th>label</th>");
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_balise_nombre(tampon, "<th>", run + 1, table.est_reference[run] ? " (baseline)</th>" : "</th>");
    if (table.par_cotes)
        ajoute_texte(tampon, "<th>change</th><th>p</th><th>adjusted</th><th>ratio</th>");
    else
        for (const uint32_t run : table.comparaison.candidats)
            ajoute_balise_nombre(tampon, "<th>change ", run + 1, "</th>");
    ajoute_texte(tampon, "</tr>\n");
    S_SUIVI_LIGNES suivi;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        T_DRAPEAU drapeau = T_DRAPEAU::aucun;
        for (const S_CHANGEMENT& c : suivi.changements)
            drapeau = pire_drapeau(drapeau, c.drapeau);
        ajoute_balise_nombre(tampon, "<tr data-row=\"", ligne, "\" class=\"");
        ajoute_texte(tampon, nom_drapeau(drapeau));
        ajoute_texte(tampon, "\"><td class=\"key\">");
        ajoute_cle_html(tampon, brouillon, table, ligne);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, mot_cle_type(suivi.mesures.type));
        ajoute_texte(tampon, "</td><td class=\"label\">");
        ajoute_html(tampon, label_ligne(table, ligne));
        ajoute_texte(tampon, "</td>");
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_texte(tampon, "<td class=\"n\">");
            if (suivi.mesures.presents[run])
                ajoute_entier(tampon, suivi.mesures.nombres[run]);
            ajoute_texte(tampon, "</td>");
        }
        for (const S_CHANGEMENT& c : suivi.changements) {
            ajoute_texte(tampon, "<td class=\"n ");
            ajoute_texte(tampon, nom_drapeau(c.drapeau));
            ajoute_texte(tampon, "\">");
            ajoute_changement(tampon, c);
            ajoute_note_ambigue(tampon, c);
            ajoute_texte(tampon, "</td>");
            if (table.par_cotes)
                ajoute_cellules_test(tampon, c);
        }
        ajoute_texte(tampon, "</tr>\n");
    }
    ajoute_texte(tampon, "</table>\n");
}

void ecrit_scenarios(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, const std::vector<uint32_t>& lignes)
{
    // The first rows of each group: the scenario's own row, then the rows
    // whose innermost scenario it is.
    const size_t nb_groupes = table.scenarios.size();
    std::vector<std::vector<uint32_t>> lignes_groupes(std::min<size_t>(nb_groupes, GRAPHIQUES_MAXIMUM + 1));
    std::vector<uint32_t> tailles(nb_groupes, 0);
    for (const uint32_t ligne : lignes) {
        const uint32_t groupe = table.lignes[ligne].groupe;
        ++tailles[groupe];
        if (groupe < lignes_groupes.size() && lignes_groupes[groupe].size() < LIGNES_PAR_GRAPHIQUE)
            lignes_groupes[groupe].push_back(ligne);
    }

    ajoute_texte(tampon, "<h2>Scenarios</h2>\n<p class=\"note\">Bars show each row's change against the "
                         "baseline in percent (a fall to the left, a rise to the right, colours as in the list "
                         "of runs), scaled to the largest percent of the chart; a change from 0 is drawn full "
                         "length and open. Flagged rows are highlighted. At most ");
    ajoute_entier(tampon, LIGNES_PAR_GRAPHIQUE);
    ajoute_texte(tampon, " rows per scenario and ");
    ajoute_entier(tampon, GRAPHIQUES_MAXIMUM);
    ajoute_texte(tampon, " scenarios are shown.</p>\n");
    uint64_t montres = 0;
    for (size_t groupe = 0; groupe < lignes_groupes.size(); ++groupe) {
        const std::vector<uint32_t>& du_groupe = lignes_groupes[groupe];
        if (du_groupe.empty())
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
        ecrit_graphique(tampon, table, du_groupe);
        ecrit_tableau_scenario(tampon, brouillon, table, du_groupe);
        ajoute_reste(tampon, du_groupe.size(), tailles[groupe], "rows");
        ajoute_texte(tampon, "</section>\n");
        vide_si_plein(tampon);
    }
    uint64_t total = 0;
    for (const uint32_t taille : tailles)
        total += taille != 0;
    ajoute_reste(tampon, montres, total, "scenarios");
}

}  // namespace

std::string_view label_court(std::string_view label)
{
    constexpr size_t OCTETS = 36;
    size_t fin = 0;
    while (fin < label.size()) {
        const size_t sequence = std::max<size_t>(1, longueur_utf8(label.substr(fin)));
        if (fin + sequence > OCTETS)
            break;
        fin += sequence;
    }
    return label.substr(0, fin);
}

void ecrit_html(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    S_TAMPON brouillon = tampon_en_memoire();
    const std::vector<uint32_t> lignes = lignes_ecrites(table, presentation);
    ajoute_texte(tampon, ENTETE);
    ecrit_runs(tampon, table, presentation);
    ecrit_plus_grands_changements(tampon, brouillon, table, lignes);
    ecrit_manquants_et_nouveaux(tampon, brouillon, table, lignes);
    ecrit_scenarios(tampon, brouillon, table, lignes);
    ajoute_texte(tampon, "</body>\n</html>\n");
}
