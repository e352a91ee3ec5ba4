// The packed blobs and the campaign times of zirozev-history.
#include "history/packing.h"
#include "history/times.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Paquets, ValeursAllerEtRetour)
{
    const struct {
        const char* nom;
        std::vector<uint8_t> presents;
        std::vector<int64_t> valeurs;
        size_t octets;  // the blob's size
    } cas[] = {
        {"no key", {}, {}, 0},
        {"small numbers take a byte each", {1, 1, 1, 1}, {0, 1, -1, 63}, 1 + 4},
        {"absent values take no byte", {1, 0, 0, 0, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 0, 0, 0, 6}, 2 + 2},
        {"the extremes", {1, 1}, {INT64_MIN, INT64_MAX}, 1 + 20},
        {"milliseconds", {1, 1, 1}, {999, 12000, 86400000}, 1 + 2 + 3 + 4},
    };
    for (const auto& c : cas) {
        const std::string blob = empaquette_valeurs(c.presents, c.valeurs);
        EXPECT_EQ(blob.size(), c.octets) << c.nom;
        std::vector<uint8_t> presents;
        std::vector<int64_t> valeurs;
        ASSERT_TRUE(depaquette_valeurs(blob, c.presents.size(), presents, valeurs)) << c.nom;
        EXPECT_EQ(presents, c.presents) << c.nom;
        for (size_t k = 0; k < valeurs.size(); ++k)
            if (c.presents[k]) {
                EXPECT_EQ(valeurs[k], c.valeurs[k]) << c.nom << " " << k;
            }
        // A blob read for another count of keys, or cut short, does not read.
        EXPECT_FALSE(depaquette_valeurs(blob, c.presents.size() + 9, presents, valeurs)) << c.nom;
        if (!blob.empty()) {
            EXPECT_FALSE(depaquette_valeurs(blob.substr(0, blob.size() - 1), c.presents.size(), presents, valeurs))
                << c.nom;
        }
    }
}

TEST(Paquets, ClesAllerEtRetour)
{
    const std::vector<uint64_t> ids = {1, 2, 3, 4, 100, 7, uint64_t(1) << 40, 0};
    const std::string blob = empaquette_cles(ids);
    // Ids that follow each other take a byte each.
    EXPECT_EQ(empaquette_cles({1, 2, 3, 4, 5}).size(), 5u);
    std::vector<uint64_t> lus;
    ASSERT_TRUE(depaquette_cles(blob, ids.size(), lus));
    EXPECT_EQ(lus, ids);
    EXPECT_FALSE(depaquette_cles(blob, ids.size() - 1, lus));
    EXPECT_FALSE(depaquette_cles(blob + "\x80", ids.size(), lus));
    // An overlong varint does not read.
    std::string_view trop_long = "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f";
    uint64_t n;
    EXPECT_FALSE(lit_varint(trop_long, &n));
}

TEST(Temps, LectureEtEcriture)
{
    const struct {
        const char* texte;
        bool valide;
        const char* ecrit;
    } cas[] = {
        {"2027-01-05", true, "2027-01-05T00:00:00Z"},
        {"2027-01-05T22:30", true, "2027-01-05T22:30:00Z"},
        {"2027-01-05 22:30:15", true, "2027-01-05T22:30:15Z"},
        {"2027-01-05T22:30:15.5Z", true, "2027-01-05T22:30:15.5Z"},
        {"2027-01-05T22:30:15,000001Z", true, "2027-01-05T22:30:15.000001Z"},
        {"2027-01-05T00:30:00+01:00", true, "2027-01-04T23:30:00Z"},
        {"2027-01-05T23:30:00-0130", true, "2027-01-06T01:00:00Z"},
        {"2027-01-05T23:30:00+05", true, "2027-01-05T18:30:00Z"},
        {"2024-02-29", true, "2024-02-29T00:00:00Z"},
        {"1969-12-31T23:59:59.9Z", true, "1969-12-31T23:59:59.9Z"},
        {"0001-01-01", true, "0001-01-01T00:00:00Z"},
        {"2023-02-29", false, ""},
        {"2027-13-01", false, ""},
        {"2027-01-05T24:00", false, ""},
        {"2027-01-05T22:30:15.1234567", false, ""},
        {"2027-01-05T22:30:15.", false, ""},
        {"2027-01-05T22", false, ""},
        {"2027-1-5", false, ""},
        {"2027-01-05Z", false, ""},
        {"2027-01-05T22:30Zx", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cas) {
        int64_t microsecondes = 0;
        EXPECT_EQ(analyse_temps(c.texte, &microsecondes), c.valide) << c.texte;
        if (c.valide) {
            EXPECT_EQ(ecrit_temps(microsecondes), c.ecrit) << c.texte;
        }
    }
}

}  // namespace
