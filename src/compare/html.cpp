// The HTML format: one page that needs nothing else. Its policy forbids
// every request and every script; all texts from the report files and the
// command line are escaped. It holds the runs and the summary, the largest
// changes (one per row, regressions first), the missing and new elements
// (one entry per element with its runs), then per scenario a chart of its
// rows' changes and their table. Every chart has the same percent axis with
// the threshold drawn, and colours a flagged change by its flag, the others
// grey. With several runs on a side, a row's table shows its summary (see
// S_SYNTHESE) and each run's cells in a part that opens. Light and dark as
// the reader's system prefers; printed, each chart stays with its table and
// the closed parts are left out, so that the pages follow the rows, not the
// runs. Lists and charts are capped (see writers.h) and the page says how
// much it left out.
#include "compare/writers.h"

#include <algorithm>
#include <cmath>

namespace {

// The class attributes written further down come from nom_drapeau, so a flag gets its colour only
// if the word it returns has a rule here. The order of the rules counts: ".per-run tr" is as
// specific as "tr.regression" and stands before it, so a flagged row still takes its flag's
// colour. The sticky key cell inherits its row's background, which hides the cells that scroll
// under it. The dark palette is limited to screens, so print keeps the light one. The text ends
// inside the body, which ecrit_html closes.
const char ENTETE[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<title>zirozev-compare report</title>\n<style>\n"
    ":root{--texte:#222;--fond:#fff;--bord:#ddd;--note:#555;--regression:#fdd;--improvement:#dfd;"
    "--changed:#ffd;--new:#def;--missing:#fde;--t-regression:#b00;--t-improvement:#070;--t-changed:#870;"
    "--t-new:#06a;--t-missing:#a0a;--axe:#777;--grille:#e6e6e6;--neutre:#bbb;--seuil:#d07000}\n"
    "@media screen and (prefers-color-scheme: dark){:root{--texte:#ddd;--fond:#181a1b;--bord:#444;--note:#aaa;"
    "--regression:#4a1f1f;--improvement:#1f3d1f;--changed:#3d3a1a;--new:#1a2f45;--missing:#3d1f3a;"
    "--t-regression:#ff7b7b;--t-improvement:#7bd67b;--t-changed:#e0c060;--t-new:#6cb6ff;--t-missing:#e08ae0;"
    "--axe:#aaa;--grille:#333;--neutre:#666;--seuil:#f0a040}}\n"
    "body{font:14px/1.4 sans-serif;margin:1.5em;color:var(--texte);background:var(--fond)}\n"
    "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.5em;border-bottom:1px solid var(--bord)}\n"
    "h3{font-size:1.05em;margin-bottom:.3em}\n"
    "table{border-collapse:collapse;margin:.4em 0}\n"
    "td,th{border:1px solid var(--bord);padding:2px 6px;text-align:left;vertical-align:top}td{white-space:pre-wrap}\n"
    "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    ".key{font-family:monospace;overflow-wrap:break-word}\n"
    ".per-run tr{background:var(--fond)}"
    "tr.regression{background:var(--regression)}tr.improvement{background:var(--improvement)}"
    "tr.changed{background:var(--changed)}tr.new{background:var(--new)}tr.missing{background:var(--missing)}\n"
    "td.regression{color:var(--t-regression);font-weight:bold}td.improvement{color:var(--t-improvement)}"
    "td.changed{color:var(--t-changed)}td.new{color:var(--t-new)}td.missing{color:var(--t-missing)}\n"
    ".note{color:var(--note)}summary{color:var(--note);cursor:pointer}details{margin:.2em 0 .6em}\n"
    ".wide{overflow-x:auto}.per-run td.key,.per-run th:first-child{position:sticky;left:0;background:inherit}\n"
    "svg{display:block;max-width:100%;height:auto}svg text{font:11px sans-serif;fill:var(--texte)}"
    "svg .flagged{fill:var(--t-regression);font-weight:bold}\n"
    "svg .grille{stroke:var(--grille)}svg .axe,svg .etendue{stroke:var(--axe)}"
    "svg .seuil{stroke:var(--seuil);stroke-dasharray:4 3}\n"
    "svg .regression{fill:var(--t-regression);stroke:var(--t-regression)}"
    "svg .improvement{fill:var(--t-improvement);stroke:var(--t-improvement)}"
    "svg .changed{fill:var(--t-changed);stroke:var(--t-changed)}svg .neutre{fill:var(--neutre);stroke:var(--neutre)}"
    "svg .marque{stroke:var(--axe)}svg .ouvert{fill-opacity:.25}svg line.run{stroke-width:2}\n"
    "@media print{body{margin:0;font-size:10px}td,th{padding:1px 3px}td.n,th.n{white-space:normal}section{break-inside:avoid;page-break-inside:avoid}"
    "h2,h3,svg{break-after:avoid;page-break-after:avoid}tr{break-inside:avoid}details:not([open]){display:none}"
    ".wide{overflow:visible}.label{display:none}}\n"
    "</style>\n</head>\n<body>\n<h1>zirozev-compare report</h1>\n";

// The texts avant and apres go out as they are, as markup; a name or label from a report has to go
// through ajoute_html instead. Tags are built in pieces this way: a text ending in an attribute's
// opening quote, then the number 3, then a text that begins with the closing quote.
void ajoute_balise_nombre(S_TAMPON& tampon, const char* avant, int64_t nombre, const char* apres)
{
    ajoute_texte(tampon, avant);
    ajoute_entier(tampon, nombre);
    ajoute_texte(tampon, apres);
}

// A key; with coupures, a line may break after each of its steps' '/' and
// nowhere else.
void ajoute_cle_html(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, uint32_t ligne, bool coupures = true)
{
    // The scratch buffer is emptied and filled with the key, and reste below is a view into it. So
    // tampon and brouillon must be two buffers, and whatever a caller still had in brouillon is
    // lost by this call.
    efface(brouillon);
    ajoute_cle(brouillon, table, ligne);
    std::string_view reste = contenu(brouillon);
    // With a key a/b/c the loop writes "a/", a break mark, "b/", a break mark, and leaves "c" for
    // the call after it. The pieces are escaped one by one and the mark is added raw, since
    // escaping the whole would turn the mark into visible text. Without coupures the loop is never
    // entered and the key goes out in one piece, as the title of a chart's row wants it.
    for (size_t barre = reste.find('/'); coupures && barre != std::string_view::npos; barre = reste.find('/')) {
        ajoute_html(tampon, reste.substr(0, barre + 1));
        ajoute_texte(tampon, "<wbr>");
        reste.remove_prefix(barre + 1);
    }
    ajoute_html(tampon, reste);
}

// Tells the reader that a list was cut: 40 shown out of 65 rows gives "40 of 65 rows shown." A
// list shown whole, an empty one included (0 of 0), gets no note. The text quoi is written
// unescaped, so it has to be a fixed text of the code.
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
    // A null pointer means that no choice of rows was made, and then all rows follow in the
    // table's order. A list that is present but empty is a choice too, and gives a page without
    // rows. The list is copied, so the sections work on a vector of their own.
    if (presentation.lignes)
        return *presentation.lignes;
    std::vector<uint32_t> toutes(table.lignes.size());
    for (uint32_t ligne = 0; ligne < toutes.size(); ++ligne)
        toutes[ligne] = ligne;
    return toutes;
}

// The summary, then the runs and the thresholds: the summary first,
// however many runs follow it.
void ecrit_runs(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    // The counts are taken from the table alone, without presentation.lignes, so they can be
    // larger than the number of rows that the sections below list.
    const S_RESUME total = resume(table);
    ecrit_resume(tampon, total,
                 {"<p class=\"summary\">rows: <b>", "</b>, regressions: <b>", "</b>, missing: <b>", "</b>, new: <b>",
                  "</b></p>\n"});
    ajoute_resume_ambigu(tampon, total, "<p class=\"ambiguous\">", ".</p>\n");
    if (verdict_impossible(table)) {
        ajoute_texte(tampon, "<p class=\"too-few\"><b>");
        ajoute_note_indecision(tampon, table);
        ajoute_texte(tampon, ".</b></p>\n");
    }
    ajoute_texte(tampon, "<table class=\"runs\"><thead><tr><th scope=\"col\">run</th><th scope=\"col\">report file</th>"
                         "<th scope=\"col\">role</th></tr></thead>\n<tbody>\n");
    // Runs are counted from 0 in the table and from 1 on the page. The number written here is the
    // one that the column heads, the largest changes and the lists of missing elements use to name
    // a run, so the "+ 1" must stay the same in all of them.
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_balise_nombre(tampon, "<tr data-run=\"", run + 1, "\"><td class=\"n\">");
        ajoute_balise_nombre(tampon, "", run + 1, "</td><td>");
        // The file name comes from outside and is escaped; the role below is a text of the program
        // and is not.
        ajoute_html(tampon, presentation.runs[run]);
        ajoute_texte(tampon, "</td><td class=\"role\">");
        ajoute_texte(tampon, role_du_run(table, run));
        ajoute_si_incomplet(tampon, presentation, run, ajoute_html);
        ajoute_texte(tampon, "</td></tr>\n");
    }
    ajoute_texte(tampon, "</tbody></table>\n");
    ajoute_seuils(tampon, table, "<p>Threshold: ", ": ");
    ajoute_texte(tampon,
                 ". SEND and MESSAGE rows are compared by their own time (the number that their line carries), "
                 "SCENARIO and PRINT rows by their values. A change is beyond the thresholds when it is larger "
                 "than both the threshold's percent of the baseline and the min change; a change from 0 has no "
                 "percent (n/a) and is beyond the threshold's percent");
    // The paragraph opened with the thresholds is still open here. Both endings close it, so a new
    // case needs its closing tag as well.
    ajoute_texte(tampon, table.par_cotes ? "; sides of several runs are compared by their medians (spread: largest "
                                           "minus smallest), and a change is flagged only when its adjusted "
                                           "p-value is below alpha.</p>\n"
                                         : ".</p>\n");
    ajoute_texte(tampon, "<p class=\"method\">Method: ");
    // The method is first written as plain text into a buffer of its own, then copied through the
    // escape, so that a character such as '<' in it cannot be read as markup.
    S_TAMPON methode = tampon_en_memoire();
    ajoute_methode(methode, table);
    ajoute_html(tampon, contenu(methode));
    ajoute_texte(tampon, ".</p>\n");
}

