// Chunks of a large report file: their ranges, their scans by helper
// threads a window ahead of the parse, and the tokens handed to the parse.
#include "chunked_reading.h"

#include "grammar.hpp"
#include "work_team.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>
#include <unistd.h>

namespace {

// The end of a range that goes to the end of the file.
constexpr uint64_t TOUT_LE_FICHIER = UINT64_MAX;
// Bytes read at a time when looking for the newline that ends a chunk.
constexpr size_t TAILLE_RECHERCHE = 4096;

// A token as the scan of its chunk answered it, packed: the times after it
// (S_APRES_TOKEN's temps) are those of the chunk, scanned as a file of its
// own.
struct S_TOKEN_LU {
    const char* label;
    uint64_t debut_token;
    int32_t nombre;
    int32_t dernier;
    int32_t base;
    uint8_t code;  // the token's code less 256; 0: the end of the chunk
    T_ORIGINE_TEMPS origine_dernier;
    T_ORIGINE_TEMPS origine_base;
};

// What the scan of one chunk leaves: its tokens, ended by a token 0 unless
// the scan failed, then with the failure and the times it met it with.
struct S_MORCEAU_LU {
    std::vector<S_TOKEN_LU> tokens;
    std::exception_ptr erreur;
    S_TEMPS_FICHIER temps_a_l_erreur;
    bool fin_de_flux;  // the end of the file is in the chunk
};

enum T_ETAT_MORCEAU : int { MORCEAU_LIBRE, MORCEAU_PRIS, MORCEAU_LU };

struct S_PLACE_MORCEAU {
    S_MORCEAU_LU morceau;
    uint64_t debut = 0;
    uint64_t fin = 0;
    int etat = MORCEAU_LIBRE;
};

}  // namespace

struct S_LECTURE_MORCEAUX {
    int fichier;  // borrowed
    uint64_t premier_octet;
    uint64_t taille_morceau;
    S_LECTEUR_ROD* lecteur;  // the parsing thread's, borrowed
    S_MAGASIN_LABELS* magasin;  // borrowed
    // The helpers and the parse meet under the team's lock: a place freed
    // wakes the helpers, a chunk scanned the parse. The helpers' readers
    // stop when the parse is over.
    S_EQUIPE* equipe;
    // Chunks are taken in order, at most fenetre ahead of the one the parse
    // reads; chunk k has place k % fenetre. A chunk's range is settled as it
    // is taken: it ends after the first newline at or after its nominal end
    // (and its start); the last one goes to the end of the file.
    uint64_t nb_morceaux;
    uint64_t prochain = 0;
    uint64_t debut_prochain;
    uint64_t courant = 0;
    uint64_t fenetre;
    std::unique_ptr<S_PLACE_MORCEAU[]> places;
    // The parse's side: the chunk it reads once scanned, its next token, and
    // the file's times at the chunk's start.
    S_MORCEAU_LU* pret = nullptr;
    size_t position = 0;
    S_TEMPS_FICHIER temps_avant = temps_au_debut_du_fichier();
};

