// The store of labels: one pointer per text, whatever cache a thread
// looks it up through.
#include "labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct S_FIN_MAGASIN {
    void operator()(S_MAGASIN_LABELS* magasin) const { detruit_magasin_labels(magasin, nullptr); }
};

// Texts alike but for one byte, one length or one bit, at every place: the
// words the hash and the comparison read, around the bytes a cache entry
// keeps beside it, and past the 79 bytes a parameter keeps.
std::vector<std::string> textes_voisins()
{
    std::vector<std::string> textes;
    for (size_t longueur = 0; longueur <= 100; ++longueur) {
        const std::string base(longueur, 'a');
        textes.push_back(base);
        for (size_t i = 0; i < longueur; ++i) {
            std::string autre = base;
            autre[i] = 'b';
            textes.push_back(autre);
            autre[i] = char('a' ^ 0x80);
            textes.push_back(autre);
        }
    }
    textes.push_back(std::string("a\0b", 3));
    textes.push_back(std::string("a\0c", 3));
    return textes;
}

TEST(Labels, UnPointeurParTexte)
{
    std::unique_ptr<S_MAGASIN_LABELS, S_FIN_MAGASIN> magasin(cree_magasin_labels());
    // Two threads' caches, and a cache far smaller than the texts: the
    // entries are replaced over and over.
    auto premier = std::make_unique<S_CACHE_LABELS>();
    auto second = std::make_unique<S_CACHE_LABELS>();
    const std::vector<std::string> textes = textes_voisins();
    std::vector<const char*> labels;
    std::set<const char*> distincts;
    for (const std::string& texte : textes) {
        const char* label = label_unique(magasin.get(), premier.get(), texte.data(), texte.size());
        EXPECT_EQ(std::string(label, texte.size()), texte);
        EXPECT_EQ(label[texte.size()], '\0');
        labels.push_back(label);
        distincts.insert(label);
    }
    EXPECT_EQ(distincts.size(), std::set<std::string>(textes.begin(), textes.end()).size());
    for (int tour = 0; tour < 2; ++tour)
        for (size_t i = 0; i < textes.size(); ++i) {
            // The text looked up from a copy elsewhere, through either cache.
            const std::string copie = textes[i];
            S_CACHE_LABELS* cache = (i + tour) % 2 ? premier.get() : second.get();
            EXPECT_EQ(label_unique(magasin.get(), cache, copie.data(), copie.size()), labels[i]) << copie;
        }
}

}  // namespace
