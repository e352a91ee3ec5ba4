// The Markdown format (GitHub-flavoured), for a pull-request comment: a
// heading with the verdict, the runs, thresholds and method, then a table of
// the flagged rows with their summaries (each run's numbers too with
// --per-run), capped at ENTREES_PAR_LISTE rows.
#include "compare/writers.h"

#include <functional>

// Writes the report as Markdown into one buffer, with text from the reports escaped so that it can
// neither end a table cell nor turn into markup. The flagged rows are picked in a first pass,
// which also counts those beyond the cap, and are measured again in a second pass that writes
// them. Cell texts are first built in scratch buffers, then copied through ajoute_cellule_md,
// while the table's own bars and bold marks go straight to the output. The heading, the alignment
// line and the rows must agree on the number of columns.
void ajoute_cellule_md(S_TAMPON& tampon, std::string_view texte)
{
    for (size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        switch (c) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '#': case '!': case '|':
        case '{': case '}': case '(': case ')': case '+': case '-': case '.':
            ajoute_octet(tampon, '\\');
            ajoute_octet(tampon, c);
            break;
        case '<': ajoute_texte(tampon, "&lt;"); break;
        case '>': ajoute_texte(tampon, "&gt;"); break;
        case '&': ajoute_texte(tampon, "&amp;"); break;
        case '~': ajoute_texte(tampon, "&#126;"); break;
        case ' ':
            if (i == 0 || i + 1 == texte.size())
                ajoute_texte(tampon, "&#32;");
            else
                ajoute_octet(tampon, c);
            break;
        default: ajoute_octet(tampon, c);
        }
    }
}