namespace {

constexpr int CODE_DE_BASE = 256;

int code_de(const S_TOKEN_LU& token)
{
    return token.code ? CODE_DE_BASE + token.code : 0;
}

S_TEMPS_FICHIER temps_de(const S_TOKEN_LU& token)
{
    return S_TEMPS_FICHIER{{token.dernier, token.origine_dernier}, {token.base, token.origine_base}};
}

S_TOKEN_LU token_lu(int code, const S_LIGNE_ROD& ligne, const S_LECTEUR_ROD* lecteur)
{
    return S_TOKEN_LU{ligne.label,
                      lecteur->debut_token,
                      ligne.nombre,
                      lecteur->temps.dernier.valeur,
                      lecteur->temps.base.valeur,
                      uint8_t(code ? code - CODE_DE_BASE : 0),
                      lecteur->temps.dernier.origine,
                      lecteur->temps.base.origine};
}

// The offset after the first newline at or after octet, TOUT_LE_FICHIER
// when there is none or it cannot be read: the chunk before then goes to
// the end of the file, and meets a read failure itself.
uint64_t debut_de_ligne_apres(int fichier, uint64_t octet)
{
    char tampon[TAILLE_RECHERCHE];
    for (;;) {
        const ssize_t lus = pread(fichier, tampon, TAILLE_RECHERCHE, off_t(octet));
        if (lus < 0 && errno == EINTR)
            continue;
        if (lus <= 0)
            return TOUT_LE_FICHIER;
        if (const void* fin_de_ligne = std::memchr(tampon, '\n', size_t(lus)))
            return octet + uint64_t(static_cast<const char*>(fin_de_ligne) - tampon) + 1;
        octet += uint64_t(lus);
    }
}

// Under the lock: chunk prochain is taken, its range settled.
uint64_t prend_morceau(S_LECTURE_MORCEAUX* lecture, uint64_t* debut, uint64_t* fin)
{
    const uint64_t k = lecture->prochain++;
    *debut = lecture->debut_prochain;
    *fin = TOUT_LE_FICHIER;
    if (k + 1 < lecture->nb_morceaux)
        *fin = debut_de_ligne_apres(
            lecture->fichier, std::max(lecture->premier_octet + (k + 1) * lecture->taille_morceau, *debut));
    if (*fin == TOUT_LE_FICHIER)
        lecture->nb_morceaux = k + 1;
    lecture->debut_prochain = *fin;
    S_PLACE_MORCEAU& place = lecture->places[k % lecture->fenetre];
    place.debut = *debut;
    place.fin = *fin;
    place.etat = MORCEAU_PRIS;
    return k;
}

void marque_lu(S_LECTURE_MORCEAUX* lecture, uint64_t k)
{
    {
        std::lock_guard<std::mutex> garde(lecture->equipe->verrou);
        lecture->places[k % lecture->fenetre].etat = MORCEAU_LU;
    }
    lecture->equipe->pour_appelant.notify_one();
}

// Scans the bytes [debut, fin) of the file (borrowed) into morceau with the
// reader (borrowed): debut is a line start, fin one or past the end of the
// file. The failures of the scan, a stop asked included, go into morceau.
void scanne_morceau(S_LECTEUR_ROD* lecteur, int fichier, uint64_t debut, uint64_t fin, S_MORCEAU_LU* morceau)
{
    // The tokens grow in a vector of the scanning thread's own (the room of
    // the place's, taken and given back): the places share cache lines.
    std::vector<S_TOKEN_LU> tokens = std::move(morceau->tokens);
    tokens.clear();
    morceau->erreur = nullptr;
    morceau->fin_de_flux = false;
    lecteur->temps = temps_au_debut_du_fichier();
    try {
        relance_plage(lecteur, fichier, debut, fin);
        S_LIGNE_ROD ligne{};
        int code;
        do {
            code = lit_token(lecteur, &ligne);
            tokens.push_back(token_lu(code, ligne, lecteur));
        } while (code);
        morceau->fin_de_flux = fin_du_fichier_lue(lecteur);
    } catch (...) {
        morceau->erreur = std::current_exception();
        morceau->temps_a_l_erreur = lecteur->temps;
    }
    morceau->tokens = std::move(tokens);
}

// A member of the reading's team: the next chunks, until none is left.
void aide(S_LECTURE_MORCEAUX* lecture)
{
    S_EQUIPE& equipe = *lecture->equipe;
    S_LECTEUR_ROD lecteur = lecteur_vide();
    lecteur.arret = equipe.arret();
    lecteur.magasin = lecture->magasin;
    std::unique_ptr<S_LECTEUR_ROD, void (*)(S_LECTEUR_ROD*)> garde_lecteur(&lecteur, libere_lecteur);
    for (;;) {
        uint64_t k, debut, fin;
        {
            std::unique_lock<std::mutex> garde(equipe.verrou);
            equipe.attend(equipe.pour_ouvriers, garde, [lecture] {
                return lecture->prochain >= lecture->nb_morceaux ||
                       lecture->prochain < lecture->courant + lecture->fenetre;
            });
            if (lecture->prochain >= lecture->nb_morceaux)
                return;
            k = prend_morceau(lecture, &debut, &fin);
        }
        scanne_morceau(&lecteur, lecture->fichier, debut, fin, &lecture->places[k % lecture->fenetre].morceau);
        marque_lu(lecture, k);
    }
}

// The chunk the parse reads, scanned by a helper, else by the parsing
// reader now. A helper's scan that failed is done again by the parsing
// reader, whose failure is the one a reader of the whole file meets.
S_MORCEAU_LU* morceau_courant(S_LECTURE_MORCEAUX* lecture)
{
    if (lecture->pret)
        return lecture->pret;
    const uint64_t k = lecture->courant;
    S_PLACE_MORCEAU& place = lecture->places[k % lecture->fenetre];
    S_EQUIPE& equipe = *lecture->equipe;
    std::unique_lock<std::mutex> garde(equipe.verrou);
    if (lecture->prochain == k) {
        uint64_t debut, fin;
        prend_morceau(lecture, &debut, &fin);
        garde.unlock();
        scanne_morceau(lecture->lecteur, lecture->fichier, debut, fin, &place.morceau);
        marque_lu(lecture, k);
    } else {
        equipe.attend(equipe.pour_appelant, garde, [&place] { return place.etat == MORCEAU_LU; });
        garde.unlock();
        if (lecture->lecteur->arret && lecture->lecteur->arret->load(std::memory_order_relaxed))
            throw S_ARRET_LECTURE{};
        if (place.morceau.erreur)
            scanne_morceau(lecture->lecteur, lecture->fichier, place.debut, place.fin, &place.morceau);
    }
    lecture->pret = &place.morceau;
    lecture->position = 0;
    return lecture->pret;
}

// The tokens of the chunk read are dropped and its place given to a chunk
// ahead, which reuses their room.
void passe_au_morceau_suivant(S_LECTURE_MORCEAUX* lecture)
{
    lecture->pret->tokens.clear();
    lecture->pret->erreur = nullptr;
    lecture->pret = nullptr;
    {
        std::lock_guard<std::mutex> garde(lecture->equipe->verrou);
        lecture->places[lecture->courant % lecture->fenetre].etat = MORCEAU_LIBRE;
        ++lecture->courant;
    }
    lecture->equipe->pour_ouvriers.notify_one();
}

// The next token of the file in the chunks, not taken, the ends of chunks
// passed; null where a scan failed.
const S_TOKEN_LU* token_en_vue(S_LECTURE_MORCEAUX* lecture)
{
    for (;;) {
        S_MORCEAU_LU* morceau = morceau_courant(lecture);
        if (lecture->position == morceau->tokens.size())
            return nullptr;
        const S_TOKEN_LU* token = &morceau->tokens[lecture->position];
        if (code_de(*token) != 0 || morceau->fin_de_flux)
            return token;
        lecture->temps_avant = temps_apres(temps_de(*token), lecture->temps_avant);
        passe_au_morceau_suivant(lecture);
    }
}

bool en_fin_de_morceau(const S_LECTURE_MORCEAUX* lecture)
{
    const S_MORCEAU_LU* morceau = lecture->pret;
    return lecture->position < morceau->tokens.size() && code_de(morceau->tokens[lecture->position]) == 0 &&
           !morceau->fin_de_flux;
}

}  // namespace

