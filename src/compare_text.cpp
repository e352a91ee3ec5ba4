// The text format: the runs, an aligned table of the compared numbers with
// one change column per run but the baseline, and a summary line.
#include "compare_writers.h"

#include <algorithm>
#include <cstring>

namespace {

// Keys longer than this push their own row out of line rather than widen
// every row.
constexpr size_t LARGEUR_CLE_MAXIMUM = 60;
// Width of the TYPE column without its gap: the title and the rows both add 2 blanks to it, so KEY
// and the keys start in the same column.
constexpr size_t LARGEUR_TYPE = 8;
const char FIN_COULEUR[] = "\033[0m";

// The empty text for a row or cell without a flag also tells ecrit_ligne that there is no colour
// to end.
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
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them alone:
    // "é", bytes C3 A9, counts as 1.
    return size_t(std::count_if(texte.begin(), texte.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pads what was written since debut to largeur_colonne characters, on the
// right of it (texts) or on its left (numbers).
void aligne(S_TAMPON& tampon, size_t debut, size_t largeur_colonne, bool a_droite)
{
    // debut is an offset into the buffer, so nothing before it may be removed between taking it
    // and this call. A text already as wide as the column is left whole, neither cut nor padded.
    const size_t ecrite = largeur(contenu(tampon).substr(debut));
    if (ecrite >= largeur_colonne)
        return;
    const size_t marge = largeur_colonne - ecrite;
    ajoute_espaces(tampon, marge);
    if (a_droite) {
        // The address is taken after the blanks are appended, because appending may move the
        // buffer. taille now includes marge, hence the subtraction: "42" in a column of 5 gets 3
        // blanks, its 2 bytes move 3 places right and the 3 bytes in front become blanks. The two
        // ranges can overlap, which memmove allows.
        char* cellule = tampon.zone.data() + debut;
        std::memmove(cellule + marge, cellule, tampon.taille - marge - debut);
        std::memset(cellule, ' ', marge);
    }
}

// Ends a line of the table without the blanks that padded its last cells.
void termine_ligne(S_TAMPON& tampon)
{
    // Stops at the first byte that is not a blank, so the padding of a coloured cell has to come
    // after its colour reset, as ecrit_ligne does.
    while (tampon.taille && tampon.zone[tampon.taille - 1] == ' ')
        --tampon.taille;
    ajoute_octet(tampon, '\n');
    // Done only once the line is complete, when no offset into the buffer is still in use.
    vide_si_plein(tampon);
}

// The change cell of a run with its flag's name when it is beyond the
// threshold: "+14 (+11.0%) regression".
void ajoute_cellule_changement(S_TAMPON& tampon, const S_CHANGEMENT& c)
{
    ajoute_changement(tampon, c);
    // A cell that is not comparable already consists of the flag's name, which would otherwise
    // appear twice.
    if (c.comparable && c.drapeau != T_DRAPEAU::aucun) {
        ajoute_octet(tampon, ' ');
        ajoute_texte(tampon, nom_drapeau(c.drapeau));
    }
}

// Column widths shared by the titles and the rows, the vectors indexed by run from 0. cle starts
// at 3, the width of "KEY"; the baseline's entry in changements stays 0 and is not used for
// output.
struct S_LARGEURS {
    size_t cle = 3;
    std::vector<size_t> valeurs, changements;
};

S_LARGEURS mesure_colonnes(const S_TABLE& table)
{
    S_LARGEURS largeurs;
    largeurs.valeurs.resize(table.nb_runs);
    largeurs.changements.resize(table.nb_runs);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        // Each column is at least as wide as its title: the run's number counted from 1, and
        // "change " (7 characters) before that number, so 8 for run 2.
        largeurs.valeurs[run] = nb_caracteres(run + 1);
        largeurs.changements[run] = run == table.reference ? 0 : 7 + nb_caracteres(run + 1);
    }
    S_TAMPON cellule = tampon_en_memoire();
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        // With keys of 12 and 75 characters the column is 60 wide: the first is padded by 48 and
        // the second pushes the rest of its row 15 places to the right.
        largeurs.cle = std::max(largeurs.cle, std::min(LARGEUR_CLE_MAXIMUM, largeur_cle(table, ligne)));
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            int64_t valeur;
            if (mesure(table, ligne, run, &valeur))
                largeurs.valeurs[run] = std::max(largeurs.valeurs[run], nb_caracteres(valeur));
            if (run == table.reference)
                continue;
            // The cell is really written, into a scratch buffer emptied each time, by the same
            // function that ecrit_ligne uses. The width therefore follows any change to the cell's
            // format.
            efface(cellule);
            ajoute_cellule_changement(cellule, changement(table, ligne, run));
            largeurs.changements[run] = std::max(largeurs.changements[run], cellule.taille);
        }
    }
    return largeurs;
}

