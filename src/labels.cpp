#include "labels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Parts of the store, each with its own lock, chosen by the label's hash:
// threads that parse at the same time seldom wait for each other.
constexpr size_t NB_PARTS = 64;
// Must be a power of two: place_de wraps with a mask, and doubling keeps it so.
constexpr size_t CAPACITE_INITIALE = 1024;

// A label of the store.
struct S_LABEL {
    const char* texte;
    uint32_t empreinte;
    uint32_t longueur;
};

struct alignas(64) S_PART {
    std::mutex verrou;
    S_LABEL* table = nullptr;  // open addressing, power-of-two size
    size_t capacite = 0;
    size_t nombre = 0;
    S_ARENE_ROD arene{};
};

uint64_t huit_octets(const char* texte)
{
    uint64_t mot;
    std::memcpy(&mot, texte, sizeof mot);
    return mot;
}

uint32_t quatre_octets(const char* texte)
{
    uint32_t mot;
    std::memcpy(&mot, texte, sizeof mot);
    return mot;
}

uint64_t melange(uint64_t valeur)
{
    valeur = (valeur ^ (valeur >> 32)) * 0xd6e8feb86659fd93u;
    return valeur ^ (valeur >> 32);
}

// Labels are short: read eight bytes at a time, the last eight (or four)
// overlapping the ones before, each word mixed in by a multiplication; up to
// sixteen bytes, the two words are mixed side by side.
uint32_t empreinte_de(const char* texte, size_t longueur)
{
    uint64_t empreinte = 0x9e3779b97f4a7c15u ^ longueur;
    if (longueur > 16) {
        for (size_t i = 0; i + 8 < longueur; i += 8)
            empreinte = melange(empreinte ^ huit_octets(texte + i));
        empreinte ^= huit_octets(texte + longueur - 8);
    } else if (longueur >= 8) {
        empreinte ^= huit_octets(texte) * 0xc2b2ae3d27d4eb4fu ^ huit_octets(texte + longueur - 8);
    } else if (longueur >= 4) {
        empreinte ^= quatre_octets(texte) | uint64_t(quatre_octets(texte + longueur - 4)) << 32;
    } else if (longueur > 0) {
        empreinte ^= uint64_t(static_cast<unsigned char>(texte[0])) << 16 |
                     uint64_t(static_cast<unsigned char>(texte[longueur / 2])) << 8 |
                     static_cast<unsigned char>(texte[longueur - 1]);
    }
    return uint32_t(melange(empreinte));
}

// The same bytes, compared as the hash read them.
inline __attribute__((always_inline)) bool memes_octets(const char* a, const char* b, size_t longueur)
{
    if (longueur >= 8) {
        for (size_t i = 0; i + 8 < longueur; i += 8)
            if (huit_octets(a + i) != huit_octets(b + i))
                return false;
        return huit_octets(a + longueur - 8) == huit_octets(b + longueur - 8);
    }
    if (longueur >= 4)
        return quatre_octets(a) == quatre_octets(b) &&
               quatre_octets(a + longueur - 4) == quatre_octets(b + longueur - 4);
    for (size_t i = 0; i < longueur; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool meme_texte(const S_LABEL& label, uint32_t empreinte, const char* texte, size_t longueur)
{
    return label.texte && label.empreinte == empreinte && label.longueur == longueur &&
           memes_octets(label.texte, texte, longueur);
}

// The entry of a table (power-of-two capacity) that holds the text, or the
// empty one where it goes.
S_LABEL& place_de(S_LABEL* table, size_t capacite, uint32_t empreinte, const char* texte, size_t longueur)
{
    size_t place = empreinte / NB_PARTS & (capacite - 1);
    while (table[place].texte && !meme_texte(table[place], empreinte, texte, longueur))
        place = (place + 1) & (capacite - 1);
    return table[place];
}

// Doubles the table of the part; its entries keep their texts.
void double_table(S_PART* part)
{
    const size_t capacite = part->capacite ? 2 * part->capacite : CAPACITE_INITIALE;
    auto* table = static_cast<S_LABEL*>(std::calloc(capacite, sizeof(S_LABEL)));
    if (!table)
        throw std::bad_alloc();
    for (size_t i = 0; i < part->capacite; ++i) {
        const S_LABEL& entree = part->table[i];
        if (entree.texte)
            place_de(table, capacite, entree.empreinte, entree.texte, entree.longueur) = entree;
    }
    std::free(part->table);
    part->table = table;
    part->capacite = capacite;
}

}  // namespace

struct S_MAGASIN_LABELS {
    S_PART parts[NB_PARTS];
};

namespace {

// The label from the store, where the thread's cache did not have it; apart
// from label_unique, whose hits need none of its lock.
__attribute__((noinline)) S_LABEL label_du_magasin(S_MAGASIN_LABELS* magasin, uint32_t empreinte,
                                                   const char* texte, size_t longueur)
{
    S_PART* part = &magasin->parts[empreinte % NB_PARTS];
    std::lock_guard<std::mutex> garde(part->verrou);
    if (2 * (part->nombre + 1) > part->capacite)
        double_table(part);
    S_LABEL& label = place_de(part->table, part->capacite, empreinte, texte, longueur);
    if (!label.texte) {
        label = {copie_texte_arene(&part->arene, texte, longueur), empreinte, uint32_t(longueur)};
        ++part->nombre;
    }
    return label;
}

}  // namespace

S_MAGASIN_LABELS* cree_magasin_labels()
{
    return new S_MAGASIN_LABELS;
}

const char* label_unique(S_MAGASIN_LABELS* magasin, S_CACHE_LABELS* cache, const char* texte,
                             size_t longueur)
{
    constexpr size_t EN_TETE = S_CACHE_LABELS::OCTETS_EN_TETE;
    const uint32_t empreinte = empreinte_de(texte, longueur);
    S_CACHE_LABELS::S_ENTREE& deja_vue =
        cache->entrees[empreinte % (sizeof cache->entrees / sizeof cache->entrees[0])];
    if (deja_vue.texte && deja_vue.empreinte == empreinte && deja_vue.longueur == longueur &&
        memes_octets(longueur <= EN_TETE ? deja_vue.tete : deja_vue.texte, texte, longueur))
        return deja_vue.texte;
    const S_LABEL label = label_du_magasin(magasin, empreinte, texte, longueur);
    deja_vue.texte = label.texte;
    deja_vue.empreinte = empreinte;
    deja_vue.longueur = uint32_t(longueur);
    std::memcpy(deja_vue.tete, texte, std::min(longueur, EN_TETE));
    return label.texte;
}

void detruit_magasin_labels(S_MAGASIN_LABELS* magasin, S_ARENE_ROD* preneur)
{
    if (!magasin)
        return;
    for (S_PART& part : magasin->parts) {
        if (preneur)
            adopte_arene(preneur, &part.arene);
        else
            libere_arene(&part.arene);
        std::free(part.table);
    }
    delete magasin;
}
