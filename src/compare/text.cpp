// The text format: the runs, an aligned table of the compared numbers with
// one change column per run but the baseline, and a summary line.
#include "writers.h"

#include <algorithm>
#include <cstring>

namespace {

// Keys longer than this push their own row out of line rather than widen
// every row.
constexpr size_t LARGEUR_CLE_MAXIMUM = 60;
constexpr size_t LARGEUR_TYPE = 8;
const char FIN_COULEUR[] = "\033[0m";

const char* couleur_drapeau(T_DRAPEAU drapeau)
{
    switch (drapeau) {
    case T_DRAPEAU::regression: return "\033[1;31m";
    case T_DRAPEAU::amelioration: return "\033[32m";
    case T_DRAPEAU::change: return "\033[33m";
    case T_DRAPEAU::nouveau: return "\033[36m";
    case T_DRAPEAU::manquant: return "\033[35m";
    default: return "";
    }
}

// A change's percent as a fraction for ajoute_quotient: 100 times the
// difference over the baseline's size (over 1 from a baseline of 0).
int64_t numerateur_pourcentage(const S_CHANGEMENT& changement)
{
    return changement.difference * 100;
}

int64_t denominateur_pourcentage(const S_CHANGEMENT& changement)
{
    // 0 to 0 is the one change from 0 with a percent: 0.
    const int64_t taille_reference = changement.reference < 0 ? -changement.reference : changement.reference;
    return std::max<int64_t>(taille_reference, 1);
}

// Characters on a terminal: the bytes that do not continue a UTF-8 sequence.
size_t largeur(std::string_view texte)
{
    return texte.size() - nb_suites_utf8(texte);
}

// Pads what was written since debut to largeur_colonne characters, on the
// right of it (texts) or on its left (numbers).
void aligne(S_TAMPON& tampon, size_t debut, size_t largeur_colonne, bool a_droite)
{
    const size_t ecrite = largeur(contenu(tampon).substr(debut));
    if (ecrite >= largeur_colonne)
        return;
    const size_t marge = largeur_colonne - ecrite;
    ajoute_espaces(tampon, marge);
    if (a_droite) {
        char* cellule = tampon.zone.data() + debut;
        std::memmove(cellule + marge, cellule, tampon.taille - marge - debut);
        std::memset(cellule, ' ', marge);
    }
}

// Ends a line of the table without the blanks that padded its last cells:
// only blanks follow fin_contenu, and the blanks before it go too.
void termine_ligne(S_TAMPON& tampon, size_t fin_contenu)
{
    size_t fin = fin_contenu;
    while (fin && tampon.zone[fin - 1] == ' ')
        --fin;
    tampon.taille = fin;
    ajoute_octet(tampon, '\n');
    vide_si_plein(tampon);
}

// A change beyond the threshold shows its flag's name after its numbers.
bool a_nom_de_drapeau(const S_CHANGEMENT& c)
{
    return c.comparable && c.drapeau != T_DRAPEAU::aucun;
}

// The change cell of a run with its flag's name when it is beyond the
// threshold: "+14 (+11.0%) regression".
void ajoute_cellule_changement(S_TAMPON& tampon, const S_CHANGEMENT& c)
{
    ajoute_changement(tampon, c);
    if (a_nom_de_drapeau(c)) {
        ajoute_octet(tampon, ' ');
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
    }
}

// The characters of that cell, worked out without writing it.
size_t longueur_cellule_changement(const S_CHANGEMENT& c)
{
    return longueur_changement(c) + (a_nom_de_drapeau(c) ? 1 + std::strlen(nom_drapeau(c.drapeau)) : 0);
}

// The widths of the columns, and the summary counted on the same pass.
struct S_LARGEURS {
    size_t cle = 3;
    std::vector<size_t> valeurs, changements;
    S_RESUME total;
};

S_LARGEURS mesure_colonnes(const S_TABLE& table)
{
    S_LARGEURS largeurs;
    largeurs.total.lignes = table.lignes.size();
    largeurs.cle = std::max(largeurs.cle, std::min(LARGEUR_CLE_MAXIMUM, table.largeur_cle_maximale));
    largeurs.valeurs.resize(table.nb_runs);
    largeurs.changements.resize(table.nb_runs);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        largeurs.valeurs[run] = nb_caracteres(run + 1);
        largeurs.changements[run] = run == table.reference ? 0 : 7 + nb_caracteres(run + 1);
    }
    // Each part of the rows widens a copy of the titles' widths.
    std::vector<S_LARGEURS> parties(nb_parts(table), largeurs);
    mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        S_LARGEURS partie = parties[part];
        S_MESURES mesures;
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_ligne(table, ligne, mesures);
            for (uint32_t run = 0; run < table.nb_runs; ++run) {
                if (mesures.presents[run])
                    partie.valeurs[run] = std::max(partie.valeurs[run], nb_caracteres(mesures.nombres[run]));
                if (run == table.reference)
                    continue;
                const S_CHANGEMENT c = changement(table, mesures, run);
                compte_drapeau(partie.total, c.drapeau);
                partie.changements[run] = std::max(partie.changements[run], longueur_cellule_changement(c));
            }
        }
        parties[part] = std::move(partie);
    });
    for (const S_LARGEURS& partie : parties) {
        ajoute_resume(largeurs.total, partie.total);
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            largeurs.valeurs[run] = std::max(largeurs.valeurs[run], partie.valeurs[run]);
            largeurs.changements[run] = std::max(largeurs.changements[run], partie.changements[run]);
        }
    }
    return largeurs;
}