// The cells of the sides' test in the list of the largest changes.
constexpr T_COLONNE COLONNES_DU_TEST[] = {T_COLONNE::p, T_COLONNE::p_ajuste, T_COLONNE::rapport};

void ajoute_titre(S_TAMPON& tampon, T_COLONNE colonne)
{
    ajoute_texte(tampon, "<th scope=\"col\">");
    ajoute_texte(tampon, titre_colonne(colonne));
    ajoute_texte(tampon, "</th>");
}

// A summary's cell, coloured by its flag; the sides' change with the note
// of an ambiguous row; the ratio's interval kept on one line, so that a
// narrow page breaks the cell only after the ratio.
void ajoute_cellule_html(S_TAMPON& tampon, S_TAMPON& brouillon, const S_SYNTHESE& synthese, T_COLONNE colonne)
{
    // The class holds the flag of this one cell, as drapeau_cellule gives it for the column, and
    // not the flag of the row: in a row coloured for a regression, a cell can have a text colour
    // of its own or none.
    ajoute_texte(tampon, "<td class=\"n ");
    ajoute_texte(tampon, nom_drapeau(drapeau_cellule(synthese, colonne)));
    ajoute_texte(tampon, "\">");
    efface(brouillon);
    ajoute_cellule_synthese(brouillon, synthese, colonne);
    std::string_view cellule = contenu(brouillon);
    // Only the ratio's column is searched for a comma. Where the text holds "1.1, 1.3", the comma
    // and the blank are replaced by a comma and a blank that does not break, hence the skip of two
    // bytes below. A ratio cell without an interval has no ", " and is written unchanged. The view
    // points into brouillon, so nothing may write there before the rest is copied.
    const size_t virgule = colonne == T_COLONNE::rapport ? cellule.find(", ") : std::string_view::npos;
    if (virgule != std::string_view::npos) {
        ajoute_texte(tampon, cellule.substr(0, virgule));
        ajoute_texte(tampon, ",&nbsp;");
        cellule.remove_prefix(virgule + 2);
    }
    ajoute_texte(tampon, cellule);
    if (colonne == T_COLONNE::changement)
        ajoute_note_ambigue(tampon, synthese.changement);
    ajoute_texte(tampon, "</td>");
}

