// The CSV format (RFC 4180, CRLF line ends): one header row, then one row
// per element with its key, kind, label, the values and the times within the
// scenario of every run, and the change, percent and flag of every run but
// the baseline. Runs are numbered from 1 in command-line order.
#include "writers.h"

#include <string>

namespace {

const char FIN_DE_LIGNE[] = "\r\n";

// A field, quoted when it holds a comma, a quote, a line end or a tab, or
// starts or ends with a blank; quotes inside are doubled.
void ajoute_champ(S_TAMPON& tampon, std::string_view texte)
{
    bool entre_guillemets = !texte.empty() && (texte.front() == ' ' || texte.back() == ' ');
    // Every byte tested without a branch: most fields hold none of these.
    for (const char c : texte)
        entre_guillemets |= (c == ',') | (c == '"') | (c == '\r') | (c == '\n') | (c == '\t');
    if (!entre_guillemets) {
        ajoute_texte(tampon, texte);
        return;
    }
    ajoute_octet(tampon, '"');
    size_t debut = 0;
    for (size_t guillemet = texte.find('"'); guillemet != std::string_view::npos;
         guillemet = texte.find('"', debut)) {
        ajoute_texte(tampon, texte.substr(debut, guillemet + 1 - debut));
        ajoute_octet(tampon, '"');
        debut = guillemet + 1;
    }
    ajoute_texte(tampon, texte.substr(debut));
    ajoute_octet(tampon, '"');
}

void ajoute_titre(S_TAMPON& tampon, const char* nom, uint32_t run)
{
    ajoute_octet(tampon, ',');
    ajoute_texte(tampon, nom);
    ajoute_octet(tampon, ' ');
    ajoute_entier(tampon, run + 1);
}

}  // namespace

void ecrit_csv(S_TAMPON& tampon, const S_TABLE& table)
{
    ajoute_texte(tampon, "key,type,label");
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_titre(tampon, "value", run);
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_titre(tampon, "time", run);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run == table.reference)
            continue;
        ajoute_titre(tampon, "change", run);
        ajoute_titre(tampon, "percent", run);
        ajoute_titre(tampon, "flag", run);
    }
    ajoute_texte(tampon, FIN_DE_LIGNE);

    ecrit_en_parallele(tampon, table, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        S_MESURES& mesures = suivi.mesures;
        mesure_ligne(table, ligne, mesures);
        const T_TYPE_ROD type = mesures.type;
        ajoute_champ(sortie, cle_suivie(suivi.cles, table, ligne));
        ajoute_octet(sortie, ',');
        ajoute_texte(sortie, mot_cle_type(type));
        ajoute_octet(sortie, ',');
        ajoute_champ(sortie, label_ligne(table, ligne));
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_octet(sortie, ',');
            if (mesures.presents[run])
                ajoute_entier(sortie, mesures.valeurs[run]);
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_octet(sortie, ',');
            if (a_un_temps_dans_scenario(type) && mesures.presents[run])
                ajoute_entier(sortie, mesures.nombres[run]);
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, mesures, run);
            ajoute_octet(sortie, ',');
            if (c.comparable)
                ajoute_entier(sortie, c.difference);
            ajoute_octet(sortie, ',');
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(sortie, c, 2, false);
            ajoute_octet(sortie, ',');
            ajoute_texte(sortie, nom_drapeau(c.drapeau));
        }
        ajoute_texte(sortie, FIN_DE_LIGNE);
        vide_si_plein(sortie);
    });
}
