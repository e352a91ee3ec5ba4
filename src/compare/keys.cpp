/*
 * Turns labels into the text of keys, reads that text back, and escapes texts for a terminal.
 * echappe_label does both kinds of escaping and runs twice, first without a destination to
 * measure, then to write into room of exactly that size. For keys the two passes are apart:
 * mesure_label measures, etape_de adds the room for "#n", and ecrit_etape writes later, relying on
 * those lengths. analyse_cle undoes the key form, so a change to the escapes must be made on both
 * sides.
 */
#include "compare/keys.h"

#include <cstring>

namespace {

// '/' and '#' give a key its structure and '\\' starts an escape, so a label cannot hold them
// bare. Bytes from 0x80 on are not covered: callers handle them apart.
bool a_echapper_dans_cle(unsigned char octet)
{
    return octet < 0x20 || octet == 0x7F || octet == '\\' || octet == '/' || octet == '#';
}

// The two counts differ outside ASCII: a valid two-byte UTF-8 sequence counts 2 octets and 1
// caractere.
struct S_TAILLE_TEXTE {
    size_t octets = 0;
    size_t caracteres = 0;
};

// Writes a label escaped as in keys (pour_cle) or as on a terminal; answers
// its size, and only measures when destination is null.
S_TAILLE_TEXTE echappe_label(std::string_view label, bool pour_cle, char* destination)
{
    S_TAILLE_TEXTE taille;
    for (size_t i = 0; i < label.size();) {
        const unsigned char octet = static_cast<unsigned char>(label[i]);
        // Room for the longest escape, the four bytes of \xHH. A UTF-8 sequence is copied straight
        // from the label through source instead.
        char morceau[4] = {char(octet)};
        const char* source = morceau;
        // longueur counts the bytes written and avance the bytes read. The defaults copy one byte
        // unchanged.
        size_t longueur = 1, avance = 1, caracteres = 1;
        const auto hexa = [&] {
            morceau[0] = '\\';
            morceau[1] = 'x';
            morceau[2] = CHIFFRES_HEXA[octet >> 4];
            morceau[3] = CHIFFRES_HEXA[octet & 15];
            longueur = caracteres = 4;
        };
        if (octet >= 0x80) {
            if (const size_t sequence = longueur_utf8(label.substr(i))) {
                source = label.data() + i;
                longueur = avance = sequence;
            } else if (pour_cle) {
                hexa();
            } else {
                // Its Latin-1 character: two bytes, one character.
                morceau[0] = char(0xC0 | (octet >> 6));
                // Byte 0xE9 becomes 0xC3 0xA9: its top two bits go into the first byte, its low
                // six into this one.
                morceau[1] = char(0x80 | (octet & 0x3F));
                longueur = 2;
            }
        } else if (pour_cle ? a_echapper_dans_cle(octet) : (octet < 0x20 || octet == 0x7F || octet == '\\')) {
            // Tested before the other control bytes, which would otherwise take the tab as \x09.
            if (octet == '\t') {
                morceau[0] = '\\';
                morceau[1] = 't';
                longueur = caracteres = 2;
            } else if (octet < 0x20 || octet == 0x7F) {
                hexa();
            } else {
                morceau[0] = '\\';
                morceau[1] = char(octet);
                longueur = caracteres = 2;
            }
        }
        if (destination)
            std::memcpy(destination + taille.octets, source, longueur);
        taille.octets += longueur;
        taille.caracteres += caracteres;
        i += avance;
    }
    return taille;
}

// The bytes of "#n" after the label of occurrence n, none for the first.
size_t longueur_suffixe(uint32_t occurrence)
{
    // Occurrence 12 takes 3 bytes: '#' and two digits.
    return occurrence >= 2 ? 1 + nb_caracteres(occurrence) : 0;
}

}  // namespace

void ecrit_etape(const S_ETAPE_CLE& etape, char* destination)
{
    const size_t suffixe = longueur_suffixe(etape.occurrence);
    const size_t longueur = etape.longueur_texte - suffixe;
    // In a key each escape is longer than the byte it replaces, so equal lengths prove that the
    // label has none and can be copied as it is.
    if (longueur == etape.longueur_label) {
        if (longueur)  // an empty label writes nothing, not even through memcpy
            std::memcpy(destination, etape.label, longueur);
    } else {
        echappe_label(std::string_view(etape.label, etape.longueur_label), true, destination);
    }
    if (suffixe) {
        destination[longueur] = '#';
        uint32_t n = etape.occurrence;
        // Digits are written from the last to the first: for occurrence 12, suffixe is 3, '2' goes
        // to longueur + 2 and '1' to longueur + 1.
        for (size_t i = suffixe - 1; i > 0; --i, n /= 10)
            destination[longueur + i] = char('0' + n % 10);
    }
}

