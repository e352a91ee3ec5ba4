// The five formats of zirozev-compare. Each writes the whole report into the
// buffer given.
#ifndef ZIROZEV_COMPARE_WRITERS_H
#define ZIROZEV_COMPARE_WRITERS_H

#include "compare/load.h"
#include "compare/output.h"
#include "compare/rows.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a report shows beside the table.
struct S_PRESENTATION {
    // The report files as typed, one per run.
    char* const* runs = nullptr;
    // What became of each run; an incomplete one is flagged
    // (--allow-incomplete).
    const std::vector<S_ETAT_RUN>* etats = nullptr;
    // The rows written, in order (--filter, --only-flagged, --sort); all
    // rows in the table's order when null.
    const std::vector<uint32_t>* lignes = nullptr;
    bool couleur = false;  // terminal colours in the text format
    // Each run's cells after the summary's in the text and Markdown tables,
    // and open in the page (--per-run).
    bool par_run = false;
};

// An aligned table.
void ecrit_texte(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation);
// RFC 4180 with CRLF line ends and one header row.
void ecrit_csv(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation);
void ecrit_json(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation);
// One self-contained page: inline CSS and SVG, no script, no request.
void ecrit_html(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation);
// GitHub-flavoured Markdown for a pull request: the summary and a table of
// the flagged rows.
void ecrit_markdown(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation);

// Rows charted per scenario and entries per list of the page and of the
// Markdown table.
constexpr uint32_t LIGNES_PAR_GRAPHIQUE = 40;
constexpr uint32_t GRAPHIQUES_MAXIMUM = 200;
constexpr uint32_t ENTREES_PAR_LISTE = 100;

// The change cell of the text, HTML and Markdown tables: "+25 (+2.7%)", "+1
// (n/a)" from a baseline of 0, "new", "missing", or "" when neither side has
// a value.
void ajoute_changement(S_TAMPON& tampon, const S_CHANGEMENT& changement);
// The characters of that cell, written in a draft of its own.
size_t longueur_changement(const S_CHANGEMENT& changement);
// What an ambiguous row's comparison can be: "ambiguous: 5 to 900", the
// compared number at its smallest and largest over the pairings as good,
// with ", regression at 900" when only the pairing worst for the gate is a
// regression.
void ajoute_ambiguite(S_TAMPON& tampon, const S_CHANGEMENT& changement);
// The flag that a comparison shows: a regression under the pairing worst
// for the gate is one.
T_DRAPEAU drapeau_montre(const S_CHANGEMENT& changement);
// The flag that a row shows over its comparisons (pire_drapeau), a
// regression under the pairing worst for the gate taken for one; *ambigue
// tells whether a comparison is ambiguous.
T_DRAPEAU drapeau_montre(const std::vector<S_CHANGEMENT>& changements, bool* ambigue);
// The same after a change cell, in parentheses and after a blank; nothing
// for a row paired without a guess.
void ajoute_note_ambigue(S_TAMPON& tampon, const S_CHANGEMENT& changement);
// The text of the summary's ambiguous rows, when there are: "ambiguous
// rows: 2 (1 a regression under another pairing as good)".
void ajoute_resume_ambigu(S_TAMPON& tampon, const S_RESUME& total, const char* debut, const char* fin);
// The percent of a comparable change whose percent is defined, exact to
// decimales: "2.70", with signe "+2.7".
void ajoute_pourcentage(S_TAMPON& tampon, const S_CHANGEMENT& changement, int decimales, bool signe);
// A doubled number in plain units: "12", "-3.5"; with signe, "+" before a
// positive one.
void ajoute_demi(S_TAMPON& tampon, int64_t double_nombre, bool signe);
// A p-value (0 to 1) with 4 decimals ("0.0286"), "<0.0001" below.
void ajoute_p(S_TAMPON& tampon, double p);
// A ratio with 2 decimals ("2.01"), with 3 significant digits from a
// million on ("1.23e+07").
void ajoute_rapport(S_TAMPON& tampon, double rapport);
// The ratio cell of a comparison of sides: "\u00D72.01 [1.82, 2.22]", without
// the interval where the test gives none, "" without a ratio.
void ajoute_cellule_rapport(S_TAMPON& tampon, const S_CHANGEMENT& changement);
// How changes are decided, in a few words: with sides the test and the
// correction ("moderated t on the logarithms, prior 12.34 df from 4200
// rows; Benjamini-Hochberg over 4900 rows tested"), else that changes are
// flagged by threshold only.
void ajoute_methode(S_TAMPON& tampon, const S_TABLE& table);
// The names of the test and the correction in the JSON and the CSV's
// titles: "moderated", "welch", "u"; "bh", "none".
const char* nom_test(T_TEST test);
const char* nom_correction(T_CORRECTION correction);

// Why a run is incomplete, in a few words ("the parse stopped at line 12");
// "" for a complete run.
std::string raison_incomplet(const S_ETAT_RUN& etat);
// "baseline", "candidate", or "" for a run that is compared with nothing.
const char* role_du_run(const S_TABLE& table, uint32_t run);
// " (incomplete: REASON)" after an incomplete run, the reason written by
// ecrit_raison with the format's own escapes; nothing for a complete run.
void ajoute_si_incomplet(S_TAMPON& tampon, const S_PRESENTATION& presentation, uint32_t run,
                         const std::function<void(S_TAMPON& tampon, std::string_view raison)>& ecrit_raison);
