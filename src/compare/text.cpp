// The text format: the runs, an aligned table of each row's summary (see
// S_SYNTHESE) followed, with --per-run or one candidate run, by each run's
// compared number and each candidate run's change, and a summary line.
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

// The summary's cells, the sides' change with its flag's name.
void ajoute_cellule_resumee(S_TAMPON& tampon, const S_SYNTHESE& synthese, T_COLONNE colonne)
{
    if (colonne == T_COLONNE::changement)
        ajoute_cellule_changement(tampon, synthese.changement);
    else
        ajoute_cellule_synthese(tampon, synthese, colonne);
}

// The columns: the summary's, then (--per-run, or with one candidate run)
// each run's number and, against one baseline run, each candidate run's
// change.
struct S_COLONNES_TEXTE {
    std::vector<T_COLONNE> synthese;
    bool par_run = false;
};

S_COLONNES_TEXTE colonnes_texte(const S_TABLE& table, const S_PRESENTATION& presentation)
{
    S_COLONNES_TEXTE colonnes;
    colonnes.synthese = colonnes_synthese_terminal(table);
    colonnes.par_run = presentation.par_run || colonnes.synthese.empty();
    return colonnes;
}

uint32_t nb_changements_par_run(const S_TABLE& table, const S_COLONNES_TEXTE& colonnes)
{
    return colonnes.par_run && !table.par_cotes ? nb_comparaisons(table) : 0;
}

// The widths of the columns, and the summary counted on the same pass.
struct S_LARGEURS {
    size_t cle = 3;
    std::vector<size_t> synthese, valeurs, changements;
    S_RESUME total;
};

S_LARGEURS mesure_colonnes(const S_TABLE& table, const S_PRESENTATION& presentation, const S_COLONNES_TEXTE& colonnes)
{
    S_LARGEURS largeurs;
    largeurs.cle = std::max(largeurs.cle, std::min(LARGEUR_CLE_MAXIMUM, table.largeur_cle_maximale));
    for (const T_COLONNE colonne : colonnes.synthese)
        largeurs.synthese.push_back(std::strlen(titre_colonne(colonne)));
    if (colonnes.par_run)
        for (uint32_t run = 0; run < table.nb_runs; ++run)
            largeurs.valeurs.push_back(nb_caracteres(run + 1));
    for (uint32_t c = 0; c < nb_changements_par_run(table, colonnes); ++c)
        largeurs.changements.push_back(7 + nb_caracteres(table.comparaison.candidats[c] + 1));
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
        S_SYNTHESE synthese;
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_changements(suivi, table, ligne);
            for (const S_CHANGEMENT& c : suivi.changements)
                compte_changement(partie.total, c);
            if (!ecrites.empty() && !ecrites[ligne])
                continue;
            synthetise(synthese, table, suivi);
            for (size_t k = 0; k < colonnes.synthese.size(); ++k) {
                efface(suivi.mesures_texte);
                ajoute_cellule_resumee(suivi.mesures_texte, synthese, colonnes.synthese[k]);
                partie.synthese[k] = std::max(partie.synthese[k], largeur(contenu(suivi.mesures_texte)));
            }
            const S_MESURES& mesures = suivi.mesures;
            for (uint32_t run = 0; run < partie.valeurs.size(); ++run)
                if (mesures.presents[run])
                    partie.valeurs[run] = std::max(partie.valeurs[run], nb_caracteres(mesures.nombres[run]));
            for (uint32_t c = 0; c < partie.changements.size(); ++c)
                partie.changements[c] =
                    std::max(partie.changements[c], longueur_cellule_changement(suivi.changements[c]));
        }
        parties[part] = std::move(partie);
    });
    const auto elargit = [](std::vector<size_t>& largeurs_colonnes, const std::vector<size_t>& partie) {
        for (size_t k = 0; k < largeurs_colonnes.size(); ++k)
            largeurs_colonnes[k] = std::max(largeurs_colonnes[k], partie[k]);
    };
    for (const S_LARGEURS& partie : parties) {
        ajoute_resume(largeurs.total, partie.total);
        elargit(largeurs.synthese, partie.synthese);
        elargit(largeurs.valeurs, partie.valeurs);
        elargit(largeurs.changements, partie.changements);
    }
    largeurs.total.lignes = nb_lignes;
    return largeurs;
}

