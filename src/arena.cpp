#include "arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Each block starts with this header; the room behind it is carved: records
// from its start up, texts from its end down.
struct S_BLOC_ARENE {
    S_BLOC_ARENE* suivant;
    alignas(std::max_align_t) char debut[1];
};

namespace {

// Large enough that a per-file tree of millions of elements takes few
// blocks, small enough that a tiny report file costs little.
constexpr size_t TAILLE_BLOC = 256 * 1024;
// A request larger than this gets a block of its own.
constexpr size_t GRANDE_DEMANDE = TAILLE_BLOC / 4;
constexpr size_t ALIGNEMENT = alignof(void*);

S_BLOC_ARENE* nouveau_bloc(size_t place)
{
    auto* bloc = static_cast<S_BLOC_ARENE*>(std::malloc(offsetof(S_BLOC_ARENE, debut) + place));
    if (!bloc)
        throw std::bad_alloc();
    return bloc;
}

// A block of its own for a large request, linked behind the first block so
// that the free room of that one is kept.
char* bloc_a_part(S_ARENE_ROD* arene, size_t taille)
{
    S_BLOC_ARENE* bloc = nouveau_bloc(taille);
    if (arene->blocs) {
        bloc->suivant = arene->blocs->suivant;
        arene->blocs->suivant = bloc;
    } else {
        bloc->suivant = nullptr;
        arene->blocs = bloc;
        arene->libre = arene->fin = bloc->debut + taille;
    }
    return bloc->debut;
}

// A fresh first block; what was left of the previous one is given up.
void nouveau_premier_bloc(S_ARENE_ROD* arene)
{
    S_BLOC_ARENE* bloc = nouveau_bloc(TAILLE_BLOC);
    bloc->suivant = arene->blocs;
    arene->blocs = bloc;
    arene->libre = bloc->debut;
    arene->fin = bloc->debut + TAILLE_BLOC;
}

}  // namespace

void* alloue_arene(S_ARENE_ROD* arene, size_t taille)
{
    taille = (taille + ALIGNEMENT - 1) & ~(ALIGNEMENT - 1);
    if (taille > GRANDE_DEMANDE)
        return bloc_a_part(arene, taille);
    if (size_t(arene->fin - arene->libre) < taille)
        nouveau_premier_bloc(arene);
    void* place = arene->libre;
    arene->libre += taille;
    return place;
}

char* copie_texte_arene(S_ARENE_ROD* arene, const char* texte, size_t longueur)
{
    char* copie;
    if (longueur >= GRANDE_DEMANDE) {
        copie = bloc_a_part(arene, longueur + 1);
    } else {
        if (size_t(arene->fin - arene->libre) <= longueur)
            nouveau_premier_bloc(arene);
        arene->fin -= longueur + 1;
        copie = arene->fin;
    }
    std::memcpy(copie, texte, longueur);
    copie[longueur] = '\0';
    return copie;
}

void adopte_arene(S_ARENE_ROD* preneur, S_ARENE_ROD* donneur)
{
    if (!donneur->blocs)
        return;
    if (preneur->blocs) {
        // The donor's blocks go behind the taker's first one: the taker goes
        // on carving where it was.
        S_BLOC_ARENE* dernier = donneur->blocs;
        while (dernier->suivant)
            dernier = dernier->suivant;
        dernier->suivant = preneur->blocs->suivant;
        preneur->blocs->suivant = donneur->blocs;
    } else {
        *preneur = *donneur;
    }
    *donneur = S_ARENE_ROD{nullptr, nullptr, nullptr};
}

void libere_arene(S_ARENE_ROD* arene)
{
    for (S_BLOC_ARENE* bloc = arene->blocs; bloc;) {
        S_BLOC_ARENE* suivant = bloc->suivant;
        std::free(bloc);
        bloc = suivant;
    }
    *arene = S_ARENE_ROD{nullptr, nullptr, nullptr};
}
