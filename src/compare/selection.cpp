/*
 * Turns the selection options into a list of row numbers, and marks the PRINT rows whose rise is
 * fatal. Filtering, sorting by key and marking all walk the table through one helper that builds
 * the keys in row order. The selection first keeps rows by pattern and flag, then sorts what is
 * left. The sorts are stable, so equal rows stay in table order. A separate scan of a pattern's
 * text looks for back-references without compiling it.
 */
#include "compare/selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Calls traite(ligne, cle) for every row in order, cle NUL-terminated.
template <typename T_TRAITE>
void chaque_cle(const S_TABLE& table, T_TRAITE traite)
{
    // The key builder and the string live across the whole walk, so the reference given to traite
    // holds the current row's key only during the call; a caller that keeps it must copy it.
    S_CLES_SUIVIES cles;
    std::string texte;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        texte.assign(cle_suivie(cles, table.etapes, table.lignes[ligne].etape));
        traite(ligne, texte);
    }
}

bool correspond(const regex_t& motif, const std::string& cle)
{
    // A match anywhere in the key is enough unless the pattern is anchored; no submatch positions
    // are asked for.
    return regexec(&motif, cle.c_str(), 0, nullptr, 0) == 0;
}

// The ']' that ends the bracket expression whose '[' is at crochet, or the
// pattern's end: a ']' first (after '^') is one of its characters, and so
// is any ']' inside [:class:], [=x=] or [.x.].
const char* fin_des_crochets(const char* crochet)
{
    const char* p = crochet + 1;
    if (*p == '^')
        ++p;
    if (*p == ']')
        ++p;
    for (; *p && *p != ']'; ++p) {
        if (*p == '[' && (p[1] == ':' || p[1] == '=' || p[1] == '.')) {
            const char fin[] = {p[1], ']', '\0'};
            const char* const ferme = std::strstr(p + 2, fin);
            if (!ferme)
                return p + std::strlen(p);
            // ferme is on the character before the closing ']', so p lands on that ']' and the
            // loop's increment steps past it: in [[:alpha:]x] the scan resumes at x and ends at
            // the last ']'.
            p = ferme + 1;
        }
    }
    return p;
}

}  // namespace

// True for (a)\1, false for \\1, where the first backslash escapes the second, and false for [\1],
// where a backslash is an ordinary character.
bool contient_reference_arriere(const char* motif)
{
    for (const char* p = motif; *p; ++p) {
        if (*p == '[') {
            // p stays on the closing ']' for the loop to pass; at the pattern's end the return
            // keeps the loop from stepping beyond the NUL.
            p = fin_des_crochets(p);
            if (!*p)
                return false;
        } else if (*p == '\\') {
            // A backslash and the character it escapes, a digit 1 to 9
            // making a back-reference; a backslash at the end is refused by
            // regcomp.
            if (!*++p)
                return false;
            if (*p >= '1' && *p <= '9')
                return true;
        }
    }
    return false;
}

void marque_hausses_fatales(S_TABLE& table, const regex_t& motif)
{
    table.hausses_fatales.assign(table.lignes.size(), 0);
    chaque_cle(table, [&](uint32_t ligne, const std::string& cle) {
        table.hausses_fatales[ligne] = table.lignes[ligne].type == ELT_PRINT && correspond(motif, cle);
    });
}

// False means that nothing was asked for: lignes is then empty, yet every row stands in table
// order. True makes lignes the answer, even when it is empty.
bool selectionne_lignes(const S_TABLE& table, const S_SELECTION& selection, std::vector<uint32_t>& lignes)
{
    lignes.clear();
    if (!selection.filtre && !selection.seulement_signalees && selection.tri == T_TRI::table)
        return false;
    std::vector<std::string> cles;
    S_SUIVI_LIGNES suivi;
    // cle may be null only without a filter and without the sort by key. With that sort, cles
    // grows in step with lignes, so cles[i] is the key of lignes[i].
    const auto garde = [&](uint32_t ligne, const std::string* cle) {
        if (selection.filtre && !correspond(*selection.filtre, *cle))
            return;
        if (selection.seulement_signalees && !ligne_signalee(table, ligne))
            return;
        lignes.push_back(ligne);
        if (selection.tri == T_TRI::cle)
            cles.push_back(*cle);
    };
    if (selection.filtre || selection.tri == T_TRI::cle)
        chaque_cle(table, [&](uint32_t ligne, const std::string& cle) { garde(ligne, &cle); });
    else
        for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
            garde(ligne, nullptr);

    if (selection.tri == T_TRI::cle) {
        // Positions are sorted rather than rows, since the comparison needs cles and lignes to
        // keep their common index.
        std::vector<uint32_t> rangs(lignes.size());
        for (uint32_t i = 0; i < rangs.size(); ++i)
            rangs[i] = i;
        std::stable_sort(rangs.begin(), rangs.end(), [&](uint32_t a, uint32_t b) { return cles[a] < cles[b]; });
        std::vector<uint32_t> triees;
        for (const uint32_t rang : rangs)
            triees.push_back(lignes[rang]);
        lignes.swap(triees);
    } else if (selection.tri != T_TRI::table) {
        // Each row by its largest change: (has a percent, size) pairs. A row
        // whose baseline is 0 changes from 0, even where a run stays at 0.
        struct S_RANG {
            uint32_t ligne;
            bool defini;
            double taille;
        };
        std::vector<S_RANG> rangs;
        for (const uint32_t ligne : lignes) {
            mesure_changements(suivi, table, ligne);
            // For T_TRI::changement defini starts true for every row, so only the absolute
            // difference decides the order.
            S_RANG rang{ligne, selection.tri == T_TRI::changement, 0};
            for (const S_CHANGEMENT& c : suivi.changements) {
                if (!c.comparable)
                    continue;
                if (selection.tri == T_TRI::changement) {
                    rang.taille = std::max(rang.taille, std::fabs(double(c.difference2)));
                } else if (c.pourcentage_defini && c.reference2 != 0) {
                    // The first percentage replaces a size taken from plain differences, as the
                    // two units cannot be compared; later ones only raise it.
                    rang.taille = rang.defini ? std::max(rang.taille, std::fabs(pourcentage(c))) : std::fabs(pourcentage(c));
                    rang.defini = true;
                } else if (!rang.defini) {
                    rang.taille = std::max(rang.taille, std::fabs(double(c.difference2)));
                }
            }
            rangs.push_back(rang);
        }
        // Rows with a percentage come first, largest first: (true, 3), (false, 50), (true, 12)
        // become 12, 3, 50. Rows with nothing comparable keep size 0.
        std::stable_sort(rangs.begin(), rangs.end(), [](const S_RANG& a, const S_RANG& b) {
            if (a.defini != b.defini)
                return a.defini;
            return a.taille > b.taille;
        });
        for (size_t i = 0; i < rangs.size(); ++i)
            lignes[i] = rangs[i].ligne;
    }
    return true;
}