void ecrit_titres(S_TAMPON& tampon, const S_TABLE& table, const S_COLONNES_TEXTE& colonnes, const S_LARGEURS& largeurs)
{
    ajoute_texte(tampon, "  TYPE");
    ajoute_espaces(tampon, LARGEUR_TYPE - 4 + 2);
    size_t debut = tampon.taille;
    ajoute_texte(tampon, "KEY");
    aligne(tampon, debut, largeurs.cle, false);
    for (size_t k = 0; k < colonnes.synthese.size(); ++k) {
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        ajoute_texte(tampon, titre_colonne(colonnes.synthese[k]));
        aligne(tampon, debut, largeurs.synthese[k], colonne_de_nombres(colonnes.synthese[k]));
    }
    for (uint32_t run = 0; run < largeurs.valeurs.size(); ++run) {
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        ajoute_entier(tampon, run + 1);
        aligne(tampon, debut, largeurs.valeurs[run], true);
    }
    for (uint32_t c = 0; c < largeurs.changements.size(); ++c) {
        ajoute_espaces(tampon, 2);
        debut = tampon.taille;
        ajoute_texte(tampon, "change ");
        ajoute_entier(tampon, table.comparaison.candidats[c] + 1);
        aligne(tampon, debut, largeurs.changements[c], false);
    }
    termine_ligne(tampon, tampon.taille);
}

// A cell that ecrit(tampon) writes, in its colour on a terminal, padded to
// its column; answers whether it wrote anything.
template <typename T_ECRIT>
bool ajoute_cellule_alignee(S_TAMPON& tampon, size_t largeur_colonne, bool droite, const char* couleur,
                            T_ECRIT ecrit)
{
    ajoute_espaces(tampon, 2);
    ajoute_texte(tampon, couleur);
    const size_t debut = tampon.taille;
    ecrit(tampon);
    const size_t longueur = largeur(contenu(tampon).substr(debut));
    if (droite)
        aligne(tampon, debut, largeur_colonne, true);
    if (*couleur)
        ajoute_texte(tampon, FIN_COULEUR);
    if (!droite)
        ajoute_espaces(tampon, largeur_colonne - std::min(largeur_colonne, longueur));
    return longueur != 0;
}

void ecrit_ligne(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne, const S_COLONNES_TEXTE& colonnes,
                 const S_LARGEURS& largeurs, bool couleur, S_SUIVI_LIGNES& suivi)
{
    mesure_changements(suivi, table, ligne);
    S_SYNTHESE synthese;
    synthetise(synthese, table, suivi);
    const S_MESURES& mesures = suivi.mesures;
    const T_DRAPEAU drapeau = synthese.drapeau;
    const char* marque = drapeau == T_DRAPEAU::regression ? "!"
                         : synthese.ambigue               ? "?"
                         : drapeau == T_DRAPEAU::aucun    ? " "
                                                          : "*";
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
    const auto cellule = [&](size_t largeur_colonne, bool droite, T_DRAPEAU d, auto ecrit) {
        if (ajoute_cellule_alignee(tampon, largeur_colonne, droite, couleur ? couleur_drapeau(d) : "", ecrit))
            fin_contenu = tampon.taille;
    };
    for (size_t k = 0; k < colonnes.synthese.size(); ++k) {
        const T_COLONNE colonne = colonnes.synthese[k];
        cellule(largeurs.synthese[k], colonne_de_nombres(colonne), drapeau_cellule(synthese, colonne),
                [&](S_TAMPON& t) { ajoute_cellule_resumee(t, synthese, colonne); });
    }
    for (uint32_t run = 0; run < largeurs.valeurs.size(); ++run)
        cellule(largeurs.valeurs[run], true, T_DRAPEAU::aucun, [&](S_TAMPON& t) {
            if (mesures.presents[run])
                ajoute_entier(t, mesures.nombres[run]);
        });
    for (uint32_t c = 0; c < largeurs.changements.size(); ++c)
        cellule(largeurs.changements[c], false, suivi.changements[c].drapeau,
                [&](S_TAMPON& t) { ajoute_cellule_changement(t, suivi.changements[c]); });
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
        ajoute_texte(tampon, "; medians per side");
    ajoute_texte(tampon, "; SEND and MESSAGE show their own times\n");
    ajoute_methode(tampon, table);
    ajoute_octet(tampon, '\n');
    if (verdict_impossible(table)) {
        ajoute_note_indecision(tampon, table);
        ajoute_octet(tampon, '\n');
    }
    ajoute_octet(tampon, '\n');

    const S_COLONNES_TEXTE colonnes = colonnes_texte(table, presentation);
    const S_LARGEURS largeurs = mesure_colonnes(table, presentation, colonnes);
    ecrit_titres(tampon, table, colonnes, largeurs);
    ecrit_en_parallele(tampon, table, presentation.lignes, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        ecrit_ligne(sortie, table, ligne, colonnes, largeurs, presentation.couleur, suivi);
    });

    ecrit_resume(tampon, largeurs.total, {"\nrows: ", ", regressions: ", ", missing: ", ", new: ", "\n"});
    ajoute_resume_ambigu(tampon, largeurs.total, "", "\n");
}