// A row kept for the list of the largest changes. The summary is a copy, because the loop that
// collects the rows reuses one S_SYNTHESE for all of them; it also spares measuring the row again
// once the list is sorted.
struct S_CELLULE_CHANGEE {
    uint32_t ligne;
    S_SYNTHESE synthese;
};

// By their largest changes (passe_avant), then in the table's order.
bool avant(const S_CELLULE_CHANGEE& a, const S_CELLULE_CHANGEE& b)
{
    // The sort needs a strict order, so passe_avant is asked both ways: when neither change goes
    // before the other they are equal, and the row's number decides. This keeps the list the same
    // from one run of the program to the next, although std::partial_sort promises nothing about
    // the order of equal entries.
    if (passe_avant(a.synthese.plus_grand, b.synthese.plus_grand))
        return true;
    if (passe_avant(b.synthese.plus_grand, a.synthese.plus_grand))
        return false;
    return a.ligne < b.ligne;
}

void ecrit_plus_grands_changements(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                                   const std::vector<uint32_t>& lignes)
{
    std::vector<S_CELLULE_CHANGEE> cellules;
    S_SUIVI_LIGNES suivi;
    S_SYNTHESE synthese;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        synthetise(synthese, table, suivi);
        // A row must have a comparable change to be ranked by it; missing and new elements have a
        // list of their own further down. A row without a flag still enters when another pairing
        // of its ambiguous elements would make it a regression, so a change listed here can have
        // an empty verdict with a note beside it.
        if (synthese.plus_grand.comparable && (synthese.plus_grand.drapeau != T_DRAPEAU::aucun ||
                                               regression_sous_un_autre_appariement(synthese.plus_grand)))
            cellules.push_back({ligne, synthese});
    }
    // The total is taken before the cut, for the note under the table. Only the first montrees
    // places are put in order, which is less work than sorting all of them; the entries behind
    // them are left in no particular order and must not be read.
    const size_t total = cellules.size();
    const size_t montrees = std::min<size_t>(total, ENTREES_PAR_LISTE);
    std::partial_sort(cellules.begin(), cellules.begin() + long(montrees), cellules.end(), avant);

    ajoute_texte(tampon, "<h2>Largest changes</h2>\n");
    if (!total) {
        ajoute_texte(tampon, "<p>No change beyond the thresholds.</p>\n");
        return;
    }
    // This flag and table.par_cotes decide which columns exist. The head and the body below test
    // them separately, at the same places in the row, so a column added to one must be added to
    // the other under the same condition or the cells shift.
    const bool compte = synthese_par_mediane(table);
    if (compte)
        ajoute_texte(tampon, "<p class=\"note\">Each row's largest change, regressions first; flagged: the runs "
                             "that carry the row's flag.</p>\n");
    ajoute_texte(tampon, "<table id=\"changes\"><thead><tr><th scope=\"col\">key</th><th scope=\"col\">type</th>");
    if (!table.par_cotes)
        ajoute_texte(tampon, "<th scope=\"col\">run</th>");
    ajoute_texte(tampon, "<th scope=\"col\">baseline</th><th scope=\"col\">value</th><th scope=\"col\">change</th>");
    if (table.par_cotes)
        for (const T_COLONNE colonne : COLONNES_DU_TEST)
            ajoute_titre(tampon, colonne);
    ajoute_texte(tampon, "<th scope=\"col\">flag</th>");
    ajoute_texte(tampon, compte ? "<th scope=\"col\">flagged</th></tr></thead>\n<tbody>\n" : "</tr></thead>\n<tbody>\n");
    for (size_t i = 0; i < montrees; ++i) {
        const S_CELLULE_CHANGEE& cellule = cellules[i];
        const S_CHANGEMENT& c = cellule.synthese.plus_grand;
        ajoute_texte(tampon, "<tr class=\"");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        ajoute_texte(tampon, "\"><td class=\"key\">");
        ajoute_cle_html(tampon, brouillon, table, cellule.ligne);
        ajoute_texte(tampon, "</td><td>");
        ajoute_texte(tampon, mot_cle_type(table.lignes[cellule.ligne].type));
        // Each text closes the cell before it and opens its own, so the optional run cell can be
        // left out without a trace: it ends with its number, and the text that opens the baseline
        // cell closes it.
        if (!table.par_cotes)
            ajoute_balise_nombre(tampon, "</td><td class=\"n\">", cellule.synthese.run_plus_grand + 1, "");
        ajoute_texte(tampon, "</td><td class=\"n\">");
        // Medians are held doubled so that they stay whole numbers: the baseline values 10 and 13
        // have the median 11.5, held as 23. ajoute_demi writes the half; ajoute_entier would show
        // twice the value.
        ajoute_demi(tampon, c.reference2, false);
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_demi(tampon, c.valeur2, false);
        ajoute_texte(tampon, "</td><td class=\"n\">");
        ajoute_changement(tampon, c);
        ajoute_note_ambigue(tampon, c);
        ajoute_texte(tampon, "</td>");
        if (table.par_cotes)
            for (const T_COLONNE colonne : COLONNES_DU_TEST)
                ajoute_cellule_html(tampon, brouillon, cellule.synthese, colonne);
        ajoute_texte(tampon, "<td>");
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
        if (compte) {
            ajoute_texte(tampon, "</td><td>");
            ajoute_cellule_synthese(tampon, cellule.synthese, T_COLONNE::signales);
        }
        ajoute_texte(tampon, "</td></tr>\n");
    }
    ajoute_texte(tampon, "</tbody></table>\n");
    ajoute_reste(tampon, montrees, total, "rows with changes beyond the thresholds");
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
            // The list is used again for each row and has to start empty, since an empty list is
            // what says that the row does not belong here.
            runs.clear();
            // Against one baseline run, the change at place c belongs to the candidate at place c.
            // With sides a change belongs to no single run, so AUCUN merely makes the list
            // non-empty: for a new element the words "candidate runs" stand in for numbers, and
            // for a missing one the call below supplies the runs.
            for (uint32_t c = 0; c < suivi.changements.size(); ++c)
                if (suivi.changements[c].drapeau == cherche)
                    runs.push_back(table.par_cotes ? AUCUN : table.comparaison.candidats[c]);
            // Sides: the runs that lack the row, also beside a regression.
            if (table.par_cotes && cherche == T_DRAPEAU::manquant)
                candidats_sans_la_ligne(table, suivi.mesures, &runs);
            // The order of the two tests matters: a row without runs is skipped before it is
            // counted, while a row past the cap is counted and then skipped. If the cap were 3 and
            // 5 rows matched, total would reach 5 and montres 3, and the note would read "3 of 5
            // entries shown."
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
        // An empty result still gets one entry, "none", so that the reader can tell a search
        // without a match from a list left out.
        ajoute_texte(tampon, total ? "</ul>\n" : "<li>none</li></ul>\n");
        ajoute_reste(tampon, montres, total, "entries");
    }
}

