// The Markdown format (GitHub-flavoured), for a pull-request comment: a
// heading with the verdict, the runs, thresholds and method, then a table of the
// flagged rows with their numbers, capped at ENTREES_PAR_LISTE rows.
#include "compare/writers.h"

#include <functional>

namespace {

// A table cell of a key, a number or a text escaped as in the text table
// (UTF-8 without control bytes): the characters that Markdown reads escaped
// by a backslash or written as entities, so that the cell shows the text as
// it is: a blank at either end of a cell is trimmed.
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

}  // namespace

void ecrit_markdown(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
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
    const uint32_t nombre = presentation.lignes ? uint32_t(presentation.lignes->size()) : uint32_t(table.lignes.size());
    uint64_t total_signalees = 0;
    for (uint32_t rang = 0; rang < nombre; ++rang) {
        const uint32_t ligne = presentation.lignes ? (*presentation.lignes)[rang] : rang;
        mesure_changements(suivi, table, ligne);
        bool signalee = false;
        for (const S_CHANGEMENT& c : suivi.changements)
            signalee |= c.drapeau != T_DRAPEAU::aucun || c.ambigu;
        if (signalee && ++total_signalees <= ENTREES_PAR_LISTE)
            signalees.push_back(ligne);
    }
    if (signalees.empty()) {
        ajoute_texte(tampon, "No flagged row.\n");
        return;
    }
    ajoute_texte(tampon, "| flag | key | type |");
    if (table.par_cotes) {
        ajoute_texte(tampon, " baseline | spread | candidates | spread | change | p | adjusted | ratio |\n"
                             "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    } else {
        ajoute_texte(tampon, " baseline |");
        for (const uint32_t run : table.comparaison.candidats) {
            ajoute_texte(tampon, " run ");
            ajoute_entier(tampon, run + 1);
            ajoute_texte(tampon, " | change ");
            ajoute_entier(tampon, run + 1);
            ajoute_texte(tampon, " |");
        }
        ajoute_texte(tampon, "\n|---|---|---|---:|");
        for (size_t i = 0; i < table.comparaison.candidats.size(); ++i)
            ajoute_texte(tampon, "---:|---|");
        ajoute_octet(tampon, '\n');
    }
    for (const uint32_t ligne : signalees) {
        mesure_changements(suivi, table, ligne);
        bool ambigue;
        const T_DRAPEAU drapeau = drapeau_montre(suivi.changements, &ambigue);
        ajoute_texte(tampon, "| ");
        ajoute_texte(tampon, drapeau == T_DRAPEAU::regression ? "**regression**"
                             : drapeau == T_DRAPEAU::aucun     ? "ambiguous"
                                                               : nom_drapeau(drapeau));
        ajoute_texte(tampon, " | ");
        S_TAMPON cle = tampon_en_memoire();
        ajoute_cle(cle, table, ligne);
        ajoute_cellule_md(tampon, contenu(cle));
        ajoute_texte(tampon, " | ");
        ajoute_texte(tampon, mot_cle_type(suivi.mesures.type));
        ajoute_texte(tampon, " |");
        S_TAMPON cellule = tampon_en_memoire();
        const auto colonne = [&](const std::function<void(S_TAMPON&)>& ecrit) {
            efface(cellule);
            ecrit(cellule);
            ajoute_octet(tampon, ' ');
            ajoute_cellule_md(tampon, contenu(cellule));
            ajoute_texte(tampon, " |");
        };
        if (table.par_cotes) {
            const S_CHANGEMENT& c = suivi.changements[0];
            colonne([&](S_TAMPON& t) { if (c.nb_reference) ajoute_demi(t, c.reference2, false); });
            colonne([&](S_TAMPON& t) { if (c.nb_reference) ajoute_entier(t, c.etendue_reference); });
            colonne([&](S_TAMPON& t) { if (c.nb_valeurs) ajoute_demi(t, c.valeur2, false); });
            colonne([&](S_TAMPON& t) { if (c.nb_valeurs) ajoute_entier(t, c.etendue_valeurs); });
            colonne([&](S_TAMPON& t) {
                ajoute_changement(t, c);
                ajoute_note_ambigue(t, c);
            });
            colonne([&](S_TAMPON& t) { if (c.comparable) ajoute_p(t, c.p); });
            colonne([&](S_TAMPON& t) { if (c.comparable) ajoute_p(t, c.p_ajuste); });
            colonne([&](S_TAMPON& t) { ajoute_cellule_rapport(t, c); });
        } else {
            const uint32_t reference = table.comparaison.references[0];
            colonne([&](S_TAMPON& t) {
                if (suivi.mesures.presents[reference])
                    ajoute_entier(t, suivi.mesures.nombres[reference]);
            });
            for (uint32_t k = 0; k < suivi.changements.size(); ++k) {
                const uint32_t run = table.comparaison.candidats[k];
                colonne([&](S_TAMPON& t) {
                    if (suivi.mesures.presents[run])
                        ajoute_entier(t, suivi.mesures.nombres[run]);
                });
                colonne([&](S_TAMPON& t) {
                    ajoute_changement(t, suivi.changements[k]);
                    ajoute_note_ambigue(t, suivi.changements[k]);
                });
            }
        }
        ajoute_octet(tampon, '\n');
    }
    if (total_signalees > signalees.size()) {
        ajoute_texte(tampon, "\n");
        ajoute_entier(tampon, int64_t(signalees.size()));
        ajoute_texte(tampon, " of ");
        ajoute_entier(tampon, int64_t(total_signalees));
        ajoute_texte(tampon, " flagged rows shown.\n");
    }
}
