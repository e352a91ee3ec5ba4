// The text format: the runs, an aligned table of the compared numbers with
// one change column per run but the baseline, and a summary line.
#include "compare/writers.h"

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

const char* const TITRES_COTES[] = {"baseline", "spread", "candidates", "spread", "change", "p", "adjusted", "ratio"};

// The change columns: one per candidate run, or for the sides the baseline
// median and spread, the candidates' median and spread, the change, p, the
// adjusted p and the ratio.
uint32_t nb_colonnes_changement(const S_TABLE& table)
{
    return table.par_cotes ? uint32_t(std::size(TITRES_COTES)) : nb_comparaisons(table);
}

void ajoute_cellule(S_TAMPON& tampon, const S_TABLE& table, const std::vector<S_CHANGEMENT>& changements, uint32_t k)
{
    if (!table.par_cotes)
        return ajoute_cellule_changement(tampon, changements[k]);
    const S_CHANGEMENT& c = changements[0];
    switch (k) {
    case 0: if (c.nb_reference) ajoute_demi(tampon, c.reference2, false); break;
    case 1: if (c.nb_reference) ajoute_entier(tampon, c.etendue_reference); break;
    case 2: if (c.nb_valeurs) ajoute_demi(tampon, c.valeur2, false); break;
    case 3: if (c.nb_valeurs) ajoute_entier(tampon, c.etendue_valeurs); break;
    case 4: ajoute_cellule_changement(tampon, c); break;
    case 5: if (c.comparable) ajoute_p(tampon, c.p); break;
    case 6: if (c.comparable) ajoute_p(tampon, c.p_ajuste); break;
    default: ajoute_cellule_rapport(tampon, c); break;
    }
}

// The characters of cell k, the cells of the sides written in brouillon, a
// draft that keeps its memory from one cell to the next.
size_t longueur_cellule(const S_TABLE& table, const std::vector<S_CHANGEMENT>& changements, uint32_t k,
                        S_TAMPON& brouillon)
{
    if (!table.par_cotes || k == 4)
        return longueur_cellule_changement(changements[table.par_cotes ? 0 : k]);
    efface(brouillon);
    ajoute_cellule(brouillon, table, changements, k);
    return largeur(contenu(brouillon));
}

// The widths of the columns, and the summary counted on the same pass.
struct S_LARGEURS {
    size_t cle = 3;
    std::vector<size_t> valeurs, changements;
    S_RESUME total;
};

S_LARGEURS mesure_colonnes(const S_TABLE& table, const S_PRESENTATION& presentation)
{
    S_LARGEURS largeurs;
    largeurs.cle = std::max(largeurs.cle, std::min(LARGEUR_CLE_MAXIMUM, table.largeur_cle_maximale));
    largeurs.valeurs.resize(table.nb_runs);
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        largeurs.valeurs[run] = nb_caracteres(run + 1);
    const uint32_t colonnes = nb_colonnes_changement(table);
    largeurs.changements.resize(colonnes);
    for (uint32_t k = 0; k < colonnes; ++k)
        largeurs.changements[k] =
            table.par_cotes ? std::strlen(TITRES_COTES[k]) : 7 + nb_caracteres(table.comparaison.candidats[k] + 1);
    // Each part of the rows widens a copy of the titles' widths; the summary
    // counts every row, the widths only the rows written.
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    std::vector<uint8_t> ecrites;
    if (presentation.lignes) {
        ecrites.assign(nb_lignes, 0);
        for (const uint32_t ligne : *presentation.lignes)
            ecrites[ligne] = 1;
    }
    std::vector<S_LARGEURS> parties(nb_parts(table), largeurs);
    mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        S_LARGEURS partie = parties[part];
        S_SUIVI_LIGNES suivi;
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_changements(suivi, table, ligne);
            for (const S_CHANGEMENT& c : suivi.changements)
                compte_changement(partie.total, c);
            if (!ecrites.empty() && !ecrites[ligne])
                continue;
            const S_MESURES& mesures = suivi.mesures;
            for (uint32_t run = 0; run < table.nb_runs; ++run)
                if (mesures.presents[run])
                    partie.valeurs[run] = std::max(partie.valeurs[run], nb_caracteres(mesures.nombres[run]));
            for (uint32_t k = 0; k < colonnes; ++k)
                partie.changements[k] = std::max(partie.changements[k],
                                                 longueur_cellule(table, suivi.changements, k, suivi.mesures_texte));
        }
        parties[part] = std::move(partie);
    });
    for (const S_LARGEURS& partie : parties) {
        ajoute_resume(largeurs.total, partie.total);
        for (uint32_t run = 0; run < table.nb_runs; ++run)
            largeurs.valeurs[run] = std::max(largeurs.valeurs[run], partie.valeurs[run]);
        for (uint32_t k = 0; k < colonnes; ++k)
            largeurs.changements[k] = std::max(largeurs.changements[k], partie.changements[k]);
    }
    largeurs.total.lignes = nb_lignes;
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
    for (uint32_t k = 0; k < largeurs.changements.size(); ++k) {
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        if (table.par_cotes) {
            ajoute_texte(tampon, TITRES_COTES[k]);
        } else {
            ajoute_texte(tampon, "change ");
            ajoute_entier(tampon, table.comparaison.candidats[k] + 1);
        }
        aligne(tampon, debut, largeurs.changements[k], false);
    }
    termine_ligne(tampon, tampon.taille);
}