// What a chart draws of a row: its summary's change as a bar, and with
// several candidate runs a mark per run (its change against the baseline or
// the baseline median, in percent, with its own flag against one baseline
// run) on a line from the smallest to the largest.
struct S_TRACE {
    // The bar, the colour of the label and the cell on the right are all read from this summary.
    S_SYNTHESE synthese;
    // The percent comes first in the pair because std::minmax_element compares pairs by their
    // first member; ecrit_graphique finds both ends of the line that way. A candidate run without
    // a value has no mark, so a place here is not the place of a candidate.
    std::vector<std::pair<double, T_DRAPEAU>> marques;
};

// Called twice for a charted row, by axe_commun to size the axis and by ecrit_graphique to draw.
// Both must see the same percents, or a bar could pass an axis that was meant to hold it. The
// trace is overwritten at each call, so one object serves a whole chart.
void trace_ligne(S_TRACE& trace, const S_TABLE& table, S_SUIVI_LIGNES& suivi, uint32_t ligne)
{
    mesure_changements(suivi, table, ligne);
    synthetise(trace.synthese, table, suivi);
    trace.marques.clear();
    const S_CHANGEMENT& c = trace.synthese.changement;
    const std::vector<uint32_t>& candidats = table.comparaison.candidats;
    // No marks with a single candidate, whose change the bar already shows, nor without a baseline
    // value. A baseline of 0 has no percent, and the division below would fail on it.
    if (candidats.size() < 2 || !c.nb_reference || !c.reference2)
        return;
    // The run's number is doubled to match the doubled baseline. With a baseline median of 11.5
    // (held as 23) and a run at 14, the mark is at (28 - 23) * 100 / 23, about 21.7 %. Dividing by
    // the absolute value keeps a rise positive even from a negative baseline: from -10 to -5 gives
    // (-10 + 20) * 100 / 20 = 50 %.
    for (uint32_t k = 0; k < candidats.size(); ++k)
        if (suivi.mesures.presents[candidats[k]])
            trace.marques.emplace_back(double(2 * suivi.mesures.nombres[candidats[k]] - c.reference2) * 100.0 /
                                           std::fabs(double(c.reference2)),
                                       table.par_cotes ? T_DRAPEAU::aucun : suivi.changements[k].drapeau);
}

// The percent axis of every chart: from -limite to +limite, the threshold
// at seuil.
struct S_AXE {
    // Must stay above 0, since ecrit_graphique divides by it; axe_commun never gives less than 1.
    double limite = 1;
    double seuil = 0;
};

// The smallest round percent that is at least x: 1, 1.5, 2, 2.5, 3, 4, 5,
// 6, 8, 10, 15...
double arrondi_au_dessus(double x)
{
    // For 7.2 the factors are tried up to 8; for 8.4 none is enough at the first power, and the
    // next power's first factor gives 10. Anything up to 1 gives 1, so the result is never 0. x
    // must be a number: with a NaN no comparison would hold and the loop would not end.
    for (double puissance = 1;; puissance *= 10)
        for (const double facteur : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0})
            if (facteur * puissance >= x)
                return facteur * puissance;
}

// An axis that holds the largest percent charted, and twice the threshold so
// that its lines stand inside; changes past five times the threshold (or
// 50 %) are cut at the edge, so that one outlier never flattens the others.
S_AXE axe_commun(const S_TABLE& table, const std::vector<std::vector<uint32_t>>& groupes)
{
    S_AXE axe;
    axe.seuil = table.comparaison.seuils.pourcentage;
    double plus_grand = 0;
    S_SUIVI_LIGNES suivi;
    S_TRACE trace;
    for (const std::vector<uint32_t>& lignes : groupes)
        for (const uint32_t ligne : lignes) {
            trace_ligne(trace, table, suivi, ligne);
            const S_CHANGEMENT& c = trace.synthese.changement;
            // A change from 0 has no percent and is left out of the maximum; it is drawn at the
            // full length of whatever axis the other rows ask for.
            if (c.comparable && c.pourcentage_defini)
                plus_grand = std::max(plus_grand, std::fabs(pourcentage(c)));
            for (const auto& marque : trace.marques)
                plus_grand = std::max(plus_grand, std::fabs(marque.first));
        }
    // With a threshold of 5 % the cut is at 50, since 25 is less. A largest change of 12 % then
    // gives max(12, 10, 1) = 12, rounded up to an axis of 15; one of 400 % gives 50, and its bar
    // is cut. With a threshold of 30 % the cut rises to 150. The 1.0 keeps an axis when nothing
    // changed and the threshold is 0.
    const double coupure = arrondi_au_dessus(std::max(5 * axe.seuil, 50.0));
    axe.limite = std::min(coupure, arrondi_au_dessus(std::max({plus_grand, 2 * axe.seuil, 1.0})));
    return axe;
}

