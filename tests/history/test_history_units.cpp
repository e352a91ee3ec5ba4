// The packed blobs and the campaign times of zirozev-history.
#include "compare/distributions.h"
#include "history/change_points.h"
#include "history/packing.h"
#include "history/times.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// The size check pins the stored format, and the round trip checks what comes back, so a change of
// encoding that still reads its own output fails here too.
TEST(Paquets, ValeursAllerEtRetour)
{
    const struct {
        const char* nom;
        std::vector<uint8_t> presents;
        std::vector<int64_t> valeurs;
        // Written as presence bytes plus value bytes. Presence takes a bit per key, rounded up, so
        // 9 keys need 2 bytes. The value sizes match varints of sign-folded numbers: 63 becomes
        // 126 and fits 7 bits, 12000 becomes 24000 and needs 3 bytes, and each extreme needs 10.
        size_t octets;  // the blob's size
    } cas[] = {
        {"no key", {}, {}, 0},
        {"small numbers take a byte each", {1, 1, 1, 1}, {0, 1, -1, 63}, 1 + 4},
        {"absent values take no byte", {1, 0, 0, 0, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 0, 0, 0, 6}, 2 + 2},
        {"the extremes", {1, 1}, {INT64_MIN, INT64_MAX}, 1 + 20},
        {"milliseconds", {1, 1, 1}, {999, 12000, 86400000}, 1 + 2 + 3 + 4},
    };
    // The wrong count below is 9 too many because that always calls for at least one more presence
    // byte; 4 keys and 5 keys would both fit in one.
    for (const auto& c : cas) {
        const std::string blob = empaquette_valeurs(c.presents, c.valeurs);
        EXPECT_EQ(blob.size(), c.octets) << c.nom;
        std::vector<uint8_t> presents;
        std::vector<int64_t> valeurs;
        ASSERT_TRUE(depaquette_valeurs(blob, c.presents.size(), presents, valeurs)) << c.nom;
        EXPECT_EQ(presents, c.presents) << c.nom;
        // The blob carries nothing for an absent key, so only present values can be compared.
        for (size_t k = 0; k < valeurs.size(); ++k)
            if (c.presents[k]) {
                EXPECT_EQ(valeurs[k], c.valeurs[k]) << c.nom << " " << k;
            }
        // A blob read for another count of keys, or cut short, does not read.
        EXPECT_FALSE(depaquette_valeurs(blob, c.presents.size() + 9, presents, valeurs)) << c.nom;
        // An empty blob has no byte to drop: size() - 1 would wrap around, substr would return the
        // same empty blob, and that reads well for zero keys.
        if (!blob.empty()) {
            EXPECT_FALSE(depaquette_valeurs(blob.substr(0, blob.size() - 1), c.presents.size(), presents, valeurs))
                << c.nom;
        }
    }
}

TEST(Paquets, ClesAllerEtRetour)
{
    // The ids are not sorted: 100 to 7 and 2^40 to 0 go down, so the order itself has to survive.
    const std::vector<uint64_t> ids = {1, 2, 3, 4, 100, 7, uint64_t(1) << 40, 0};
    const std::string blob = empaquette_cles(ids);
    // Ids that follow each other take a byte each.
    EXPECT_EQ(empaquette_cles({1, 2, 3, 4, 5}).size(), 5u);
    std::vector<uint64_t> lus;
    ASSERT_TRUE(depaquette_cles(blob, ids.size(), lus));
    EXPECT_EQ(lus, ids);
    // Reading must use up the whole blob: one id fewer leaves bytes over, and so does a byte added
    // at the end.
    EXPECT_FALSE(depaquette_cles(blob, ids.size() - 1, lus));
    EXPECT_FALSE(depaquette_cles(blob + "\x80", ids.size(), lus));
    // An overlong varint does not read.
    std::string_view trop_long = "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f";
    // Nine varint bytes carry 63 bits, which leaves room for a single bit in the tenth; 0x7f there
    // brings seven.
    uint64_t n;
    EXPECT_FALSE(lit_varint(trop_long, &n));
}

TEST(Temps, LectureEtEcriture)
{
    const struct {
        const char* texte;
        bool valide;
        // Always in UTC, whatever the offset read: 00:30 at +01:00 falls on the day before, 23:30
        // at -0130 on the day after. Unused when the text is refused.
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

TEST(Ruptures, Cas)
{
    // Noise of a fixed pattern around 1: no change anywhere.
    std::vector<double> bruit;
    // 7919 % 13 is 2, so the residues run through 0 to 12 and the points stay within 0.95 and
    // 1.05, the same at each run.
    for (int k = 0; k < 40; ++k)
        bruit.push_back(1 + 0.05 * ((k * 7919) % 13 - 6) / 6.0);
    std::vector<double> marche = bruit;
    for (int k = 25; k < 40; ++k)
        marche[size_t(k)] += 0.4;
    std::vector<double> deux_marches = marche;
    // Lowers the last part as well, so the levels are about 1, then 0.7 from 10, then 1.1 from 25.
    for (int k = 10; k < 40; ++k)
        deux_marches[size_t(k)] -= 0.3;
    const struct {
        const char* nom;
        std::vector<double> y;
        // Index of the first point after each change, in increasing order, as the vectors are
        // compared whole.
        std::vector<uint32_t> positions;
    } cas[] = {
        {"no point", {}, {}},
        {"too short to split", {1, 1, 1, 5, 5}, {}},
        {"constant", std::vector<double>(30, 6), {}},
        {"sides without spread", {6, 6, 6, 7, 7, 7}, {3}},
        {"noise", bruit, {}},
        {"one step", marche, {25}},
        {"two steps", deux_marches, {10, 25}},
    };
    for (const auto& c : cas) {
        std::vector<uint32_t> positions;
        for (const S_POINT_DE_RUPTURE& rupture : trouve_ruptures(c.y, 0.01)) {
            positions.push_back(rupture.position);
            EXPECT_LT(rupture.p, 0.01) << c.nom;
        }
        EXPECT_EQ(positions, c.positions) << c.nom;
    }
    // Equal sides, whatever the rounding of their means.
    const std::vector<double> egaux(7, 0.1);
    // Summing 0.1 three times gives slightly more than 0.3, so the means of 3 and of 4 points can
    // differ in their last bit. With no spread to weigh it against, that difference must not count
    // as a change.
    EXPECT_EQ(p_de_rupture(egaux, 0, 3, 7), 1.0);
}

TEST(Ruptures, LoiDeStudent)
{
    // Two-sided tails against known quantiles.
    const struct {
        // At t = 0 the two tails hold the whole distribution, hence 1; at infinity they hold
        // nothing.
        double t, ddl, p;
    } cas[] = {
        {12.706204736, 1, 0.05}, {2.776445105, 4, 0.05}, {2.042272456, 30, 0.05},
        {3.169272673, 10, 0.01}, {0, 5, 1}, {INFINITY, 3, 0},
    };
    for (const auto& c : cas)
        EXPECT_NEAR(p_student_bilateral(c.t, loi_student(c.ddl)), c.p, 1e-9) << c.t << " " << c.ddl;
}

}  // namespace
