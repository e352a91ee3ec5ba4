// The key of a row: the labels of its scenarios, procedures and WAITTIL
// commands from the top, then its own, divided by '/', each followed by
// "#n" when it is occurrence n >= 2 of its label under the same parent. In a
// label, '\\', '/', '#', the control bytes and every byte that is not part
// of valid UTF-8 are escaped (\\, \/, \#, \t, \xHH), so that a key is valid
// UTF-8 and two labels of different bytes never give the same key.
#ifndef ZIROZEV_COMPARE_KEYS_H
#define ZIROZEV_COMPARE_KEYS_H

#include "compare/output.h"
#include "compare/sequence.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One step of a key: an element of the union (containers included) under its
// parent step, with its rank among the siblings of the same label under the
// same parent (1 for the first).
struct S_ETAPE_CLE {
    const char* label;  // borrowed from the loading
    uint32_t parent;    // AUCUN at the top level
    uint32_t occurrence;
    uint32_t longueur_label;  // in bytes
    uint32_t longueur_texte;  // of its text in a key, "#n" included, in bytes
    uint32_t largeur_texte;   // the same in characters on a terminal
};

// What the steps of one label share: its text in keys measured once.
struct S_MESURE_LABEL {
    const char* label = nullptr;
    uint32_t longueur = 0;           // in bytes
    uint32_t longueur_echappee = 0;  // in keys, in bytes
    uint32_t largeur_echappee = 0;   // in keys, in characters
};
S_MESURE_LABEL mesure_label(std::string_view label);
// A step of the label measured, with the length of its text in keys;
// borrows the label.
S_ETAPE_CLE etape_de(uint32_t parent, uint32_t occurrence, const S_MESURE_LABEL& mesure);

// A step of a key read back from its text: the label's bytes, unescaped,
// and its occurrence.
struct S_PAS_DE_CLE {
    std::string label;
    uint32_t occurrence;
};
// The steps of a key's text, from the top; false when the text is not a
// key (an escape or an occurrence that keys never hold).
bool analyse_cle(std::string_view cle, std::vector<S_PAS_DE_CLE>& pas);

// The measures of the labels met last, found by their pointer: the loading
// stores each label text once, and a campaign has few labels.
class S_MESURES_LABELS {
public:
    const S_MESURE_LABEL& de(const char* label)
    {
        S_MESURE_LABEL& place = places[(uintptr_t(label) * 0x9E3779B97F4A7C15u) >> (64 - BITS_PLACES)];
        if (place.label != label)
            place = mesure_label(label);
        return place;
    }

private:
    static constexpr unsigned BITS_PLACES = 12;
    std::vector<S_MESURE_LABEL> places = std::vector<S_MESURE_LABEL>(size_t(1) << BITS_PLACES);
};

// Steps are read from any store indexed by step number.
template <typename T_ETAPES>
void ajoute_cle_des_etapes(S_TAMPON& tampon, const T_ETAPES& etapes, uint32_t premiere);
// Writes the step's text in a key, etape.longueur_texte bytes.
void ecrit_etape(const S_ETAPE_CLE& etape, char* destination);

// Keys of rows taken one after another: the steps of the last key are kept
// with their text, and the next key writes only the steps it does not share
// with it (mostly its own). Steps are numbered in pre-order.
struct S_CLES_SUIVIES {
    struct S_NIVEAU {
        uint32_t etape;
        size_t fin;      // bytes of texte up to the end of this step's text
        size_t largeur;  // the same in characters on a terminal
    };
    S_TAMPON texte = tampon_en_memoire();
    std::vector<S_NIVEAU> chemin;  // the last key's steps from the top
    std::vector<uint32_t> nouvelles;
};
// The key whose last step is `etape`; valid until the next call on cles.
template <typename T_ETAPES>
std::string_view cle_suivie(S_CLES_SUIVIES& cles, const T_ETAPES& etapes, uint32_t etape);
// The characters on a terminal of the key that cle_suivie answered last.
inline size_t largeur_cle_suivie(const S_CLES_SUIVIES& cles)
{
    return cles.chemin.empty() ? 0 : cles.chemin.back().largeur;
}

// A text as a terminal shows it: valid UTF-8 kept, every other byte its
// Latin-1 character, '\\' and control bytes escaped as in keys (file names,
// labels), so that no raw terminal escape reaches a report and dropping the
// escapes (\\, \t, \xHH) gives the text back.
void ajoute_echappe(S_TAMPON& tampon, std::string_view texte);
// The same text as a view: the text itself when it is printable ASCII
// without '\\', else its escaped form written in brouillon (valid until
// brouillon changes).
std::string_view echappe_dans(S_TAMPON& brouillon, std::string_view texte);

template <typename T_ETAPES>
void ajoute_cle_des_etapes(S_TAMPON& tampon, const T_ETAPES& etapes, uint32_t premiere)
{
    // Measured from the row up, then written from the end of the room taken,
    // so that no list of steps is needed at any depth.
    size_t longueur = 0;
    for (uint32_t e = premiere; e != AUCUN; e = etapes[e].parent)
        longueur += etapes[e].longueur_texte + (e == premiere ? 0 : 1);
    char* fin = ajoute_place(tampon, longueur) + longueur;
    for (uint32_t e = premiere; e != AUCUN; e = etapes[e].parent) {
        if (e != premiere)
            *--fin = '/';
        fin -= etapes[e].longueur_texte;
        ecrit_etape(etapes[e], fin);
    }
}

template <typename T_ETAPES>
std::string_view cle_suivie(S_CLES_SUIVIES& cles, const T_ETAPES& etapes, uint32_t etape)
{
    // A step's ancestors have smaller numbers: walking up from the row while
    // dropping the kept steps that are larger meets the deepest step both
    // keys share, or the top.
    cles.nouvelles.clear();
    for (uint32_t e = etape;;) {
        if (!cles.chemin.empty() && (e == AUCUN || cles.chemin.back().etape > e)) {
            cles.chemin.pop_back();
        } else if (e == AUCUN || (!cles.chemin.empty() && cles.chemin.back().etape == e)) {
            break;
        } else {
            cles.nouvelles.push_back(e);
            e = etapes[e].parent;
        }
    }
    cles.texte.taille = cles.chemin.empty() ? 0 : cles.chemin.back().fin;
    while (!cles.nouvelles.empty()) {
        const S_ETAPE_CLE& pas = etapes[cles.nouvelles.back()];
        size_t largeur = largeur_cle_suivie(cles);
        if (!cles.chemin.empty()) {
            ajoute_octet(cles.texte, '/');
            ++largeur;
        }
        ecrit_etape(pas, ajoute_place(cles.texte, pas.longueur_texte));
        cles.chemin.push_back({cles.nouvelles.back(), cles.texte.taille, largeur + pas.largeur_texte});
        cles.nouvelles.pop_back();
    }
    return contenu(cles.texte);
}

#endif