// Per row, on the common axis (a fall to the left of 0, a rise to the
// right): the bar of its summary's change, coloured by its flag, grey
// without one, or grey for the candidates' median against one baseline run;
// the marks and line of the candidate runs; the change's cell on the right.
// A change past the axis stops at its edge with an arrow; a change from 0
// (no percent) is drawn full length, open.
void ecrit_graphique(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, const std::vector<uint32_t>& lignes,
                     const S_AXE& axe, const std::string_view titre)
{
    // The drawing is 250 wide for the labels, twice 260 for the axis and 150 for the cells: 0 %
    // stands at x = 510 and the whole is 920 wide. Ten rows make it 18 + 180 + 4 = 202 high.
    constexpr int LARGEUR_LABELS = 250, DEMI_LARGEUR = 260, TEXTE = 150, HAUT = 18, HAUTEUR_LIGNE = 18;
    const int centre = LARGEUR_LABELS + DEMI_LARGEUR, largeur = centre + DEMI_LARGEUR + TEXTE;
    const int hauteur = HAUT + int(lignes.size()) * HAUTEUR_LIGNE + 4;
    // Turns a percent into an x within 250 to 770. On an axis of 15, 7.5 % falls at 510 + 130 =
    // 640, while 40 % is held at the edge, 770. The result no longer tells whether the value was
    // cut, so the arrow further down tests the percent itself.
    const auto abscisse = [&](double pourcent) {
        return centre + int(std::lround(std::clamp(pourcent / axe.limite, -1.0, 1.0) * DEMI_LARGEUR));
    };
    const auto ligne_verticale = [&](const char* classe, int x, int y1, int y2) {
        ajoute_texte(tampon, "<line class=\"");
        ajoute_texte(tampon, classe);
        ajoute_balise_nombre(tampon, "\" x1=\"", x, "\" x2=\"");
        ajoute_balise_nombre(tampon, "", x, "\" y1=\"");
        ajoute_balise_nombre(tampon, "", y1, "\" y2=\"");
        ajoute_balise_nombre(tampon, "", y2, "\"/>");
    };
    ajoute_balise_nombre(tampon, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 ", largeur, " ");
    ajoute_balise_nombre(tampon, "", hauteur, "\" width=\"");
    ajoute_balise_nombre(tampon, "", largeur, "\" height=\"");
    ajoute_balise_nombre(tampon, "", hauteur, "\">\n<title>");
    ajoute_texte(tampon, "Change against the baseline in percent of each row of ");
    // The title can hold a scenario's key, which comes from a report, so it is escaped here;
    // callers pass it plain.
    ajoute_html(tampon, titre);
    ajoute_texte(tampon, ", from -");
    ajoute_nombre(tampon, axe.limite);
    ajoute_texte(tampon, "% to +");
    ajoute_nombre(tampon, axe.limite);
    ajoute_texte(tampon, "%; the table below holds the numbers</title>\n");
    // The grid at every half of the axis, labelled on top; the threshold.
    for (int demi = -2; demi <= 2; ++demi) {
        // The five lines stand at 250, 380, 510, 640 and 770. On an axis of 15 they are labelled
        // -15%, -7.5%, 0, +7.5% and +15%; the sign is written apart from the number, which is
        // taken without it. The outer labels are anchored at their own ends so that they grow
        // inwards.
        const int x = centre + demi * DEMI_LARGEUR / 2;
        ligne_verticale(demi ? "grille" : "axe", x, HAUT - 4, hauteur);
        ajoute_balise_nombre(tampon, "<text x=\"", x, "\" y=\"11\" text-anchor=\"");
        ajoute_texte(tampon, demi == -2 ? "start\">" : demi == 2 ? "end\">" : "middle\">");
        if (demi)
            ajoute_texte(tampon, demi < 0 ? "-" : "+");
        ajoute_nombre(tampon, std::abs(demi) * axe.limite / 2);
        ajoute_texte(tampon, demi ? "%</text>\n" : "</text>\n");
    }
    // A threshold of 0 would draw its lines over the zero line, and one past the axis would be
    // held at the edge, where it would mark a wrong percent. ecrit_legende tests the same
    // condition before it speaks of the dashed lines, and the two must agree.
    if (axe.seuil > 0 && axe.seuil <= axe.limite)
        for (const double seuil : {-axe.seuil, axe.seuil})
            ligne_verticale("seuil", abscisse(seuil), HAUT - 4, hauteur);
    ajoute_octet(tampon, '\n');

    S_SUIVI_LIGNES suivi;
    S_TRACE trace;
    const bool mediane_seule = synthese_par_mediane(table);
    for (size_t i = 0; i < lignes.size(); ++i) {
        const uint32_t ligne = lignes[i];
        trace_ligne(trace, table, suivi, ligne);
        const S_SYNTHESE& synthese = trace.synthese;
        const S_CHANGEMENT& c = synthese.changement;
        const int milieu = HAUT + int(i) * HAUTEUR_LIGNE + HAUTEUR_LIGNE / 2;
        ajoute_texte(tampon, "<g><title>");
        ajoute_cle_html(tampon, brouillon, table, ligne, false);
        ajoute_texte(tampon, ": ");
        ajoute_changement(tampon, c);
        ajoute_balise_nombre(tampon, "</title><text x=\"0\" y=\"", milieu + 4, "\"");
        // The label follows the row's flag, not the bar's: with several candidates against one
        // baseline run the bar stays grey, and the label still stands out when one of the runs is
        // flagged.
        ajoute_texte(tampon, synthese.drapeau != T_DRAPEAU::aucun ? " class=\"flagged\">" : ">");
        const std::string_view label = label_ligne(table, ligne);
        ajoute_texte(tampon, mot_cle_type(table.lignes[ligne].type));
        ajoute_octet(tampon, ' ');
        // The label is cut first and escaped afterwards, so the cut cannot fall inside an escaped
        // character. Comparing the two lengths tells whether something was cut; the three bytes
        // written then are the ellipsis in UTF-8.
        ajoute_html(tampon, label_court(label));
        ajoute_texte(tampon, label_court(label).size() < label.size() ? "\xE2\x80\xA6</text>" : "</text>");
        // The test also guards the two iterators below, which could not be read if there were no
        // marks.
        if (!trace.marques.empty()) {
            const auto [plus_bas, plus_haut] = std::minmax_element(trace.marques.begin(), trace.marques.end());
            ajoute_balise_nombre(tampon, "<line class=\"etendue\" x1=\"", abscisse(plus_bas->first), "\" x2=\"");
            ajoute_balise_nombre(tampon, "", abscisse(plus_haut->first), "\" y1=\"");
            ajoute_balise_nombre(tampon, "", milieu, "\" y2=\"");
            ajoute_balise_nombre(tampon, "", milieu, "\"/>");
        }
        if (c.comparable) {
            // Without a percent the bar takes the full half of the axis, on the side given by the
            // sign of the difference. A row without a comparable change, as when one side has no
            // value, gets no bar at all.
            const double pourcent = c.pourcentage_defini ? pourcentage(c) : c.difference2 < 0 ? -axe.limite : axe.limite;
            const int x = abscisse(pourcent);
            // When the bar is the candidates' median against one baseline run it is never
            // coloured, whatever flag its change has; the marks carry the runs' flags instead.
            const char* classe = mediane_seule || c.drapeau == T_DRAPEAU::aucun ? "neutre" : nom_drapeau(c.drapeau);
            ajoute_texte(tampon, "<rect class=\"");
            ajoute_texte(tampon, classe);
            ajoute_texte(tampon, c.pourcentage_defini ? "\"" : " ouvert\"");
            // A rectangle in SVG cannot have a negative width, so a fall starts at its own end: on
            // an axis of 15, -6 % is at 406, and the bar is drawn from 406 with a width of 104.
            // The width is at least 1, which leaves a trace of a change of 0.
            ajoute_balise_nombre(tampon, " x=\"", std::min(x, centre), "\" y=\"");
            ajoute_balise_nombre(tampon, "", milieu - 5, "\" width=\"");
            ajoute_balise_nombre(tampon, "", std::max(std::abs(x - centre), 1), "\" height=\"10\"/>");
            // The percent is compared before it is held to the axis; x is already at the edge. To
            // the right, the tip reaches 777 and stays short of the cell text, which begins at
            // 782.
            if (c.pourcentage_defini && std::fabs(pourcent) > axe.limite) {
                // An arrow past the edge: the change goes on.
                const int sens = pourcent < 0 ? -1 : 1;
                ajoute_texte(tampon, "<polygon class=\"");
                ajoute_texte(tampon, classe);
                ajoute_balise_nombre(tampon, "\" points=\"", x, ",");
                ajoute_balise_nombre(tampon, "", milieu - 6, " ");
                ajoute_balise_nombre(tampon, "", x + 7 * sens, ",");
                ajoute_balise_nombre(tampon, "", milieu, " ");
                ajoute_balise_nombre(tampon, "", x, ",");
                ajoute_balise_nombre(tampon, "", milieu + 6, "\"/>");
            }
        }
        // Drawn after the bar, since SVG paints in the order of the elements and a bar drawn later
        // would cover them. A mark is 14 high against the bar's 10, so it also shows where the two
        // meet.
        for (const auto& [pourcent, drapeau] : trace.marques) {
            ajoute_texte(tampon, "<line class=\"run ");
            ajoute_texte(tampon, drapeau == T_DRAPEAU::aucun ? "marque" : nom_drapeau(drapeau));
            ajoute_balise_nombre(tampon, "\" x1=\"", abscisse(pourcent), "\" x2=\"");
            ajoute_balise_nombre(tampon, "", abscisse(pourcent), "\" y1=\"");
            ajoute_balise_nombre(tampon, "", milieu - 7, "\" y2=\"");
            ajoute_balise_nombre(tampon, "", milieu + 7, "\"/>");
        }
        ajoute_balise_nombre(tampon, "<text x=\"", centre + DEMI_LARGEUR + 12, "\" y=\"");
        ajoute_balise_nombre(tampon, "", milieu + 4, "\">");
        ajoute_changement(tampon, c);
        ajoute_texte(tampon, "</text></g>\n");
    }
    ajoute_texte(tampon, "</svg>\n");
}

// What names a row in a scenario's tables after its key: nothing (the part
// of each run's numbers), its type (the summary: the key ends with the
// label), or its type and label (the table of one candidate run).
enum class T_NOM_DE_LIGNE : uint8_t { cle, type, type_et_label };

// Leaves the head and its row open: the caller adds the columns of its numbers and closes both.
// The columns chosen here for nom must match the cells that ajoute_debut_de_ligne writes for the
// same nom.
void ajoute_titres_du_nom(S_TAMPON& tampon, T_NOM_DE_LIGNE nom)
{
    ajoute_texte(tampon, "<thead><tr><th scope=\"col\">key</th>");
    if (nom != T_NOM_DE_LIGNE::cle)
        ajoute_texte(tampon, "<th scope=\"col\">type</th>");
    if (nom == T_NOM_DE_LIGNE::type_et_label)
        ajoute_texte(tampon, "<th scope=\"col\" class=\"label\">label</th>");
}

// The first cells of a row of a scenario's tables, attribut naming it.
void ajoute_debut_de_ligne(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, uint32_t ligne,
                           const char* attribut, T_DRAPEAU drapeau, T_NOM_DE_LIGNE nom)
{
    ajoute_texte(tampon, "<tr ");
    // attribut brings the attribute's name, the equals sign and the opening quote; the quote is
    // closed here. The number is the row's place in the table from 0, unlike the run numbers,
    // which start at 1. The row itself is left open for the caller's cells.
    ajoute_balise_nombre(tampon, attribut, ligne, "\" class=\"");
    ajoute_texte(tampon, nom_drapeau(drapeau));
    ajoute_texte(tampon, "\"><td class=\"key\">");
    ajoute_cle_html(tampon, brouillon, table, ligne);
    ajoute_texte(tampon, "</td>");
    if (nom != T_NOM_DE_LIGNE::cle) {
        ajoute_texte(tampon, "<td>");
        ajoute_texte(tampon, mot_cle_type(table.lignes[ligne].type));
        ajoute_texte(tampon, "</td>");
    }
    if (nom == T_NOM_DE_LIGNE::type_et_label) {
        ajoute_texte(tampon, "<td class=\"label\">");
        ajoute_html(tampon, label_ligne(table, ligne));
        ajoute_texte(tampon, "</td>");
    }
}

// Each run's value, then against one baseline run each candidate run's
// change. The table of a row's summary, or with detail the part below it
// (its rows named by their keys only).
void ecrit_tableau_par_run(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                           const std::vector<uint32_t>& lignes, bool detail)
{
    ajoute_texte(tampon, detail ? "<table class=\"per-run\">" : "<table class=\"rows\">");
    ajoute_titres_du_nom(tampon, detail ? T_NOM_DE_LIGNE::cle : T_NOM_DE_LIGNE::type_et_label);
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_balise_nombre(tampon, "<th scope=\"col\" class=\"n\">", run + 1,
                             table.est_reference[run] ? " (baseline)</th>" : "</th>");
    if (!table.par_cotes)
        for (const uint32_t run : table.comparaison.candidats)
            ajoute_balise_nombre(tampon, "<th scope=\"col\">change ", run + 1, "</th>");
    ajoute_texte(tampon, "</tr></thead>\n<tbody>\n");
    S_SUIVI_LIGNES suivi;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        bool ambigue;
        const T_DRAPEAU drapeau = drapeau_montre(suivi.changements, &ambigue);
        ajoute_debut_de_ligne(tampon, brouillon, table, ligne, detail ? "data-runs-of=\"" : "data-row=\"", drapeau,
                              detail ? T_NOM_DE_LIGNE::cle : T_NOM_DE_LIGNE::type_et_label);
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_texte(tampon, "<td class=\"n\">");
            // nombres holds the number that is compared, the same that the marks of the charts are
            // worked out from. A run that lacks the row leaves its cell empty, so that it cannot
            // be taken for a value of 0.
            if (suivi.mesures.presents[run])
                ajoute_entier(tampon, suivi.mesures.nombres[run]);
            ajoute_texte(tampon, "</td>");
        }
        // The condition on par_cotes stands in the loop's test and matches the head above: with
        // sides, a change belongs to no single run and has no column here.
        for (uint32_t c = 0; !table.par_cotes && c < suivi.changements.size(); ++c) {
            ajoute_texte(tampon, "<td class=\"n ");
            ajoute_texte(tampon, nom_drapeau(suivi.changements[c].drapeau));
            ajoute_texte(tampon, "\">");
            ajoute_changement(tampon, suivi.changements[c]);
            ajoute_note_ambigue(tampon, suivi.changements[c]);
            ajoute_texte(tampon, "</td>");
        }
        ajoute_texte(tampon, "</tr>\n");
    }
    ajoute_texte(tampon, "</tbody></table>\n");
}

