// The JSON format: one object with the runs (report file names, with why a
// run is incomplete), the baseline and candidate runs (from 1), the
// thresholds, how changes are decided, the summary and one object per row. Texts from the report
// files are bytes: valid UTF-8 stays as it is, every other byte is written
// as \u00XX, its Latin-1 character.
#include "compare/writers.h"

#include <cmath>
#include <utility>

// Builds the comparison report as one JSON object, appended to tampon from left to right with
// hand-placed commas and braces, so the order of the calls is the layout of the output. The header
// fields and the summary are written first by the calling thread. The rows are then formatted
// through ecrit_en_parallele, where a lambda measures a row into its suivi and writes it to the
// sortie it is handed. Small helpers turn absent, undefined or non-finite values into null, so
// that the text stays valid JSON.
void ajoute_chaine_json(S_TAMPON& tampon, std::string_view texte)
{
    ajoute_octet(tampon, '"');
    ajoute_json(tampon, texte);
    ajoute_octet(tampon, '"');
}

namespace {

// One number per run, null where the run has none.
template <typename T_NOMBRE>
void ajoute_nombres(S_TAMPON& tampon, const std::vector<uint8_t>& presents, const std::vector<T_NOMBRE>& nombres)
{
    ajoute_octet(tampon, '[');
    // The position in the array is the run, so an absent run keeps its place: presents {1, 0, 1}
    // with nombres {5, 0, 7} gives [5,null,7]. presents must be at least as long as nombres.
    for (size_t run = 0; run < nombres.size(); ++run) {
        if (run)
            ajoute_octet(tampon, ',');
        if (presents[run])
            ajoute_entier(tampon, nombres[run]);
        else
            ajoute_texte(tampon, "null");
    }
    ajoute_octet(tampon, ']');
}

// Runs are indexed from 0 in the table and written from 1: {0, 2} gives [1,3]. An empty list gives
// [].
void ajoute_numeros(S_TAMPON& tampon, const std::vector<uint32_t>& runs)
{
    ajoute_octet(tampon, '[');
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i)
            ajoute_octet(tampon, ',');
        ajoute_entier(tampon, runs[i] + 1);
    }
    ajoute_octet(tampon, ']');
}

// A flag's name, null for none.
void ajoute_drapeau(S_TAMPON& tampon, T_DRAPEAU drapeau)
{
    if (drapeau == T_DRAPEAU::aucun) {
        ajoute_texte(tampon, "null");
        return;
    }
    // The name goes between the quotes without escaping, so nom_drapeau must answer names that
    // need none in JSON.
    ajoute_octet(tampon, '"');
    ajoute_texte(tampon, nom_drapeau(drapeau));
    ajoute_octet(tampon, '"');
}

// JSON has no literal for NaN or infinity. Callers rely on this and pass a NaN on purpose to get
// null.
void ajoute_nombre_ou_null(S_TAMPON& tampon, double nombre)
{
    if (std::isfinite(nombre))
        ajoute_nombre(tampon, nombre);
    else
        ajoute_texte(tampon, "null");
}

// A string, or null for nullptr.
void ajoute_champ_texte(S_TAMPON& tampon, const char* texte)
{
    // The pointer is tested first because a string_view cannot be built from a null one. An empty
    // text is still written as a string, not as null.
    if (texte)
        ajoute_chaine_json(tampon, texte);
    else
        ajoute_texte(tampon, "null");
}

// double_nombre is twice the number to show, which keeps halves exact in an integer: 7 stands for
// 3.5. nom brings its own comma, quotes and colon.
void ajoute_champ_demi(S_TAMPON& tampon, const char* nom, bool present, int64_t double_nombre)
{
    ajoute_texte(tampon, nom);
    if (present)
        ajoute_demi(tampon, double_nombre, false);
    else
        ajoute_texte(tampon, "null");
}

}  // namespace