S_MESURE_LABEL mesure_label(std::string_view label)
{
    // Most labels are ASCII that needs no escape: one test of each byte tells.
    bool simple = true;
    for (const char c : label) {
        const unsigned char octet = static_cast<unsigned char>(c);
        simple &= octet < 0x80 && !a_echapper_dans_cle(octet);
    }
    const S_TAILLE_TEXTE echappee =
        simple ? S_TAILLE_TEXTE{label.size(), label.size()} : echappe_label(label, true, nullptr);
    return {label.data(), uint32_t(label.size()), uint32_t(echappee.octets), uint32_t(echappee.caracteres)};
}

S_ETAPE_CLE etape_de(uint32_t parent, uint32_t occurrence, const S_MESURE_LABEL& mesure)
{
    const uint32_t suffixe = uint32_t(longueur_suffixe(occurrence));
    // The suffix is ASCII, so it adds as much to the width as to the bytes.
    return {mesure.label, parent, occurrence, mesure.longueur, mesure.longueur_echappee + suffixe,
            mesure.largeur_echappee + suffixe};
}

bool analyse_cle(std::string_view cle, std::vector<S_PAS_DE_CLE>& pas)
{
    pas.clear();
    // A key has at least one step: the empty text gives one empty label, and "a//b" gives three
    // steps, the middle one empty. On false, pas keeps the steps read so far.
    pas.push_back({"", 1});
    const auto chiffre_hexa = [](char c) -> int {
        // strchr also finds the final zero of the table, hence the test of c beside place.
        const char* place = std::strchr(CHIFFRES_HEXA, c);
        return c && place ? int(place - CHIFFRES_HEXA) : -1;
    };
    for (size_t i = 0; i < cle.size(); ++i) {
        const char c = cle[i];
        // Taken again on each turn, because push_back may move the steps and leave the reference
        // dangling.
        S_PAS_DE_CLE& dernier = pas.back();
        if (c == '/') {
            pas.push_back({"", 1});
        } else if (c == '#') {
            // "#n", n >= 2 without leading zero, ends the step.
            uint64_t n = 0;
            size_t fin = i + 1;
            // Stopping once n reaches UINT32_MAX keeps the next product far inside 64 bits,
            // however many digits follow.
            while (fin < cle.size() && cle[fin] >= '0' && cle[fin] <= '9' && n < UINT32_MAX)
                n = n * 10 + uint64_t(cle[fin++] - '0');
            // n < 2 comes first and also catches a '#' that ends the key, so cle[i + 1] exists
            // when it is read. "#1" is refused because a first occurrence has no suffix.
            if (n < 2 || n > UINT32_MAX || cle[i + 1] == '0' || (fin < cle.size() && cle[fin] != '/'))
                return false;
            dernier.occurrence = uint32_t(n);
            // The loop's own increment then lands on the '/' or on the end.
            i = fin - 1;
        } else if (dernier.occurrence != 1) {
            return false;
        } else if (c != '\\') {
            dernier.label += c;
        } else if (i + 1 < cle.size() && (cle[i + 1] == '\\' || cle[i + 1] == '/' || cle[i + 1] == '#')) {
            dernier.label += cle[++i];
        } else if (i + 1 < cle.size() && cle[i + 1] == 't') {
            dernier.label += '\t';
            ++i;
        } else if (i + 3 < cle.size() && cle[i + 1] == 'x' && chiffre_hexa(cle[i + 2]) >= 0 &&
                   chiffre_hexa(cle[i + 3]) >= 0) {
            dernier.label += char(chiffre_hexa(cle[i + 2]) * 16 + chiffre_hexa(cle[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

void ajoute_echappe(S_TAMPON& tampon, std::string_view texte)
{
    // The inner call measures and the outer one writes, so both must get the same text and the
    // same mode.
    echappe_label(texte, false, ajoute_place(tampon, echappe_label(texte, false, nullptr).octets));
}

std::string_view echappe_dans(S_TAMPON& brouillon, std::string_view texte)
{
    bool simple = true;
    for (const char c : texte) {
        const unsigned char octet = static_cast<unsigned char>(c);
        simple &= octet >= 0x20 && octet < 0x7F && octet != '\\';
    }
    if (simple)
        return texte;
    // The old contents go before texte is read, so texte must not be a view of brouillon.
    efface(brouillon);
    ajoute_echappe(brouillon, texte);
    return contenu(brouillon);
}