// The summary of each row, its columns as colonnes_synthese gives them.
void ecrit_tableau_synthese(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table,
                            const std::vector<uint32_t>& lignes, const std::vector<T_COLONNE>& colonnes)
{
    // The head and each row go through the same list of columns in the same order, which is what
    // keeps the cells under their titles.
    ajoute_texte(tampon, "<table class=\"rows\">");
    ajoute_titres_du_nom(tampon, T_NOM_DE_LIGNE::type);
    for (const T_COLONNE colonne : colonnes)
        ajoute_titre(tampon, colonne);
    ajoute_texte(tampon, "</tr></thead>\n<tbody>\n");
    S_SUIVI_LIGNES suivi;
    S_SYNTHESE synthese;
    for (const uint32_t ligne : lignes) {
        mesure_changements(suivi, table, ligne);
        synthetise(synthese, table, suivi);
        ajoute_debut_de_ligne(tampon, brouillon, table, ligne, "data-row=\"", synthese.drapeau, T_NOM_DE_LIGNE::type);
        for (const T_COLONNE colonne : colonnes)
            ajoute_cellule_html(tampon, brouillon, synthese, colonne);
        ajoute_texte(tampon, "</tr>\n");
    }
    ajoute_texte(tampon, "</tbody></table>\n");
}

