// The report-line format: the quoted parameters of a line text and the
// numbers they hold.
#ifndef ZIROZEV_REPORT_LINE_H
#define ZIROZEV_REPORT_LINE_H

#include <cstddef>
#include <cstdint>

// Every parameter taken from a line goes into a buffer of this size.
constexpr int TAILLE_PARAMETRE = 80;

// Quoted parameters of a line text, walked one after the other: after a
// parameter that the text ends in, the walk answers that one again.
struct S_CURSEUR_PARAMETRES {
    const char* curseur;
    const char* dernier;  // set once the text has ended
    // Of the parameter last answered: where its content ends (its closing
    // quote or the end of the text) and whether it holds a doubled quote.
    const char* fin;
    bool doubles;
};
// The walk of a line text's parameters; the line code stands first, so its
// first byte never opens a parameter.
S_CURSEUR_PARAMETRES parametres_de(const char* chaine_origine);
const char* parametre_suivant(S_CURSEUR_PARAMETRES* parametres);
// Copies the parameter whose content starts at debut (null: none) into the
// TAILLE_PARAMETRE bytes of destination, cut to fit; answers its length.
size_t copie_parametre(const char* debut, char* destination);

// A value text read as strtol reads base 10, saturating at 64 bits, then
// taken as a signed 32-bit integer; reading stops after longueur bytes.
int32_t extrait_entier_borne(const char* texte, size_t longueur);
int32_t extrait_entier(const char* texte);

#endif
