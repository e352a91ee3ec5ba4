// The JSON format: one object with the runs (report file names), the
// baseline (from 1), the threshold, the summary and one object per row. Texts
// from the report files are bytes: valid UTF-8 stays as it is, every other
// byte is written as \u00XX, its Latin-1 character.
#include "compare_writers.h"

namespace {

// Adds the quotes itself, since ajoute_json escapes only what goes between them. Run names, keys
// and labels must pass through here; the fixed names in this format need no escape and are written
// directly.
void ajoute_chaine(S_TAMPON& tampon, std::string_view texte)
{
    ajoute_octet(tampon, '"');
    ajoute_json(tampon, texte);
    ajoute_octet(tampon, '"');
}

}  // namespace

// The array runs must hold at least table.nb_runs names. The values and times of a row are placed
// by run, while its changes skip the baseline and so carry their run number.
void ecrit_json(S_TAMPON& tampon, const S_TABLE& table, char* const* runs)
{
    ajoute_texte(tampon, "{\"runs\":[");
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run)
            ajoute_octet(tampon, ',');
        ajoute_chaine(tampon, runs[run]);
    }
    ajoute_texte(tampon, "],\"baseline\":");
    ajoute_entier(tampon, table.reference + 1);
    ajoute_texte(tampon, ",\"threshold\":");
    ajoute_nombre(tampon, table.seuil);
    // Counted over the whole table before any row is written, because the summary precedes the
    // rows. Flags count per run: a row that regresses in two runs adds 2 to regressions but 1 to
    // rows.
    const S_RESUME total = resume(table);
    ajoute_texte(tampon, ",\"summary\":{\"rows\":");
    ajoute_entier(tampon, int64_t(total.lignes));
    ajoute_texte(tampon, ",\"regressions\":");
    ajoute_entier(tampon, int64_t(total.regressions));
    ajoute_texte(tampon, ",\"missing\":");
    ajoute_entier(tampon, int64_t(total.manquants));
    ajoute_texte(tampon, ",\"new\":");
    ajoute_entier(tampon, int64_t(total.nouveaux));
    ajoute_texte(tampon, "},\n\"rows\":[");

    // The key is built apart so that it can be escaped a second time for JSON: the label a/b gives
    // a\/b in the key, then a\\/b in the output.
    S_TAMPON cle_ligne = tampon_en_memoire();
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        const S_LIGNE& l = table.lignes[ligne];
        ajoute_texte(tampon, ligne ? ",\n{\"key\":" : "\n{\"key\":");
        // ajoute_cle appends, so without this the key would follow that of the previous row.
        efface(cle_ligne);
        ajoute_cle(cle_ligne, table, ligne);
        ajoute_chaine(tampon, contenu(cle_ligne));
        ajoute_texte(tampon, ",\"type\":\"");
        ajoute_texte(tampon, nom_type(l.type));
        ajoute_texte(tampon, "\",\"label\":");
        ajoute_chaine(tampon, table.etapes[l.etape].label);
        ajoute_texte(tampon, ",\"values\":[");
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run)
                ajoute_octet(tampon, ',');
            // An absent value still takes its place as null, so that index i stays run i + 1.
            if (table.presents[table.cellule(ligne, run)])
                ajoute_entier(tampon, table.valeurs[table.cellule(ligne, run)]);
            else
                ajoute_texte(tampon, "null");
        }
        ajoute_texte(tampon, "],\"times\":");
        if (a_un_temps_dans_scenario(l.type)) {
            ajoute_octet(tampon, '[');
            for (uint32_t run = 0; run < table.nb_runs; ++run) {
                if (run)
                    ajoute_octet(tampon, ',');
                if (table.presents[table.cellule(ligne, run)])
                    ajoute_entier(tampon, table.temps[table.cellule(ligne, run)]);
                else
                    ajoute_texte(tampon, "null");
            }
            ajoute_octet(tampon, ']');
        } else {
            ajoute_texte(tampon, "null");
        }
        ajoute_texte(tampon, ",\"changes\":[");
        // The run number cannot tell where commas go: with the first run as baseline, the first
        // entry written is run 2.
        bool premier = true;
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, ligne, run);
            ajoute_texte(tampon, premier ? "{\"run\":" : ",{\"run\":");
            premier = false;
            ajoute_entier(tampon, run + 1);
            ajoute_texte(tampon, ",\"difference\":");
            if (c.comparable)
                ajoute_entier(tampon, c.difference);
            else
                ajoute_texte(tampon, "null");
            ajoute_texte(tampon, ",\"percent\":");
            // From a baseline of 0 to 5, the difference is 5 but the percent is null. The sign
            // stays off because a JSON number cannot start with "+".
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(tampon, c, 2, false);
            else
                ajoute_texte(tampon, "null");
            ajoute_texte(tampon, ",\"flag\":");
            if (c.drapeau == T_DRAPEAU::aucun) {
                ajoute_texte(tampon, "null");
            } else {
                ajoute_octet(tampon, '"');
                ajoute_texte(tampon, nom_drapeau(c.drapeau));
                ajoute_octet(tampon, '"');
            }
            ajoute_octet(tampon, '}');
        }
        ajoute_texte(tampon, "]}");
        // Only here is the row complete.
        vide_si_plein(tampon);
    }
    ajoute_texte(tampon, "\n]}\n");
}