// What the charts and the summary's columns show, said once above the
// scenarios.
void ecrit_legende(S_TAMPON& tampon, const S_TABLE& table, const S_AXE& axe, const std::vector<T_COLONNE>& colonnes)
{
    ajoute_texte(tampon, "<p class=\"note\">Each chart draws its rows' changes against the baseline in percent, "
                         "every chart on the same axis from -");
    ajoute_nombre(tampon, axe.limite);
    ajoute_texte(tampon, "% to +");
    ajoute_nombre(tampon, axe.limite);
    ajoute_texte(tampon, "% (a fall to the left, a rise to the right)");
    if (axe.seuil > 0 && axe.seuil <= axe.limite) {
        ajoute_texte(tampon, ", the dashed lines at the threshold, ");
        ajoute_nombre(tampon, axe.seuil);
        ajoute_texte(tampon, "%");
    }
    ajoute_texte(tampon, ". ");
    if (synthese_par_mediane(table))
        ajoute_texte(tampon, "The grey bar is the change of the candidate runs' median; each mark is one candidate "
                             "run's change, red for a regression, green for an improvement, amber for a changed "
                             "count, grey when it is not beyond the thresholds, and the line spans them. ");
    else
        ajoute_texte(tampon, table.par_cotes ? "The bar is the change of the medians, red for a regression, green "
                                               "for an improvement, amber for a changed count, grey when it is not "
                                               "flagged; each mark is one candidate run against the baseline "
                                               "median, and the line spans them. "
                                             : "The bar is the change, red for a regression, green for an "
                                               "improvement, amber for a changed count, grey when it is not "
                                               "beyond the thresholds. ");
    ajoute_texte(tampon, "A longer change stops at the edge with an arrow; a change from 0 (no percent) is drawn "
                         "full length and open. ");
    // No summary columns means that ecrit_scenarios writes a single table per scenario with each
    // run's values, so there is nothing more to explain.
    if (!colonnes.empty()) {
        ajoute_texte(tampon, synthese_par_mediane(table)
                                 ? "The tables give the baseline, the change of the candidates' median, their "
                                   "spread (largest minus smallest), the largest change (regressions first) with "
                                   "its run and the runs flagged; "
                                 : "The tables give each side's median and spread (largest minus smallest), the "
                                   "change of the medians and its p-value; ");
        ajoute_texte(tampon, "each run's values open below them. ");
    }
    ajoute_texte(tampon, "At most ");
    ajoute_entier(tampon, LIGNES_PAR_GRAPHIQUE);
    ajoute_texte(tampon, " rows per scenario and ");
    ajoute_entier(tampon, GRAPHIQUES_MAXIMUM);
    ajoute_texte(tampon, " scenarios are shown.</p>\n");
}

