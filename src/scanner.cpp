// Report line scanner. A line is a token when its first two bytes are a line
// code and a newline ends it; every other byte of the stream is dropped.
#include "scanner.h"

#include "grammar.hpp"
#include "line_finder.h"
#include "report_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr size_t TAILLE_INITIALE = 1024 * 1024;
// Bytes asked of one read: a block small enough that it is still in the
// core's cache when the scanner reaches it.
constexpr size_t TAILLE_LECTURE = 128 * 1024;
constexpr size_t TAILLE_PAGE = 4096;

[[noreturn]] void erreur_lecture(const char* message)
{
    throw S_ERREUR_LECTURE{message};
}

// One block read behind the bytes held, interrupted reads retried; answers
// the number of bytes read, 0 at the end of the stream.
size_t lit_bloc(S_LECTEUR_ROD* lecteur, char* destination, size_t taille)
{
    for (;;) {
        const ssize_t lus =
            lecteur->par_plage
                ? pread(lecteur->fichier_rod, destination,
                        size_t(std::min<uint64_t>(taille, lecteur->fin_plage - lecteur->octet_suivant)),
                        off_t(lecteur->octet_suivant))
                : read(lecteur->fichier_rod, destination, taille);
        if (lus >= 0) {
            lecteur->octet_suivant += uint64_t(lus);
            return size_t(lus);
        }
        if (errno != EINTR)
            erreur_lecture("input in flex scanner failed");
    }
}

// Reads one block behind the unscanned bytes, which move to the front first;
// the buffer doubles when they fill it. Answers the number of bytes read.
size_t remplit_tampon(S_LECTEUR_ROD* lecteur)
{
    if (lecteur->arret && lecteur->arret->load(std::memory_order_relaxed))
        throw S_ARRET_LECTURE{};
    const size_t en_attente = lecteur->fin - lecteur->position;
    // The bytes kept go where the read that follows them starts on a page:
    // the kernel copies whole pages fastest.
    const size_t decalage =
        (TAILLE_PAGE - (reinterpret_cast<uintptr_t>(lecteur->texte) + en_attente) % TAILLE_PAGE) % TAILLE_PAGE;
    const size_t debut = en_attente + decalage + TAILLE_PAGE < lecteur->capacite ? decalage : 0;
    std::memmove(lecteur->texte + debut, lecteur->texte + lecteur->position, en_attente);
    lecteur->octets_avant_texte += lecteur->position - debut;
    lecteur->position = debut;
    lecteur->fin = debut + en_attente;
    if (lecteur->fin + 1 >= lecteur->capacite) {
        char* agrandi = static_cast<char*>(std::realloc(lecteur->texte, lecteur->capacite * 2));
        if (!agrandi)
            erreur_lecture("fatal error - scanner input buffer overflow");
        lecteur->texte = agrandi;
        lecteur->capacite *= 2;
    }
    const size_t lus = lit_bloc(lecteur, lecteur->texte + lecteur->fin,
                                std::min(TAILLE_LECTURE, lecteur->capacite - 1 - lecteur->fin));
    lecteur->fin += lus;
    return lus;
}

void efface_texte_lu(S_LECTEUR_ROD* lecteur)
{
    lecteur->position = lecteur->fin = 0;
    lecteur->saute_ligne = false;
    lecteur->sans_fin_de_ligne = 0;
}

// The parameter just walked, read as a number after the cut that every
// parameter gets: a doubled quote stops the digits where its copy would.
int32_t nombre_de(const char* debut)
{
    return extrait_entier_court(debut, TAILLE_PARAMETRE - 1);
}

// A parameter that holds a doubled quote or is cut, as a label of the
// store: its copy as the grammar has it. Apart from label_de, which every
// valued line calls, so that the copy's room costs those nothing.
__attribute__((noinline)) const char* label_copie(S_LECTEUR_ROD* lecteur, const char* debut)
{
    char parametre[TAILLE_PARAMETRE];
    return label_unique(lecteur->magasin, lecteur->cache, parametre, copie_parametre(debut, parametre));
}

// The parameter just walked, as a label of the store.
const char* label_de(S_LECTEUR_ROD* lecteur, const char* debut, const S_CURSEUR_PARAMETRES& parametres)
{
    const size_t longueur = size_t(parametres.fin - debut);
    if (!parametres.doubles && longueur < TAILLE_PARAMETRE)
        return label_unique(lecteur->magasin, lecteur->cache, debut, longueur);
    return label_copie(lecteur, debut);
}

