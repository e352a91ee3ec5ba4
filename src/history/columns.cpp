// Aligned columns of text for the terminal.
#include "history/writers.h"

#include "compare/keys.h"

#include <algorithm>

// Turns rows of cells into lines padded for the terminal, and a list of tags into one string of
// name=value pairs. ecrit_colonnes needs all its rows at once, since a first pass finds the column
// widths that the second one pads to.
void ecrit_colonnes(S_TAMPON& tampon, const std::vector<std::vector<std::string>>& rangees,
                    const std::vector<uint8_t>& a_droite)
{
    std::vector<size_t> largeurs;
    for (const auto& rangee : rangees) {
        largeurs.resize(std::max(largeurs.size(), rangee.size()), 0);
        for (size_t c = 0; c < rangee.size(); ++c)
            largeurs[c] = std::max(largeurs[c], rangee[c].size() - nb_suites_utf8(rangee[c]));
    }
    for (const auto& rangee : rangees) {
        const size_t debut = tampon.taille;
        for (size_t c = 0; c < rangee.size(); ++c) {
            const size_t marge = largeurs[c] - (rangee[c].size() - nb_suites_utf8(rangee[c]));
            // A column past the end of a_droite is aligned left, so the flags may stop early or be
            // empty.
            const bool droite = c < a_droite.size() && a_droite[c];
            if (c)
                ajoute_espaces(tampon, 2);
            if (droite)
                ajoute_espaces(tampon, marge);
            ajoute_texte(tampon, rangee[c]);
            if (!droite && c + 1 < rangee.size())
                ajoute_espaces(tampon, marge);
        }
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
        // The size tells whether a pair has been written, so no space comes before the first.
        if (texte.taille)
            ajoute_octet(texte, ' ');
        ajoute_echappe(texte, etiquette.nom);
        ajoute_octet(texte, '=');
        ajoute_echappe(texte, etiquette.valeur);
    }
    // Copied into a string, as the buffer is local to this call.
    return std::string(contenu(texte));
}