// With ouvertes (--per-run), each run's cells are open below the summaries.
void ecrit_scenarios(S_TAMPON& tampon, S_TAMPON& brouillon, const S_TABLE& table, const std::vector<uint32_t>& lignes,
                     bool ouvertes)
{
    // The first rows of each group: the scenario's own row, then the rows
    // whose innermost scenario it is.
    const size_t nb_groupes = table.scenarios.size();
    // Group 0 holds the rows outside every scenario and does not count against the cap, hence the
    // "+ 1". The cap applies to the group's number: a group past it gets no list, whether or not
    // the groups before it have rows.
    std::vector<std::vector<uint32_t>> lignes_groupes(std::min<size_t>(nb_groupes, GRAPHIQUES_MAXIMUM + 1));
    std::vector<uint32_t> tailles(nb_groupes, 0);
    for (const uint32_t ligne : lignes) {
        const uint32_t groupe = table.lignes[ligne].groupe;
        // Counted before either cap, so that the notes can give the full number of rows and of
        // scenarios. In the next test the group's number is checked first, since groups past the
        // cap have no list to look into.
        ++tailles[groupe];
        if (groupe < lignes_groupes.size() && lignes_groupes[groupe].size() < LIGNES_PAR_GRAPHIQUE)
            lignes_groupes[groupe].push_back(ligne);
    }
    // The axis has to be known before the first chart, as all of them share it. It is worked out
    // from the capped lists, so a row that is not drawn cannot stretch it.
    const S_AXE axe = axe_commun(table, lignes_groupes);
    const std::vector<T_COLONNE> colonnes = colonnes_synthese(table);

    ajoute_texte(tampon, "<h2>Scenarios</h2>\n");
    ecrit_legende(tampon, table, axe, colonnes);
    uint64_t montres = 0;
    for (size_t groupe = 0; groupe < lignes_groupes.size(); ++groupe) {
        const std::vector<uint32_t>& du_groupe = lignes_groupes[groupe];
        // A group can lose all its rows to the choice of rows. It gets no section and is not
        // counted as shown, just as the total below leaves out groups of size 0.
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
        ecrit_graphique(tampon, brouillon, table, du_groupe, axe,
                        groupe == 0 ? std::string("the rows outside every scenario")
                                    : "scenario " + cle(table, table.scenarios[groupe]));
        // Without summary columns the table of runs is the only one and names each row in full.
        // Otherwise the summary comes first and the same rows follow in a part that opens, with
        // their keys alone. Printed, that part is hidden by the page's style unless it is open, so
        // --per-run also decides what reaches paper.
        if (colonnes.empty()) {
            ecrit_tableau_par_run(tampon, brouillon, table, du_groupe, false);
        } else {
            ecrit_tableau_synthese(tampon, brouillon, table, du_groupe, colonnes);
            ajoute_texte(tampon, ouvertes ? "<details open>" : "<details>");
            ajoute_balise_nombre(tampon, "<summary>Each run's values (", table.nb_runs,
                                 " runs)</summary>\n<div class=\"wide\">");
            ecrit_tableau_par_run(tampon, brouillon, table, du_groupe, true);
            ajoute_texte(tampon, "</div></details>\n");
        }
        ajoute_reste(tampon, du_groupe.size(), tailles[groupe], "rows");
        ajoute_texte(tampon, "</section>\n");
        // Done between two sections, so that a long report need not be held in memory whole.
        vide_si_plein(tampon);
    }
    uint64_t total = 0;
    // Adds 1 for each group that has rows: sizes 3, 0 and 5 give 2.
    for (const uint32_t taille : tailles)
        total += taille != 0;
    ajoute_reste(tampon, montres, total, "scenarios");
}

}  // namespace

// Takes whole characters while they fit in 36 bytes, so the length is in bytes and a label in a
// script of several bytes per character shows fewer of them. After 35 ASCII letters a character of
// two bytes would make 37, and the cut falls at 35. The length of a sequence is taken as at least
// 1, or the loop could stand still on a byte that starts none. The result is a view into label and
// lives no longer than its text.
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
    // One scratch buffer serves all sections in turn; each use empties it first. The rows are
    // chosen once, so the three sections that follow the runs go through the same rows in the same
    // order. The head has to come first and the closing tags last, as the sections in between
    // write only pieces of the body.
    S_TAMPON brouillon = tampon_en_memoire();
    const std::vector<uint32_t> lignes = lignes_ecrites(table, presentation);
    ajoute_texte(tampon, ENTETE);
    ecrit_runs(tampon, table, presentation);
    ecrit_plus_grands_changements(tampon, brouillon, table, lignes);
    ecrit_manquants_et_nouveaux(tampon, brouillon, table, lignes);
    ecrit_scenarios(tampon, brouillon, table, lignes, presentation.par_run);
    ajoute_texte(tampon, "</body>\n</html>\n");
}