void ecrit_ligne(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne, const S_LARGEURS& largeurs,
                 bool couleur, S_SUIVI_LIGNES& suivi)
{
    mesure_changements(suivi, table, ligne);
    const S_MESURES& mesures = suivi.mesures;
    bool ambigue;
    const T_DRAPEAU drapeau = drapeau_montre(suivi.changements, &ambigue);
    const char* marque = drapeau == T_DRAPEAU::regression ? "!" : ambigue ? "?" : drapeau == T_DRAPEAU::aucun ? " " : "*";
    if (couleur && *marque != ' ') {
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
    ajoute_texte(tampon, cle_suivie(suivi, table, ligne));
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
    for (uint32_t k = 0; k < largeurs.changements.size(); ++k) {
        ajoute_espaces(tampon, 2);
        const T_DRAPEAU d = suivi.changements[table.par_cotes ? 0 : k].drapeau;
        const char* couleur_cellule = couleur && (!table.par_cotes || k == 4) ? couleur_drapeau(d) : "";
        ajoute_texte(tampon, couleur_cellule);
        const size_t debut = tampon.taille;
        ajoute_cellule(tampon, table, suivi.changements, k);
        const size_t longueur = largeur(contenu(tampon).substr(debut));
        if (*couleur_cellule)
            ajoute_texte(tampon, FIN_COULEUR);
        if (longueur)
            fin_contenu = tampon.taille;
        ajoute_espaces(tampon, largeurs.changements[k] - std::min(largeurs.changements[k], longueur));
    }
    // After the columns, so that a long note widens none of them: "run 2
    // ambiguous: 5 to 900".
    for (uint32_t c = 0; c < suivi.changements.size(); ++c) {
        if (!suivi.changements[c].ambigu)
            continue;
        ajoute_espaces(tampon, 2);
        if (!table.par_cotes) {
            ajoute_texte(tampon, "run ");
            ajoute_entier(tampon, table.comparaison.candidats[c] + 1);
            ajoute_octet(tampon, ' ');
        }
        ajoute_ambiguite(tampon, suivi.changements[c]);
        fin_contenu = tampon.taille;
    }
    termine_ligne(tampon, fin_contenu);
}

}  // namespace

void ecrit_texte(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_texte(tampon, "run ");
        ajoute_entier(tampon, run + 1);
        ajoute_texte(tampon, ": ");
        ajoute_echappe(tampon, presentation.runs[run]);
        if (table.est_reference[run])
            ajoute_texte(tampon, " (baseline)");
        ajoute_si_incomplet(tampon, presentation, run, ajoute_texte);
        ajoute_octet(tampon, '\n');
    }
    ajoute_seuils(tampon, table, "threshold: ", ": ");
    if (table.par_cotes)
        ajoute_texte(tampon, "; medians and spreads (largest minus smallest) per side");
    ajoute_texte(tampon, "; SEND and MESSAGE show their own times\n");
    ajoute_methode(tampon, table);
    ajoute_octet(tampon, '\n');
    if (verdict_impossible(table)) {
        ajoute_note_indecision(tampon, table);
        ajoute_octet(tampon, '\n');
    }
    ajoute_octet(tampon, '\n');

    const S_LARGEURS largeurs = mesure_colonnes(table, presentation);
    ecrit_titres(tampon, table, largeurs);
    ecrit_en_parallele(tampon, table, presentation.lignes, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        ecrit_ligne(sortie, table, ligne, largeurs, presentation.couleur, suivi);
    });

    ecrit_resume(tampon, largeurs.total, {"\nrows: ", ", regressions: ", ", missing: ", ", new: ", "\n"});
    ajoute_resume_ambigu(tampon, largeurs.total, "", "\n");
}
