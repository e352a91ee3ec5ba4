// Report line scanner. A line is a token when its first two bytes are a line
// code and a newline ends it; every other byte of the stream is dropped.
#include "scanner.h"

#include "arblod.h"
#include "checked_calls.h"
#include "grammar.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

FILE* fichier_rod = nullptr;
char* valeur_token = nullptr;
int32_t dernier_temps = 0;
int32_t base_temps = 0;

namespace {

constexpr size_t TAILLE_INITIALE = 16384;
constexpr size_t TAILLE_LECTURE = 8192;

// The one input buffer of the run: texte[position, fin) is read and not yet
// scanned; one byte always stays free for a terminator.
char* texte = nullptr;
size_t capacite = 0;
size_t position = 0;
size_t fin = 0;
// The bytes at position continue a line already known to be uncoded.
bool saute_ligne = false;
// How many bytes from position on are known to hold no newline.
size_t sans_fin_de_ligne = 0;

[[noreturn]] void erreur_scanner(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::exit(STATUT_ERREUR_SCANNER);
}

void reinitialise_tampon()
{
    if (!texte) {
        texte = static_cast<char*>(std::malloc(TAILLE_INITIALE));
        if (!texte)
            erreur_scanner("out of dynamic memory in yy_create_buffer()");
        capacite = TAILLE_INITIALE;
    }
    position = fin = 0;
    saute_ligne = false;
    sans_fin_de_ligne = 0;
}

int code_de_ligne(unsigned char premier, unsigned char second)
{
    switch (premier << 8 | second) {
    case 'C' << 8 | 'H': return TOKEN_CH;
    case 'D' << 8 | 'P': return TOKEN_DP;
    case 'D' << 8 | 'S': return TOKEN_DS;
    case 'D' << 8 | 'T': return TOKEN_DT;
    case 'D' << 8 | 'W': return TOKEN_DW;
    case 'S' << 8 | 'N': return TOKEN_SN;
    case 'D' << 8 | 'X': return TOKEN_DX;
    case 'E' << 8 | 'V': return TOKEN_EV;
    case 'F' << 8 | 'E': return TOKEN_FE;
    case 'F' << 8 | 'P': return TOKEN_FP;
    case 'F' << 8 | 'S': return TOKEN_FS;
    case 'P' << 8 | 'T': return TOKEN_PT;
    case 'X' << 8 | 'E': return TOKEN_XE;
    case 'X' << 8 | 'I': return TOKEN_XI;
    case 'Y' << 8 | 'I': return TOKEN_YI;
    case 'Y' << 8 | 'T': return TOKEN_YT;
    default: return 0;
    }
}

// Reads one block behind the unscanned bytes, which move to the front first;
// the buffer doubles when they fill it. Answers the number of bytes read.
size_t remplit_tampon()
{
    const size_t en_attente = fin - position;
    std::memmove(texte, texte + position, en_attente);
    position = 0;
    fin = en_attente;
    if (fin + 1 >= capacite) {
        char* agrandi = static_cast<char*>(std::realloc(texte, capacite * 2));
        if (!agrandi)
            erreur_scanner("fatal error - scanner input buffer overflow");
        texte = agrandi;
        capacite *= 2;
    }
    const size_t a_lire = std::min(TAILLE_LECTURE, capacite - 1 - fin);
    size_t lus;
    while ((lus = std::fread(texte + fin, 1, a_lire, fichier_rod)) == 0 && std::ferror(fichier_rod)) {
        if (errno != EINTR)
            erreur_scanner("input in flex scanner failed");
        errno = 0;
        std::clearerr(fichier_rod);
    }
    fin += lus;
    return lus;
}

// The token of a coded line; the line text is NUL-terminated in place.
int token_de_ligne(int code, const char* ligne)
{
    switch (code) {
    case TOKEN_CH:
        base_temps = dernier_temps;
        return code;
    case TOKEN_DW:
    case TOKEN_SN: {
        char temps[TAILLE_PARAMETRE];
        extrait_nieme_parametre(3, temps, ligne);
        dernier_temps = extrait_entier(temps);
        break;
    }
    case TOKEN_DP:
    case TOKEN_EV:
    case TOKEN_FS:
    case TOKEN_PT:
        break;
    default:
        return code;
    }
    valeur_token = strdup_verifie(ligne);
    return code;
}

}  // namespace

void relance_lecture(FILE* flux)
{
    reinitialise_tampon();
    fichier_rod = flux;
}

int lit_token()
{
    if (!texte)
        reinitialise_tampon();
    for (;;) {
        char* const debut = texte + position;
        char* const fin_de_ligne = static_cast<char*>(
            std::memchr(debut + sans_fin_de_ligne, '\n', fin - position - sans_fin_de_ligne));
        if (fin_de_ligne) {
            position = size_t(fin_de_ligne - texte) + 1;
            sans_fin_de_ligne = 0;
            if (saute_ligne) {
                saute_ligne = false;
                continue;
            }
            const int code = fin_de_ligne - debut >= 2 ? code_de_ligne(debut[0], debut[1]) : 0;
            if (code) {
                *fin_de_ligne = '\0';
                return token_de_ligne(code, debut);
            }
            continue;
        }
        // No whole line held: the part of an uncoded line is dropped at once,
        // so that only coded lines ever make the buffer grow.
        if (saute_ligne || (fin - position >= 2 && !code_de_ligne(debut[0], debut[1]))) {
            saute_ligne = true;
            position = fin;
        }
        sans_fin_de_ligne = fin - position;
        if (remplit_tampon() == 0) {
            // End of the stream: an unfinished last line gives nothing.
            reinitialise_tampon();
            return 0;
        }
    }
}
