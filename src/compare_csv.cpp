// The CSV format (RFC 4180, CRLF line ends): one header row, then one row
// per element with its key, kind, label, the values and the times within the
// scenario of every run, and the change, percent and flag of every run but
// the baseline. Runs are numbered from 1 in command-line order.
#include "compare_writers.h"

#include <string>

namespace {

const char FIN_DE_LIGNE[] = "\r\n";

// A field, quoted when it holds a comma, a quote, a line end or a tab, or
// starts or ends with a blank; quotes inside are doubled.
void ajoute_champ(S_TAMPON& tampon, std::string_view texte)
{
    bool entre_guillemets = !texte.empty() && (texte.front() == ' ' || texte.back() == ' ');
    for (size_t i = 0; i < texte.size() && !entre_guillemets; ++i) {
        const char c = texte[i];
        entre_guillemets = c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\t';
    }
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

    S_TAMPON cle_ligne = tampon_en_memoire();
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        const S_LIGNE& l = table.lignes[ligne];
        efface(cle_ligne);
        ajoute_cle(cle_ligne, table, ligne);
        ajoute_champ(tampon, contenu(cle_ligne));
        ajoute_octet(tampon, ',');
        ajoute_texte(tampon, nom_type(l.type));
        ajoute_octet(tampon, ',');
        ajoute_champ(tampon, table.etapes[l.etape].label);
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_octet(tampon, ',');
            if (table.presents[table.cellule(ligne, run)])
                ajoute_entier(tampon, table.valeurs[table.cellule(ligne, run)]);
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_octet(tampon, ',');
            if (a_un_temps_dans_scenario(l.type) && table.presents[table.cellule(ligne, run)])
                ajoute_entier(tampon, table.temps[table.cellule(ligne, run)]);
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            const S_CHANGEMENT c = changement(table, ligne, run);
            ajoute_octet(tampon, ',');
            if (c.comparable)
                ajoute_entier(tampon, c.difference);
            ajoute_octet(tampon, ',');
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(tampon, c, 2, false);
            ajoute_octet(tampon, ',');
            ajoute_texte(tampon, nom_drapeau(c.drapeau));
        }
        ajoute_texte(tampon, FIN_DE_LIGNE);
        vide_si_plein(tampon);
    }
}