void ecrit_titres(S_TAMPON& tampon, const S_TABLE& table, const S_LARGEURS& largeurs)
{
    ajoute_texte(tampon, "  TYPE");
    // The 2 leading blanks stand over the row's mark and the blank after it. With 4 characters of
    // "TYPE" and 6 blanks, KEY starts after 12 characters, as the keys do after 2 + 10.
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
    termine_ligne(tampon);
}

void ecrit_ligne(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne, const S_LARGEURS& largeurs,
                 bool couleur, std::vector<S_CHANGEMENT>& changements)
{
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
    // The changes are computed before anything is written, because the mark at the start of the
    // row depends on all of them. They are kept for the change cells below; the baseline's entry
    // is neither set nor read.
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        if (run != table.reference) {
            changements[run] = changement(table, ligne, run);
            drapeau = pire_drapeau(drapeau, changements[run].drapeau);
        }
    // "!" is kept for a regression, "*" stands for any other flag and a blank for none, so the
    // mark is one character wide in each case and can be read without colour.
    const char* marque = drapeau == T_DRAPEAU::regression ? "!" : drapeau == T_DRAPEAU::aucun ? " " : "*";
    if (couleur && drapeau != T_DRAPEAU::aucun) {
        ajoute_texte(tampon, couleur_drapeau(drapeau));
        ajoute_texte(tampon, marque);
        ajoute_texte(tampon, FIN_COULEUR);
    } else {
        ajoute_texte(tampon, marque);
    }
    ajoute_octet(tampon, ' ');
    size_t debut = tampon.taille;
    ajoute_texte(tampon, nom_type(table.lignes[ligne].type));
    aligne(tampon, debut, LARGEUR_TYPE + 2, false);
    debut = tampon.taille;
    ajoute_cle(tampon, table, ligne);
    aligne(tampon, debut, largeurs.cle, false);
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        ajoute_espaces(tampon, 2);
        int64_t valeur;
        if (mesure(table, ligne, run, &valeur)) {
            // Cannot go below zero, which would wrap in size_t: mesure_colonnes took the maximum
            // over these same values. An empty cell is filled with blanks to keep the later
            // columns in place.
            ajoute_espaces(tampon, largeurs.valeurs[run] - nb_caracteres(valeur));
            ajoute_entier(tampon, valeur);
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
        // The start is taken after the opening colour and the length before the reset, since
        // escape sequences take no room on the terminal and would make the padding too short.
        debut = tampon.taille;
        ajoute_cellule_changement(tampon, changements[run]);
        const size_t longueur = tampon.taille - debut;
        if (*couleur_cellule)
            ajoute_texte(tampon, FIN_COULEUR);
        // Both the length and the column width are byte counts of the same cell text, so the
        // difference is not negative. The two must go on being measured in the same way.
        ajoute_espaces(tampon, largeurs.changements[run] - longueur);
    }
    termine_ligne(tampon);
}

}  // namespace

void ajoute_changement(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    // Without two values there is no difference to show, only the flag's name, which is empty for
    // aucun.
    if (!changement.comparable) {
        ajoute_texte(tampon, nom_drapeau(changement.drapeau));
        return;
    }
    // Only the plus is added here; a negative number brings its own sign and 0 has none.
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

void ajoute_pourcentage(S_TAMPON& tampon, const S_CHANGEMENT& changement, int decimales, bool signe)
{
    // 0 to 0 is the one change from 0 with a percent: 0.
    const int64_t taille_reference = changement.reference < 0 ? -changement.reference : changement.reference;
    // Dividing by the baseline's size keeps the sign of the difference: from -50 to -40 is 10 *
    // 100 / 50, +20%. From 127 to 141 it is 1400 / 127, shown as +11.0 with one decimal. The
    // minimum of 1 avoids a division by zero when both numbers are 0.
    ajoute_quotient(tampon, changement.difference * 100, std::max<int64_t>(taille_reference, 1), decimales, signe);
}

// runs must hold table.nb_runs names, in the order of the table's columns. Runs are numbered from
// 1 in the output and from 0 in the table.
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

    // Needs a full pass over the table before the titles, since the last row may hold the widest
    // cell.
    const S_LARGEURS largeurs = mesure_colonnes(table);
    ecrit_titres(tampon, table, largeurs);
    // One vector serves all the rows; ecrit_ligne overwrites the entries it reads.
    std::vector<S_CHANGEMENT> changements(table.nb_runs);
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
        ecrit_ligne(tampon, table, ligne, largeurs, couleur, changements);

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