// The thresholds as the command line set them, worded in a format's style:
// debut, the percent, "%, min change", the floor, then with sides ", alpha"
// and alpha, each name followed by apres_nom (": " or " ").
void ajoute_seuils(S_TAMPON& tampon, const S_TABLE& table, const char* debut, const char* apres_nom);
// Why the gate cannot decide (verdict_impossible): no candidate run, sides
// too small for any p-value below alpha, a side below --min-runs.
void ajoute_note_indecision(S_TAMPON& tampon, const S_TABLE& table);
// The start of a label that fits a chart's label column, cut between
// characters (valid UTF-8 sequences, or single other bytes).
std::string_view label_court(std::string_view label);
// "runs 2, 3 and 5" style lists of run numbers (from 1).
void ajoute_liste_runs(S_TAMPON& tampon, const std::vector<uint32_t>& runs);

// Change a ranks before change b in a list of the largest: a regression
// (also one under the pairing worst for the gate) before any other, a
// flagged change before an unflagged one, then by the
// size of their percent (changes from 0, which have none, after those with
// one), then by the size of the change.
bool passe_avant(const S_CHANGEMENT& a, const S_CHANGEMENT& b);

// What a row's table shows first, before the cells of each run.
struct S_SYNTHESE {
    // The change compared: of the one candidate run, of the medians of the
    // sides, or, for several candidate runs against one baseline run, of the
    // candidates' median (with their spread, and no flag: each run has its
    // own).
    S_CHANGEMENT changement;
    // The largest of the comparable changes (passe_avant) and its candidate
    // run, AUCUN when none is comparable.
    S_CHANGEMENT plus_grand;
    uint32_t run_plus_grand = AUCUN;
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;  // the row's (drapeau_montre)
    uint32_t nb_signales = 0;              // the comparisons that carry it
    bool ambigue = false;                  // a comparison is ambiguous
};
// Several candidate runs against one baseline run: the summary's change is
// that of their median.
bool synthese_par_mediane(const S_TABLE& table);
// The summary of the row that suivi holds (mesure_changements).
void synthetise(S_SYNTHESE& synthese, const S_TABLE& table, S_SUIVI_LIGNES& suivi);

// The columns of the summary, the same in every table that shows one.
enum class T_COLONNE : uint8_t {
    reference,          // the baseline run's value, or the baseline median
    etendue_reference,  // the baseline side's spread
    candidats,          // the candidates' median
    etendue_candidats,  // the candidates' spread (largest minus smallest)
    changement,         // S_SYNTHESE::changement
    p,
    p_ajuste,           // the p-value adjusted over the rows tested
    rapport,            // "\u00D71.16 [1.10, 1.23]": the ratio with its interval
    plus_grand,         // "+26 (+29.9%) run 13", nothing when no run changed
    signales,           // "10 regression": the runs that carry the row's flag, then
                        // "ambiguous" for a row paired by a guess
};
// Sides: the baseline median and spread, the candidates' median and spread,
// the change, p, the adjusted p and the ratio. Several candidate runs against one baseline run: the
// baseline, the change of the candidates' median, their spread, the largest
// change and the runs flagged. One candidate run: none, its runs' cells are
// all there is.
std::vector<T_COLONNE> colonnes_synthese(const S_TABLE& table);
// Those of the text table, which keeps to a terminal's width: for sides the
// baseline median, the change, the adjusted p and the ratio (the spreads,
// the candidates' median and p are in the other formats).
std::vector<T_COLONNE> colonnes_synthese_terminal(const S_TABLE& table);
const char* titre_colonne(T_COLONNE colonne);
// Numbers, which tables align on the right; changes and words are on the left.
bool colonne_de_nombres(T_COLONNE colonne);
void ajoute_cellule_synthese(S_TAMPON& tampon, const S_SYNTHESE& synthese, T_COLONNE colonne);
// The flag that marks a summary cell: the change's, the largest change's or
// the row's; aucun for the numbers of the sides.
T_DRAPEAU drapeau_cellule(const S_SYNTHESE& synthese, T_COLONNE colonne);

// Text cells of the CSV, Markdown and JSON formats, for the table and for
// other reports.
// A text cell of a key or of a text escaped as in the text table, UTF-8
// without control bytes, quoted when it holds a comma or a quote, or starts
// or ends with a blank; quotes inside are doubled. A cell that starts with
// = + - or @ gets a leading apostrophe, so that a spreadsheet shows it as
// text and never runs it as a formula; so does one that starts with an
// apostrophe, so that dropping that leading apostrophe gives back every
// cell.
void ajoute_champ_csv(S_TAMPON& tampon, std::string_view texte);
// A table cell of a key, a number or a text escaped as in the text table
// (UTF-8 without control bytes): the characters that Markdown reads escaped
// by a backslash or written as entities, so that the cell shows the text as
// it is: a blank at either end of a cell is trimmed.
void ajoute_cellule_md(S_TAMPON& tampon, std::string_view texte);
// A report text as a JSON string, quotes included (ajoute_json).
void ajoute_chaine_json(S_TAMPON& tampon, std::string_view texte);

#endif
