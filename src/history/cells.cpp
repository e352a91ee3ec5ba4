// Cells that several reports write alike: aligned columns, tags, numbers
// in quarters, campaigns in JSON.
#include "history/writers.h"

#include "compare/keys.h"
#include "compare/writers.h"
#include "history/times.h"

#include <algorithm>

// Appends to a buffer the pieces that reports are made of: padded columns, percentages, quarter
// values, a campaign's JSON object and the text of a change. The larger pieces are built from the
// smaller ones, as ajoute_rupture_texte calls ajoute_quart for both levels and
// ajoute_pourcentage_en_mots between the brackets. ecrit_colonnes goes over its rows twice, since
// no cell can be padded before the widest of its column is known. etiquettes_texte stands apart:
// it fills a buffer of its own and returns the text as a string.
void ecrit_colonnes(S_TAMPON& tampon, const std::vector<std::vector<std::string>>& rangees,
                    const std::vector<uint8_t>& a_droite)
{
    std::vector<size_t> largeurs;
    for (const auto& rangee : rangees) {
        // Rows may differ in length, so the widths grow to the longest row. Continuation bytes are
        // taken off each size, so a two-byte letter counts as one column.
        largeurs.resize(std::max(largeurs.size(), rangee.size()), 0);
        for (size_t c = 0; c < rangee.size(); ++c)
            largeurs[c] = std::max(largeurs[c], rangee[c].size() - nb_suites_utf8(rangee[c]));
    }
    for (const auto& rangee : rangees) {
        const size_t debut = tampon.taille;
        for (size_t c = 0; c < rangee.size(); ++c) {
            const size_t marge = largeurs[c] - (rangee[c].size() - nb_suites_utf8(rangee[c]));
            const bool droite = c < a_droite.size() && a_droite[c];
            if (c)
                ajoute_espaces(tampon, 2);
            if (droite)
                ajoute_espaces(tampon, marge);
            ajoute_texte(tampon, rangee[c]);
            if (!droite && c + 1 < rangee.size())
                ajoute_espaces(tampon, marge);
        }
        // Empty last cells leave their separators behind, and these go. The bound keeps the trim
        // inside this row; debut is an offset into the buffer, so vide_si_plein waits until the
        // row is done.
        while (tampon.taille > debut && tampon.zone[tampon.taille - 1] == ' ')
            --tampon.taille;
        ajoute_octet(tampon, '\n');
        vide_si_plein(tampon);
    }
}

std::string etiquettes_texte(const std::vector<S_ETIQUETTE>& etiquettes)
{
    S_TAMPON texte = tampon_en_memoire();
    for (const S_ETIQUETTE& etiquette : etiquettes) {
        if (texte.taille)
            ajoute_octet(texte, ' ');
        ajoute_echappe(texte, etiquette.nom);
        ajoute_octet(texte, '=');
        ajoute_echappe(texte, etiquette.valeur);
    }
    return std::string(contenu(texte));
}

void ajoute_pourcentage_en_mots(S_TAMPON& tampon, const S_RUPTURE& rupture)
{
    int64_t numerateur, denominateur;
    if (!fraction_pourcentage(rupture, &numerateur, &denominateur)) {
        ajoute_texte(tampon, "n/a");
        return;
    }
    ajoute_quotient(tampon, numerateur, denominateur, 1, true);
    ajoute_octet(tampon, '%');
}

void ajoute_pourcentage_nombre(S_TAMPON& tampon, const S_RUPTURE& rupture, const char* sans)
{
    int64_t numerateur, denominateur;
    if (fraction_pourcentage(rupture, &numerateur, &denominateur))
        ajoute_quotient(tampon, numerateur, denominateur, 2, false);
    else
        ajoute_texte(tampon, sans);
}

void ajoute_quart(S_TAMPON& tampon, int64_t quadruple)
{
    // Division truncates toward zero, so -3 / 4 gives 0 and loses the sign: it is written here,
    // for -0.75. At -7 the quotient -1 carries the sign itself, and 7 % 4 = 3 gives .75, for
    // -1.75.
    if (quadruple < 0 && quadruple > -4)
        ajoute_octet(tampon, '-');
    ajoute_entier(tampon, quadruple / 4);
    static const char* const FRACTIONS[] = {"", ".25", ".5", ".75"};
    ajoute_texte(tampon, FRACTIONS[(quadruple < 0 ? -quadruple : quadruple) % 4]);
}

void ajoute_campagne_json(S_TAMPON& tampon, const S_CAMPAGNE_HISTOIRE& campagne)
{
    ajoute_texte(tampon, "{\"name\":");
    ajoute_chaine_json(tampon, campagne.nom);
    ajoute_texte(tampon, ",\"time\":\"");
    ajoute_texte(tampon, ecrit_temps(campagne.temps_us));
    ajoute_texte(tampon, "\",\"runs\":");
    ajoute_entier(tampon, campagne.nb_runs);
    ajoute_texte(tampon, ",\"rows\":");
    ajoute_entier(tampon, campagne.nb_cles);
    // Either text also opens the tags object; of the two braces at the end, one closes it and the
    // other the campaign.
    ajoute_texte(tampon, campagne.incomplete ? ",\"incomplete\":true,\"tags\":{" : ",\"incomplete\":false,\"tags\":{");
    for (size_t t = 0; t < campagne.etiquettes.size(); ++t) {
        if (t)
            ajoute_octet(tampon, ',');
        ajoute_chaine_json(tampon, campagne.etiquettes[t].nom);
        ajoute_octet(tampon, ':');
        ajoute_chaine_json(tampon, campagne.etiquettes[t].valeur);
    }
    ajoute_texte(tampon, "}}");
}

void ajoute_rupture_texte(S_TAMPON& tampon, const S_SERIES& series, const S_SERIE& serie, const S_RUPTURE& rupture,
                          void (*ajoute_nom)(S_TAMPON& tampon, std::string_view nom))
{
    // rupture.point indexes the row's points, not the campaigns; the point then gives its
    // campaign. With avant4 at 10 and apres4 at 13 the text goes on with 2.5 -> 3.25.
    ajoute_nom(tampon, series.campagnes[serie.points[rupture.point].campagne].nom);
    ajoute_texte(tampon, ": ");
    ajoute_quart(tampon, rupture.avant4);
    ajoute_texte(tampon, " -> ");
    ajoute_quart(tampon, rupture.apres4);
    ajoute_texte(tampon, " (");
    ajoute_pourcentage_en_mots(tampon, rupture);
    ajoute_texte(tampon, rupture.p < 0.00005 ? ", p" : ", p=");
    ajoute_p(tampon, rupture.p);
    ajoute_octet(tampon, ')');
}