// presentation.runs needs a name for each run of the table. presentation.etats and
// presentation.lignes may be null: the first then gives no reason for any run, and the second
// makes row 0 the first row.
void ecrit_json(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    ajoute_texte(tampon, "{\"runs\":[");
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run)
            ajoute_octet(tampon, ',');
        ajoute_texte(tampon, "{\"file\":");
        ajoute_chaine_json(tampon, presentation.runs[run]);
        ajoute_texte(tampon, ",\"incomplete\":");
        // Without etats the reason is empty and the field null, so null means that no reason is
        // known, not that the run was checked.
        const std::string raison = presentation.etats ? raison_incomplet((*presentation.etats)[run]) : "";
        if (raison.empty())
            ajoute_texte(tampon, "null");
        else
            ajoute_chaine_json(tampon, raison);
        ajoute_octet(tampon, '}');
    }
    const S_SEUILS& seuils = table.comparaison.seuils;
    ajoute_texte(tampon, "],\"baseline\":");
    ajoute_numeros(tampon, table.comparaison.references);
    ajoute_texte(tampon, ",\"candidates\":");
    ajoute_numeros(tampon, table.comparaison.candidats);
    ajoute_texte(tampon, ",\"threshold\":");
    ajoute_nombre(tampon, seuils.pourcentage);
    ajoute_texte(tampon, ",\"min_change\":");
    ajoute_entier(tampon, seuils.changement_minimum);
    ajoute_texte(tampon, ",\"alpha\":");
    ajoute_nombre(tampon, seuils.alpha);
    // How changes are decided: the test, the correction, the prior of the
    // moderated t (its df null when infinite) and the rows tested.
    ajoute_texte(tampon, ",\"test\":");
    // The test and the correction take part only when the table compares by sides. Otherwise both
    // keys stay, with null.
    ajoute_champ_texte(tampon, table.par_cotes ? nom_test(seuils.test) : nullptr);
    ajoute_texte(tampon, ",\"correction\":");
    ajoute_champ_texte(tampon, table.par_cotes ? nom_correction(seuils.correction) : nullptr);
    // The text is built in a buffer of its own because it has to pass whole through
    // ajoute_chaine_json, which quotes and escapes it.
    S_TAMPON methode = tampon_en_memoire();
    ajoute_methode(methode, table);
    ajoute_texte(tampon, ",\"method\":");
    ajoute_chaine_json(tampon, contenu(methode));
    // Unlike the fields above, tested_rows and prior are left out when they do not apply, so a
    // reader must look for the key and not for null.
    if (table.par_cotes) {
        ajoute_texte(tampon, ",\"tested_rows\":");
        ajoute_entier(tampon, int64_t(table.lignes_testees));
    }
    if (table.par_cotes && seuils.test == T_TEST::modere) {
        const S_A_PRIORI& a_priori = table.a_priori;
        ajoute_texte(tampon, ",\"prior\":{\"df\":");
        ajoute_nombre_ou_null(tampon, std::isinf(a_priori.ddl) ? std::nan("") : a_priori.ddl);
        // A null df does not say why it is null; this field does. ajuste_a_priori answers an
        // infinite df when the log variances spread no more than chance explains.
        ajoute_texte(tampon, ",\"infinite_df\":");
        ajoute_texte(tampon, std::isinf(a_priori.ddl) ? "true" : "false");
        ajoute_texte(tampon, ",\"variance\":");
        ajoute_nombre_ou_null(tampon, a_priori.variance);
        ajoute_texte(tampon, ",\"rows\":");
        ajoute_entier(tampon, int64_t(a_priori.lignes));
        ajoute_octet(tampon, '}');
    }
    ajoute_texte(tampon, ",\"too_few_runs\":");
    ajoute_texte(tampon, table.trop_peu_de_runs ? "true" : "false");
    ajoute_texte(tampon, ",\"undecided\":");
    ajoute_texte(tampon, verdict_impossible(table) ? "true" : "false");
    // The note key exists only when undecided is true.
    if (verdict_impossible(table)) {
        S_TAMPON note = tampon_en_memoire();
        ajoute_note_indecision(note, table);
        ajoute_texte(tampon, ",\"note\":");
        ajoute_chaine_json(tampon, contenu(note));
    }
    const S_RESUME total = resume(table);
    // The first text opens the summary object, which stays open for the two ambiguous counts below
    // and is closed just before the rows.
    ecrit_resume(tampon, total, {",\"summary\":{\"rows\":", ",\"regressions\":", ",\"missing\":", ",\"new\":", ""});
    ajoute_texte(tampon, ",\"ambiguous\":");
    ajoute_entier(tampon, int64_t(total.ambigues));
    ajoute_texte(tampon, ",\"ambiguous_regressions\":");
    ajoute_entier(tampon, int64_t(total.regressions_ambigues));
    ajoute_texte(tampon, "},\n\"rows\":[");

    // The lambda can run on several threads at once: it writes only through sortie and suivi, and
    // only reads the table and the presentation.
    ecrit_en_parallele(tampon, table, presentation.lignes, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        // This must come first: it fills suivi.mesures and suivi.changements, which the rest of
        // the row reads.
        mesure_changements(suivi, table, ligne);
        const S_MESURES& mesures = suivi.mesures;
        const T_TYPE_ROD type = mesures.type;
        // The first row written, whichever thread formats it.
        const bool tete = presentation.lignes ? ligne == presentation.lignes->front() : ligne == 0;
        // The comma goes before a row, since the thread formatting it need not know whether
        // another follows. With rows {4, 9}, row 4 opens without a comma and row 9 with one.
        // front() is read only while a row is being written, so the list is not empty there.
        ajoute_texte(sortie, tete ? "\n{\"key\":" : ",\n{\"key\":");
        // A key holds backslash escapes of its own, and JSON escapes them again: the backslash in
        // the key a\/b is doubled here.
        ajoute_chaine_json(sortie, cle_suivie(suivi, table, ligne));
        ajoute_texte(sortie, ",\"type\":\"");
        ajoute_texte(sortie, mot_cle_type(type));
        ajoute_texte(sortie, "\",\"label\":");
        ajoute_chaine_json(sortie, label_ligne(table, ligne));
        ajoute_texte(sortie, ",\"values\":");
        ajoute_nombres(sortie, mesures.presents, mesures.valeurs);
        ajoute_texte(sortie, ",\"times\":");
        // Types whose own time is not compared get one null for the whole field, not an array of
        // nulls.
        if (compare_le_temps_propre(type))
            ajoute_nombres(sortie, mesures.presents, mesures.nombres);
        else
            ajoute_texte(sortie, "null");
        ajoute_texte(sortie, ",\"changes\":[");
        for (uint32_t k = 0; k < suivi.changements.size(); ++k) {
            const S_CHANGEMENT& c = suivi.changements[k];
            ajoute_texte(sortie, k ? ",{" : "{");
            if (table.par_cotes) {
                ajoute_texte(sortie, "\"baseline_runs\":");
                ajoute_entier(sortie, c.nb_reference);
                // The count of runs doubles as the present flag: a side with 0 runs gets null for
                // its median and its spread.
                ajoute_champ_demi(sortie, ",\"baseline_median\":", c.nb_reference, c.reference2);
                // The spread is a plain number while the helper expects a doubled one: a spread of
                // 6 is passed as 12 and written as 6.
                ajoute_champ_demi(sortie, ",\"baseline_spread\":", c.nb_reference, 2 * c.etendue_reference);
                ajoute_texte(sortie, ",\"candidate_runs\":");
                ajoute_entier(sortie, c.nb_valeurs);
                ajoute_champ_demi(sortie, ",\"candidate_median\":", c.nb_valeurs, c.valeur2);
                ajoute_champ_demi(sortie, ",\"candidate_spread\":", c.nb_valeurs, 2 * c.etendue_valeurs);
                const std::pair<const char*, double> nombres[] = {{",\"p\":", c.p},
                                                                   {",\"p_adjusted\":", c.p_ajuste},
                                                                   {",\"ratio\":", c.rapport},
                                                                   {",\"ratio_low\":", c.rapport_bas},
                                                                   {",\"ratio_high\":", c.rapport_haut}};
                for (const auto& [nom, nombre] : nombres) {
                    ajoute_texte(sortie, nom);
                    // One rule for the five numbers: a change that is not comparable gives null,
                    // and so does a comparable one whose number is itself NaN or infinite.
                    ajoute_nombre_ou_null(sortie, c.comparable ? nombre : std::nan(""));
                }
                ajoute_texte(sortie, ",\"missing_from\":");
                candidats_sans_la_ligne(table, mesures, &suivi.runs);
                ajoute_numeros(sortie, suivi.runs);
            } else {
                ajoute_texte(sortie, "\"run\":");
                // Here changements must follow the order of candidats, because k indexes both.
                ajoute_entier(sortie, table.comparaison.candidats[k] + 1);
            }
            ajoute_champ_demi(sortie, ",\"difference\":", c.comparable, c.difference2);
            ajoute_texte(sortie, ",\"percent\":");
            // The percentage needs its own flag: two sides can be comparable while no percentage
            // is defined between them.
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(sortie, c, 2, false);
            else
                ajoute_texte(sortie, "null");
            ajoute_texte(sortie, ",\"flag\":");
            ajoute_drapeau(sortie, c.drapeau);
            ajoute_texte(sortie, ",\"ambiguous\":");
            if (c.ambigu) {
                // The bounds are passed as present without a test, since c.ambigu already holds
                // here.
                ajoute_champ_demi(sortie, "{\"smallest\":", true, c.plus_petit2);
                ajoute_champ_demi(sortie, ",\"largest\":", true, c.plus_grand2);
                ajoute_texte(sortie, ",\"worst_flag\":");
                ajoute_drapeau(sortie, c.drapeau_pire);
                ajoute_octet(sortie, '}');
            } else {
                ajoute_texte(sortie, "null");
            }
            ajoute_octet(sortie, '}');
        }
        ajoute_texte(sortie, "]}");
        // Called after the last byte of the row, so that this call never cuts a row in two.
        vide_si_plein(sortie);
    });
    ajoute_texte(tampon, "\n]}\n");
}