void ecrit_titres(S_TAMPON& tampon, const S_TABLE& table, const S_LARGEURS& largeurs)
{
    ajoute_texte(tampon, "  TYPE");
    ajoute_espaces(tampon, LARGEUR_TYPE - 4 + 2);
    size_t debut = tampon.taille;
    ajoute_texte(tampon, "KEY");
    aligne(tampon, debut, largeurs.cle, false);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        ajoute_entier(tampon, run + 1);
        aligne(tampon, debut, largeurs.valeurs[run], true);
    }
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run == table.reference)
            continue;
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        ajoute_texte(tampon, "change ");
        ajoute_entier(tampon, run + 1);
        aligne(tampon, debut, largeurs.changements[run], false);
    }
    termine_ligne(tampon, tampon.taille);
}

void ecrit_ligne(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne, const S_LARGEURS& largeurs,
                 bool couleur, S_SUIVI_LIGNES& suivi)
{
    S_MESURES& mesures = suivi.mesures;
    std::vector<S_CHANGEMENT>& changements = suivi.changements;
    mesure_ligne(table, ligne, mesures);
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        if (run != table.reference) {
            changements[run] = changement(table, mesures, run);
            drapeau = pire_drapeau(drapeau, changements[run].drapeau);
        }
    const char* marque = drapeau == T_DRAPEAU::regression ? "!" : drapeau == T_DRAPEAU::aucun ? " " : "*";
    if (couleur && drapeau != T_DRAPEAU::aucun) {
        ajoute_texte(tampon, couleur_drapeau(drapeau));
        ajoute_texte(tampon, marque);
        ajoute_texte(tampon, FIN_COULEUR);
    } else {
        ajoute_texte(tampon, marque);
    }
    ajoute_octet(tampon, ' ');
    // The kinds' names are ASCII and at most LARGEUR_TYPE long.
    const std::string_view type = mot_cle_type(mesures.type);
    ajoute_texte(tampon, type);
    ajoute_espaces(tampon, LARGEUR_TYPE + 2 - type.size());
    ajoute_texte(tampon, cle_suivie(suivi.cles, table, ligne));
    size_t fin_contenu = tampon.taille;
    ajoute_espaces(tampon, largeurs.cle - std::min(largeurs.cle, largeur_cle_suivie(suivi.cles)));
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_espaces(tampon, 2);
        if (mesures.presents[run]) {
            ajoute_espaces(tampon, largeurs.valeurs[run] - nb_caracteres(mesures.nombres[run]));
            ajoute_entier(tampon, mesures.nombres[run]);
            fin_contenu = tampon.taille;
        } else {
            ajoute_espaces(tampon, largeurs.valeurs[run]);
        }
    }
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run == table.reference)
            continue;
        ajoute_espaces(tampon, 2);
        const char* couleur_cellule = couleur ? couleur_drapeau(changements[run].drapeau) : "";
        ajoute_texte(tampon, couleur_cellule);
        const size_t debut = tampon.taille;
        ajoute_cellule_changement(tampon, changements[run]);
        const size_t longueur = tampon.taille - debut;
        if (*couleur_cellule)
            ajoute_texte(tampon, FIN_COULEUR);
        if (longueur)
            fin_contenu = tampon.taille;
        ajoute_espaces(tampon, largeurs.changements[run] - longueur);
    }
    termine_ligne(tampon, fin_contenu);
}

}  // namespace

void ajoute_changement(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    if (!changement.comparable) {
        ajoute_texte(tampon, nom_drapeau(changement.drapeau));
        return;
    }
    if (changement.difference > 0)
        ajoute_octet(tampon, '+');
    ajoute_entier(tampon, changement.difference);
    ajoute_texte(tampon, " (");
    if (changement.pourcentage_defini) {
        ajoute_pourcentage(tampon, changement, 1, true);
        ajoute_octet(tampon, '%');
    } else {
        ajoute_texte(tampon, "n/a");
    }
    ajoute_octet(tampon, ')');
}

size_t longueur_changement(const S_CHANGEMENT& changement)
{
    if (!changement.comparable)
        return std::strlen(nom_drapeau(changement.drapeau));
    const size_t pourcentage =
        changement.pourcentage_defini
            ? longueur_quotient(numerateur_pourcentage(changement), denominateur_pourcentage(changement), 1, true) + 1
            : 3;
    return (changement.difference > 0) + nb_caracteres(changement.difference) + 2 + pourcentage + 1;
}

void ajoute_pourcentage(S_TAMPON& tampon, const S_CHANGEMENT& changement, int decimales, bool signe)
{
    ajoute_quotient(tampon, numerateur_pourcentage(changement), denominateur_pourcentage(changement), decimales,
                    signe);
}

void ecrit_texte(S_TAMPON& tampon, const S_TABLE& table, char* const* runs, bool couleur)
{
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_texte(tampon, "run ");
        ajoute_entier(tampon, run + 1);
        ajoute_texte(tampon, ": ");
        ajoute_echappe(tampon, runs[run]);
        ajoute_texte(tampon, run == table.reference ? " (baseline)\n" : "\n");
    }
    ajoute_texte(tampon, "threshold: ");
    ajoute_nombre(tampon, table.seuil);
    ajoute_texte(tampon, "%; SEND and MESSAGE show times within their scenario\n\n");

    const S_LARGEURS largeurs = mesure_colonnes(table);
    ecrit_titres(tampon, table, largeurs);
    ecrit_en_parallele(tampon, table, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        ecrit_ligne(sortie, table, ligne, largeurs, couleur, suivi);
    });

    ecrit_resume(tampon, largeurs.total, {"\nrows: ", ", regressions: ", ", missing: ", ", new: ", "\n"});
}