// The token of a coded line, one of the bytes held; the line text is
// NUL-terminated in place. The parameters that the grammar needs are taken
// here, once, so that the line need not outlive the buffer.
int token_de_ligne(S_LECTEUR_ROD* lecteur, int code, const char* ligne, S_LIGNE_ROD* valeur)
{
    if (code == TOKEN_CH) {
        temps_ligne_ch(&lecteur->temps);
        return code;
    }
    // The lines that hand nothing to the grammar are not walked.
    if (code != TOKEN_DP && code != TOKEN_DW && code != TOKEN_SN && code != TOKEN_EV && code != TOKEN_FS &&
        code != TOKEN_PT)
        return code;
    // The walk may look at the bytes held after the line.
    S_CURSEUR_PARAMETRES parametres = parametres_de(ligne, lecteur->texte + lecteur->fin);
    const char* debut = parametre_suivant(&parametres);
    switch (code) {
    case TOKEN_DP:
        valeur->label = label_de(lecteur, debut, parametres);
        break;
    case TOKEN_DW:
    case TOKEN_SN:
        valeur->label = label_de(lecteur, debut, parametres);
        parametre_suivant(&parametres);
        temps_ligne_datee(&lecteur->temps, nombre_de(parametre_suivant(&parametres)));
        if (code == TOKEN_SN)
            valeur->nombre = nombre_de(parametre_suivant(&parametres));
        break;
    case TOKEN_EV: {
        const char* const source = debut;
        const S_CURSEUR_PARAMETRES apres_source = parametres;
        const char* const nom = parametre_suivant(&parametres);
        // An unnamed message takes the name of its source.
        if (parametres.fin - nom == 1 && *nom == '?')
            valeur->label = label_de(lecteur, source, apres_source);
        else
            valeur->label = label_de(lecteur, nom, parametres);
        valeur->nombre = nombre_de(parametre_suivant(&parametres));
        break;
    }
    case TOKEN_FS:
        valeur->label = label_de(lecteur, debut, parametres);
        valeur->nombre = nombre_de(parametre_suivant(&parametres));
        break;
    case TOKEN_PT:
        valeur->label = label_de(lecteur, debut, parametres);
        parametre_suivant(&parametres);
        valeur->nombre = nombre_de(parametre_suivant(&parametres));
        break;
    }
    return code;
}

// The next coded line's token.
int lit_ligne_codee(S_LECTEUR_ROD* lecteur, S_LIGNE_ROD* valeur_token)
{
    for (;;) {
        const char* ligne = lecteur->texte + lecteur->position;
        const char* const fin = lecteur->texte + lecteur->fin;
        const char* recherche = ligne + lecteur->sans_fin_de_ligne;
        if (lecteur->saute_ligne) {
            const char* const fin_de_ligne =
                static_cast<const char*>(std::memchr(recherche, '\n', size_t(fin - recherche)));
            if (fin_de_ligne) {
                lecteur->saute_ligne = false;
                ligne = recherche = fin_de_ligne + 1;
            } else {
                ligne = recherche = fin;
            }
        }
        if (!lecteur->saute_ligne) {
            const S_LIGNE_TROUVEE trouvee = lecteur->cherche_ligne(ligne, recherche, fin);
            if (trouvee.fin_de_ligne) {
                const size_t debut = size_t(trouvee.ligne - lecteur->texte);
                const size_t fin_de_ligne = size_t(trouvee.fin_de_ligne - lecteur->texte);
                lecteur->debut_token = lecteur->octets_avant_texte + debut;
                lecteur->position = fin_de_ligne + 1;
                lecteur->sans_fin_de_ligne = 0;
                lecteur->texte[fin_de_ligne] = '\0';
                return token_de_ligne(lecteur, code_de_ligne(trouvee.ligne[0], trouvee.ligne[1]), trouvee.ligne,
                                      valeur_token);
            }
            ligne = trouvee.ligne;
            // No coded line ends in the bytes held: the part of an uncoded
            // line is dropped at once, so that only coded lines ever make
            // the buffer grow.
            if (fin - ligne >= 2 && !code_de_ligne(ligne[0], ligne[1])) {
                lecteur->saute_ligne = true;
                ligne = fin;
            }
        }
        lecteur->position = size_t(ligne - lecteur->texte);
        lecteur->sans_fin_de_ligne = size_t(fin - ligne);
        if (remplit_tampon(lecteur) == 0) {
            // End of the stream: an unfinished last line gives nothing.
            lecteur->debut_token = lecteur->octets_avant_texte + lecteur->fin;
            efface_texte_lu(lecteur);
            return 0;
        }
    }
}

// The line read after a CH run, or the failure that reading it met. Apart
// from lit_token, as lit_suite_ch is: the lines that take neither pay
// nothing for their frames.
__attribute__((noinline)) int token_en_attente(S_LECTEUR_ROD* lecteur, S_LIGNE_ROD* valeur_token)
{
    if (lecteur->erreur_en_attente) {
        const std::exception_ptr erreur = lecteur->erreur_en_attente;
        lecteur->erreur_en_attente = nullptr;
        std::rethrow_exception(erreur);
    }
    const int code = lecteur->token_en_attente;
    *valeur_token = lecteur->valeur_en_attente;
    lecteur->debut_token = lecteur->debut_token_en_attente;
    lecteur->token_en_attente = -1;
    return code;
}

