// The text format: the runs, an aligned table of the compared numbers with
// one change column per run but the baseline, and a summary line.
#include "compare_writers.h"

#include <algorithm>

namespace {

// Keys longer than this push their own row out of line rather than widen
// every row.
constexpr size_t LARGEUR_CLE_MAXIMUM = 60;
constexpr size_t LARGEUR_TYPE = 8;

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

const char FIN_COULEUR[] = "\033[0m";

// Characters on a terminal: the bytes that do not continue a UTF-8 sequence.
size_t largeur(std::string_view texte)
{
    return size_t(std::count_if(texte.begin(), texte.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void ajoute_espaces(S_TAMPON& tampon, size_t nombre)
{
    tampon.octets.append(nombre, ' ');
}

// Ends a line of the table without the blanks that padded its last cells.
void termine_ligne(S_TAMPON& tampon)
{
    while (!tampon.octets.empty() && tampon.octets.back() == ' ')
        tampon.octets.pop_back();
    ajoute_octet(tampon, '\n');
    vide_si_plein(tampon);
}

// A cell padded to width, on the left (numbers) or on the right (texts).
void ajoute_cellule(S_TAMPON& tampon, std::string_view texte, size_t largeur_colonne, bool a_droite,
                    const char* couleur = "")
{
    const size_t marge = largeur_colonne > largeur(texte) ? largeur_colonne - largeur(texte) : 0;
    if (a_droite)
        ajoute_espaces(tampon, marge);
    if (*couleur)
        ajoute_texte(tampon, couleur);
    ajoute_texte(tampon, texte);
    if (*couleur)
        ajoute_texte(tampon, FIN_COULEUR);
    if (!a_droite)
        ajoute_espaces(tampon, marge);
}

struct S_LARGEURS {
    size_t cle = 3;
    std::vector<size_t> runs;  // values, then changes
};

// The texts of one row's cells, made once for measuring and once for writing.
struct S_CELLULES_LIGNE {
    S_TAMPON cle{std::string(), false};
    std::vector<S_TAMPON> valeurs, changements;
    std::vector<T_DRAPEAU> drapeaux;
};

void prepare_cellules(const S_TABLE& table, uint32_t ligne, S_CELLULES_LIGNE& cellules)
{
    cellules.cle.octets.clear();
    ajoute_cle(cellules.cle, table, ligne);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        S_TAMPON& valeur = cellules.valeurs[run];
        valeur.octets.clear();
        int64_t nombre;
        if (mesure(table, ligne, run, &nombre))
            ajoute_entier(valeur, nombre);
        S_TAMPON& change = cellules.changements[run];
        change.octets.clear();
        cellules.drapeaux[run] = T_DRAPEAU::aucun;
        if (run == table.reference)
            continue;
        const S_CHANGEMENT c = changement(table, ligne, run);
        ajoute_changement(change, c);
        cellules.drapeaux[run] = c.drapeau;
        if (c.comparable && c.drapeau != T_DRAPEAU::aucun) {
            ajoute_octet(change, ' ');
            ajoute_texte(change, nom_drapeau(c.drapeau));
        }
    }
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
        ajoute_pourcentage(tampon, changement.pourcentage, 1, true);
        ajoute_octet(tampon, '%');
    } else {
        ajoute_texte(tampon, "n/a");
    }
    ajoute_octet(tampon, ')');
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

    S_CELLULES_LIGNE cellules;
    cellules.valeurs.assign(table.nb_runs, S_TAMPON{std::string(), false});
    cellules.changements.assign(table.nb_runs, S_TAMPON{std::string(), false});
    cellules.drapeaux.assign(table.nb_runs, T_DRAPEAU::aucun);

    // Column widths: the headings, then every row.
    S_LARGEURS largeurs;
    largeurs.runs.assign(2 * size_t(table.nb_runs), 0);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        largeurs.runs[run] = std::to_string(run + 1).size();
        largeurs.runs[table.nb_runs + run] = run == table.reference ? 0 : 7 + std::to_string(run + 1).size();
    }
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        prepare_cellules(table, ligne, cellules);
        largeurs.cle = std::max(largeurs.cle, std::min(LARGEUR_CLE_MAXIMUM, largeur(cellules.cle.octets)));
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            size_t& valeur = largeurs.runs[run];
            valeur = std::max(valeur, cellules.valeurs[run].octets.size());
            size_t& change = largeurs.runs[table.nb_runs + run];
            change = std::max(change, cellules.changements[run].octets.size());
        }
    }

    // Headings: the runs by number.
    ajoute_texte(tampon, "  ");
    ajoute_cellule(tampon, "TYPE", LARGEUR_TYPE, false);
    ajoute_espaces(tampon, 2);
    ajoute_cellule(tampon, "KEY", largeurs.cle, false);
    S_TAMPON titre{std::string(), false};
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        titre.octets.clear();
        ajoute_entier(titre, run + 1);
        ajoute_espaces(tampon, 2);
        ajoute_cellule(tampon, titre.octets, largeurs.runs[run], true);
    }
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        if (run == table.reference)
            continue;
        titre.octets = "change ";
        ajoute_entier(titre, run + 1);
        ajoute_espaces(tampon, 2);
        ajoute_cellule(tampon, titre.octets, largeurs.runs[table.nb_runs + run], false);
    }
    termine_ligne(tampon);

    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        prepare_cellules(table, ligne, cellules);
        T_DRAPEAU pire = T_DRAPEAU::aucun;
        for (const T_DRAPEAU drapeau : cellules.drapeaux)
            if (drapeau != T_DRAPEAU::aucun && pire != T_DRAPEAU::regression)
                pire = drapeau;
        const char* couleur_marque = couleur ? couleur_drapeau(pire) : "";
        ajoute_cellule(tampon, pire == T_DRAPEAU::regression ? "!" : pire == T_DRAPEAU::aucun ? " " : "*", 1,
                       false, couleur_marque);
        ajoute_octet(tampon, ' ');
        ajoute_cellule(tampon, nom_type(table.lignes[ligne].type), LARGEUR_TYPE, false);
        ajoute_espaces(tampon, 2);
        ajoute_cellule(tampon, cellules.cle.octets, largeurs.cle, false);
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            ajoute_espaces(tampon, 2);
            ajoute_cellule(tampon, cellules.valeurs[run].octets, largeurs.runs[run], true);
        }
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            ajoute_espaces(tampon, 2);
            ajoute_cellule(tampon, cellules.changements[run].octets, largeurs.runs[table.nb_runs + run], false,
                           couleur ? couleur_drapeau(cellules.drapeaux[run]) : "");
        }
        termine_ligne(tampon);
    }

    const S_RESUME total = resume(table);
    ajoute_texte(tampon, "\nrows: ");
    ajoute_entier(tampon, int64_t(total.lignes));
    ajoute_texte(tampon, ", regressions: ");
    ajoute_entier(tampon, int64_t(total.regressions));
    ajoute_texte(tampon, ", missing: ");
    ajoute_entier(tampon, int64_t(total.manquants));
    ajoute_texte(tampon, ", new: ");
    ajoute_entier(tampon, int64_t(total.nouveaux));
    ajoute_texte(tampon, "\n");
}
