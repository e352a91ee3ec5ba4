// The JSON format: one object with the runs (report file names), the
// baseline (from 1), the threshold, the summary and one object per row. Texts
// from the report files are bytes: valid UTF-8 stays as it is, every other
// byte is written as \u00XX, its Latin-1 character.
#include "writers.h"

namespace {

void ajoute_chaine(S_TAMPON& tampon, std::string_view texte)
{
    ajoute_octet(tampon, '"');
    ajoute_json(tampon, texte);
    ajoute_octet(tampon, '"');
}

// One number per run, null where the run has none.
template <typename T_NOMBRE>
void ajoute_nombres(S_TAMPON& tampon, const std::vector<uint8_t>& presents, const std::vector<T_NOMBRE>& nombres)
{
    ajoute_octet(tampon, '[');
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

}  // namespace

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
    ecrit_resume(tampon, resume(table),
                 {",\"summary\":{\"rows\":", ",\"regressions\":", ",\"missing\":", ",\"new\":", "},\n\"rows\":["});

    ecrit_en_parallele(tampon, table, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        S_MESURES& mesures = suivi.mesures;
        mesure_ligne(table, ligne, mesures);
        const T_TYPE_ROD type = mesures.type;
        ajoute_texte(sortie, ligne ? ",\n{\"key\":" : "\n{\"key\":");
        ajoute_chaine(sortie, cle_suivie(suivi.cles, table, ligne));
        ajoute_texte(sortie, ",\"type\":\"");
        ajoute_texte(sortie, mot_cle_type(type));
        ajoute_texte(sortie, "\",\"label\":");
        ajoute_chaine(sortie, label_ligne(table, ligne));
        ajoute_texte(sortie, ",\"values\":");
        ajoute_nombres(sortie, mesures.presents, mesures.valeurs);
        ajoute_texte(sortie, ",\"times\":");
        if (a_un_temps_dans_scenario(type))
            ajoute_nombres(sortie, mesures.presents, mesures.nombres);
        else
            ajoute_texte(sortie, "null");
        ajoute_texte(sortie, ",\"changes\":[");
        bool premier = true;
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, mesures, run);
            ajoute_texte(sortie, premier ? "{\"run\":" : ",{\"run\":");
            premier = false;
            ajoute_entier(sortie, run + 1);
            ajoute_texte(sortie, ",\"difference\":");
            if (c.comparable)
                ajoute_entier(sortie, c.difference);
            else
                ajoute_texte(sortie, "null");
            ajoute_texte(sortie, ",\"percent\":");
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(sortie, c, 2, false);
            else
                ajoute_texte(sortie, "null");
            ajoute_texte(sortie, ",\"flag\":");
            if (c.drapeau == T_DRAPEAU::aucun) {
                ajoute_texte(sortie, "null");
            } else {
                ajoute_octet(sortie, '"');
                ajoute_texte(sortie, nom_drapeau(c.drapeau));
                ajoute_octet(sortie, '"');
            }
            ajoute_octet(sortie, '}');
        }
        ajoute_texte(sortie, "]}");
        vide_si_plein(sortie);
    });
    ajoute_texte(tampon, "\n]}\n");
}