// After a CH line: the grammar takes a run of CH lines wherever it takes
// one, and every line of the run sets the same time base, so the run is one
// token. The line after it waits for the next request; the times the
// parser saw stay noted, should it stop at the run.
__attribute__((noinline)) void lit_suite_ch(S_LECTEUR_ROD* lecteur)
{
    lecteur->temps_avant_attente = lecteur->temps;
    const uint64_t debut_ch = lecteur->debut_token;
    try {
        int suivant;
        while ((suivant = lit_ligne_codee(lecteur, &lecteur->valeur_en_attente)) == TOKEN_CH) {
        }
        lecteur->token_en_attente = suivant;
        lecteur->debut_token_en_attente = lecteur->debut_token;
    } catch (...) {
        lecteur->erreur_en_attente = std::current_exception();
    }
    lecteur->debut_token = debut_ch;
}

}  // namespace

S_LECTEUR_ROD lecteur_vide()
{
    S_LECTEUR_ROD lecteur{};
    lecteur.fichier_rod = -1;
    lecteur.cherche_ligne = cherche_ligne_de_ce_processeur();
    lecteur.token_en_attente = -1;
    return lecteur;
}

void relance_lecture(S_LECTEUR_ROD* lecteur, int fichier)
{
    if (!lecteur->texte) {
        lecteur->texte = static_cast<char*>(std::malloc(TAILLE_INITIALE));
        if (!lecteur->texte)
            erreur_lecture("out of dynamic memory in yy_create_buffer()");
        lecteur->capacite = TAILLE_INITIALE;
    }
    if (!lecteur->cache) {
        lecteur->cache = static_cast<S_CACHE_LABELS*>(std::calloc(1, sizeof(S_CACHE_LABELS)));
        if (!lecteur->cache)
            throw std::bad_alloc();
    }
    efface_texte_lu(lecteur);
    lecteur->token_en_attente = -1;
    lecteur->erreur_en_attente = nullptr;
    lecteur->fichier_rod = fichier;
    lecteur->temps = temps_au_debut_du_fichier();
    lecteur->octets_avant_texte = 0;
    lecteur->debut_token = 0;
    lecteur->par_plage = false;
    lecteur->octet_suivant = 0;
}

void relance_plage(S_LECTEUR_ROD* lecteur, int fichier, uint64_t debut, uint64_t fin)
{
    relance_lecture(lecteur, fichier);
    lecteur->par_plage = true;
    lecteur->octet_suivant = debut;
    lecteur->fin_plage = fin;
    lecteur->octets_avant_texte = debut;
    lecteur->debut_token = debut;
}

bool fin_du_fichier_lue(const S_LECTEUR_ROD* lecteur)
{
    return lecteur->octet_suivant < lecteur->fin_plage;
}

uint64_t octet_non_lu(const S_LECTEUR_ROD* lecteur)
{
    return lecteur->octets_avant_texte + lecteur->position;
}

void lit_entete(S_LECTEUR_ROD* lecteur, char* destination, size_t limite)
{
    const size_t place = limite - 1;
    char* fin_de_ligne;
    while (!(fin_de_ligne = static_cast<char*>(
                 std::memchr(lecteur->texte + lecteur->position, '\n', lecteur->fin - lecteur->position))) &&
           lecteur->fin - lecteur->position < place && remplit_tampon(lecteur) > 0) {
    }
    const size_t disponible = lecteur->fin - lecteur->position;
    const size_t longueur =
        std::min({place, disponible,
                  fin_de_ligne ? size_t(fin_de_ligne - (lecteur->texte + lecteur->position)) + 1 : disponible});
    std::memcpy(destination, lecteur->texte + lecteur->position, longueur);
    destination[longueur] = '\0';
    lecteur->position += longueur;
}

int lit_token(S_LECTEUR_ROD* lecteur, S_LIGNE_ROD* valeur_token)
{
    if (lecteur->erreur_en_attente || lecteur->token_en_attente >= 0)
        return token_en_attente(lecteur, valeur_token);
    const int code = lit_ligne_codee(lecteur, valeur_token);
    if (code != TOKEN_CH)
        return code;
    lit_suite_ch(lecteur);
    return TOKEN_CH;
}

S_TEMPS_FICHIER temps_de_fin(const S_LECTEUR_ROD* lecteur)
{
    const bool en_avance = lecteur->token_en_attente >= 0 || lecteur->erreur_en_attente;
    return en_avance ? lecteur->temps_avant_attente : lecteur->temps;
}

S_APRES_TOKEN apres_token(const S_LECTEUR_ROD* lecteur)
{
    return S_APRES_TOKEN{lecteur->temps, temps_de_fin(lecteur), lecteur->debut_token};
}

void libere_lecteur(S_LECTEUR_ROD* lecteur)
{
    std::free(lecteur->texte);
    std::free(lecteur->cache);
    *lecteur = lecteur_vide();
}