void ecrit_markdown(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    // One scratch buffer for every file name and reason in turn: each escaped text is copied into
    // the output before the next use overwrites it.
    S_TAMPON brouillon = tampon_en_memoire();
    const S_RESUME total = resume(table);
    ajoute_texte(tampon, "## zirozev-compare: ");
    ecrit_resume(tampon, total, {"", " rows, ", " regressions, ", " missing, ", " new\n\n"});
    ajoute_resume_ambigu(tampon, total, "", ".\n\n");
    // Runs.
    ajoute_texte(tampon, "| run | report file | role |\n|---:|---|---|\n");
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_texte(tampon, "| ");
        ajoute_entier(tampon, run + 1);
        ajoute_texte(tampon, " | ");
        ajoute_cellule_md(tampon, echappe_dans(brouillon, presentation.runs[run]));
        ajoute_texte(tampon, " | ");
        ajoute_texte(tampon, role_du_run(table, run));
        ajoute_si_incomplet(tampon, presentation, run, [&](S_TAMPON& t, std::string_view raison) {
            ajoute_cellule_md(t, echappe_dans(brouillon, raison));
        });
        ajoute_texte(tampon, " |\n");
    }
    ajoute_seuils(tampon, table, "\nThreshold ", " ");
    if (table.par_cotes)
        ajoute_texte(tampon, " (medians per side)");
    ajoute_texte(tampon, "; SEND and MESSAGE compared by their own times.\n\n");
    // The method is built apart because its text needs escaping, which is done while copying it
    // into the output.
    S_TAMPON methode = tampon_en_memoire();
    ajoute_methode(methode, table);
    ajoute_texte(tampon, "Method: ");
    ajoute_cellule_md(tampon, contenu(methode));
    ajoute_texte(tampon, ".\n\n");
    if (verdict_impossible(table)) {
        ajoute_texte(tampon, "**");
        ajoute_note_indecision(tampon, table);
        ajoute_texte(tampon, ".**\n\n");
    }

    // The flagged rows of those written.
    std::vector<uint32_t> signalees;
    S_SUIVI_LIGNES suivi;
    // When presentation.lignes is set it gives the rows to write and their order; otherwise every
    // row of the table is taken in its own order. rang counts places in that list, ligne is the
    // row in the table.
    const uint32_t nombre = presentation.lignes ? uint32_t(presentation.lignes->size()) : uint32_t(table.lignes.size());
    uint64_t total_signalees = 0;
    for (uint32_t rang = 0; rang < nombre; ++rang) {
        const uint32_t ligne = presentation.lignes ? (*presentation.lignes)[rang] : rang;
        mesure_changements(suivi, table, ligne);
        // One change is enough to flag a row, and an ambiguous change counts even when it carries
        // no flag.
        bool signalee = false;
        for (const S_CHANGEMENT& c : suivi.changements)
            signalee |= c.drapeau != T_DRAPEAU::aucun || c.ambigu;
        // The count goes up for each flagged row, kept or not, because the increment stands in the
        // condition. The last line of the report needs the full number.
        if (signalee && ++total_signalees <= ENTREES_PAR_LISTE)
            signalees.push_back(ligne);
    }
    if (signalees.empty()) {
        ajoute_texte(tampon, "No flagged row.\n");
        return;
    }
    // The summary's columns, then each run's: with sides its number, against
    // one baseline run the baseline's (unless the summary has it) and each
    // candidate run's number and change.
    const std::vector<T_COLONNE> colonnes = colonnes_synthese(table);
    // Without summary columns the rows would show no numbers at all, so each run's are then shown
    // even without --per-run.
    const bool par_run = presentation.par_run || colonnes.empty();
    const bool reference_par_run = par_run && colonnes.empty();
    // With sides every run gets one column, baseline runs included; otherwise each candidate gets
    // two, its number and its change.
    const uint32_t runs_montres = !par_run ? 0 : table.par_cotes ? table.nb_runs : nb_comparaisons(table);
    ajoute_texte(tampon, "| flag | key | type |");
    for (const T_COLONNE colonne : colonnes) {
        ajoute_octet(tampon, ' ');
        ajoute_texte(tampon, titre_colonne(colonne));
        ajoute_texte(tampon, " |");
    }
    if (reference_par_run)
        ajoute_texte(tampon, " baseline |");
    for (uint32_t k = 0; k < runs_montres; ++k) {
        // k is the run itself with sides, but a place among the candidates without them. The same
        // choice is made again where the rows are written.
        const uint32_t run = table.par_cotes ? k : table.comparaison.candidats[k];
        ajoute_texte(tampon, " run ");
        ajoute_entier(tampon, run + 1);
        if (!table.par_cotes) {
            ajoute_texte(tampon, " | change ");
            ajoute_entier(tampon, run + 1);
        }
        ajoute_texte(tampon, " |");
    }
    // Must give one mark per heading above. Without sides or summary columns and with 2 candidates
    // that is 3 + 1 + 2 * 2 = 8 columns.
    ajoute_texte(tampon, "\n|---|---|---|");
    for (const T_COLONNE colonne : colonnes)
        ajoute_texte(tampon, colonne_de_nombres(colonne) ? "---:|" : "---|");
    if (reference_par_run)
        ajoute_texte(tampon, "---:|");
    for (uint32_t k = 0; k < runs_montres; ++k)
        ajoute_texte(tampon, table.par_cotes ? "---:|" : "---:|---|");
    ajoute_octet(tampon, '\n');
    S_SYNTHESE synthese;
    S_TAMPON cle = tampon_en_memoire();
    S_TAMPON cellule = tampon_en_memoire();
    // Writes one cell: the caller's function fills the emptied scratch buffer, whose contents are
    // then escaped. A function that writes nothing leaves an empty cell, which keeps the columns
    // in line.
    const auto colonne_md = [&](const auto& ecrit) {
        efface(cellule);
        ecrit(cellule);
        ajoute_octet(tampon, ' ');
        ajoute_cellule_md(tampon, contenu(cellule));
        ajoute_texte(tampon, " |");
    };
    // Reads suivi as it stands at the call, so the row must have been measured just before. A run
    // without the row gets an empty cell rather than a 0.
    const auto nombre_du_run = [&](uint32_t run) {
        colonne_md([&](S_TAMPON& t) {
            if (suivi.mesures.presents[run])
                ajoute_entier(t, suivi.mesures.nombres[run]);
        });
    };
    for (const uint32_t ligne : signalees) {
        // Measured again because suivi holds one row at a time and was left on the last row of the
        // first pass. synthetise reads it, so it comes after.
        mesure_changements(suivi, table, ligne);
        synthetise(synthese, table, suivi);
        ajoute_texte(tampon, "| ");
        // Written without ajoute_cellule_md, which would escape the asterisks and lose the bold. A
        // summary without a flag is shown as ambiguous, since such rows are kept for that reason.
        ajoute_texte(tampon, synthese.drapeau == T_DRAPEAU::regression ? "**regression**"
                             : synthese.drapeau == T_DRAPEAU::aucun     ? "ambiguous"
                                                                        : nom_drapeau(synthese.drapeau));
        ajoute_texte(tampon, " | ");
        efface(cle);
        ajoute_cle(cle, table, ligne);
        ajoute_cellule_md(tampon, contenu(cle));
        ajoute_texte(tampon, " | ");
        ajoute_texte(tampon, mot_cle_type(suivi.mesures.type));
        ajoute_texte(tampon, " |");
        for (const T_COLONNE colonne : colonnes)
            colonne_md([&](S_TAMPON& t) {
                ajoute_cellule_synthese(t, synthese, colonne);
                if (colonne == T_COLONNE::changement)
                    ajoute_note_ambigue(t, synthese.changement);
            });
        if (reference_par_run)
            nombre_du_run(table.comparaison.references[0]);
        for (uint32_t k = 0; k < runs_montres; ++k) {
            nombre_du_run(table.par_cotes ? k : table.comparaison.candidats[k]);
            if (!table.par_cotes)
                colonne_md([&](S_TAMPON& t) {
                    // changements is indexed by the place among the candidates, like k, while
                    // nombre_du_run wants the run's own index.
                    ajoute_changement(t, suivi.changements[k]);
                    ajoute_note_ambigue(t, suivi.changements[k]);
                });
        }
        ajoute_octet(tampon, '\n');
    }
    // Only when the cap left rows out: with a cap of 200 and 250 flagged rows, the line would read
    // "200 of 250 flagged rows shown."
    if (total_signalees > signalees.size()) {
        ajoute_texte(tampon, "\n");
        ajoute_entier(tampon, int64_t(signalees.size()));
        ajoute_texte(tampon, " of ");
        ajoute_entier(tampon, int64_t(total_signalees));
        ajoute_texte(tampon, " flagged rows shown.\n");
    }
}