bool vaut_d_etre_coupe(uint64_t taille, uint64_t debut, const S_REGLAGES_MORCEAUX& reglages)
{
    return reglages.nb_ouvriers > 1 && taille > debut && taille - debut >= 2 * reglages.taille_morceau;
}

void lit_en_morceaux(int fichier, uint64_t debut, uint64_t taille, const S_REGLAGES_MORCEAUX& reglages,
                     S_LECTEUR_ROD* lecteur, const std::function<void(S_LECTURE_MORCEAUX* lecture)>& analyse)
{
    std::unique_ptr<S_LECTURE_MORCEAUX> lecture(new S_LECTURE_MORCEAUX);
    lecture->fichier = fichier;
    lecture->premier_octet = debut;
    lecture->taille_morceau = std::max<uint64_t>(reglages.taille_morceau, 1);
    lecture->lecteur = lecteur;
    lecture->magasin = lecteur->magasin;
    lecture->nb_morceaux = std::max<uint64_t>((taille - debut) / lecture->taille_morceau, 1);
    lecture->debut_prochain = debut;
    // Two places for each thread: a helper that has scanned its chunk goes
    // on with the next while the parse has yet to take the one before.
    lecture->fenetre = 2 * uint64_t(std::max<uint32_t>(reglages.nb_ouvriers, 1));
    lecture->places.reset(new S_PLACE_MORCEAU[lecture->fenetre]);
    // The calling thread parses, the members help; a member that does not
    // start leaves its chunks to the parsing thread.
    S_EQUIPE equipe(reglages.nb_ouvriers);
    lecture->equipe = &equipe;
    equipe.travaille(equipe.taille(), [&](uint32_t ouvrier) {
        if (ouvrier)
            aide(lecture.get());
        else
            analyse(lecture.get());
    });
}

int token_des_morceaux(S_LECTURE_MORCEAUX* lecture, S_LIGNE_ROD* valeur_token, S_APRES_TOKEN* apres)
{
    const S_TOKEN_LU* token = token_en_vue(lecture);
    if (!token)
        std::rethrow_exception(lecture->pret->erreur);
    const int code = code_de(*token);
    *valeur_token = S_LIGNE_ROD{token->label, token->nombre};
    apres->temps = temps_apres(temps_de(*token), lecture->temps_avant);
    // After a CH run's token the parser has seen the base set to the latest
    // time; the line read ahead may only change the latest time.
    apres->temps_de_fin =
        code == TOKEN_CH ? S_TEMPS_FICHIER{apres->temps.base, apres->temps.base} : apres->temps;
    apres->debut_token = token->debut_token;
    ++lecture->position;
    // A CH run that ends its chunk goes on in the next, or the line after it
    // is there: one reader would have read it ahead of the run's token.
    while (code == TOKEN_CH && en_fin_de_morceau(lecture)) {
        const S_TOKEN_LU* suivant = token_en_vue(lecture);
        if (!suivant) {
            apres->temps = temps_apres(lecture->pret->temps_a_l_erreur, lecture->temps_avant);
            break;
        }
        apres->temps = temps_apres(temps_de(*suivant), lecture->temps_avant);
        if (code_de(*suivant) != TOKEN_CH)
            break;
        ++lecture->position;
    }
    return code;
}
