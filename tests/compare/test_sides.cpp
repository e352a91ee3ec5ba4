// The sides chosen by shell patterns of the report files' names.
#include "compare/sides.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs repartit_par_motifs on a table of file names and shell patterns and compares the split with
// the expected one. The expected issue decides which other fields are checked: the two run lists
// for faite, the pattern for motif_sans_fichier, the file index for the other outcomes. Fields
// that an outcome does not check hold fillers such as 0 or nullptr.
struct CasRepartition {
    const char* nom;
    std::vector<std::string> fichiers;
    std::vector<const char*> references, candidats;
    T_REPARTITION issue;
    // Indices into fichiers, in ascending order: in the first row base/run10.rod and base/run2.rod
    // give {1, 2}.
    std::vector<uint32_t> runs_references, runs_candidats;
    uint32_t fichier;     // the file in question
    const char* motif;    // the pattern in question
};

TEST(Cotes, RepartitionParMotifs)
{
    using R = T_REPARTITION;
    const std::vector<CasRepartition> table = {
        {"chaque cote par son repertoire, les runs dans l'ordre de la ligne de commande",
         {"new/run1.rod", "base/run10.rod", "base/run2.rod", "new/run2.rod"}, {"base/*"}, {"new/*"}, R::faite,
         {1, 2}, {0, 3}, 0, nullptr},
        {"'*' passe les '/' et un '.' en tete", {"./ci/base/a.rod", ".cache/b.rod"}, {"*/base/*"}, {"*b.rod"},
         R::faite, {0}, {1}, 0, nullptr},
        {"motifs repetes, crochets et '?'", {"r1.rod", "r2.rod", "r7.rod", "r8.rod"}, {"r1*", "r[2-3].rod"},
         {"r?.rod"}, R::fichier_des_deux_cotes, {}, {}, 0, nullptr},
        {"crochets d'un seul cote", {"r1.rod", "r2.rod", "r7.rod", "r8.rod"}, {"r[1-3].rod"}, {"r[!1-3].rod"},
         R::faite, {0, 1}, {2, 3}, 0, nullptr},
        {"un fichier d'aucun cote", {"base/a.rod", "old/b.rod", "new/c.rod"}, {"base/*"}, {"new/*"},
         R::fichier_sans_cote, {}, {}, 1, nullptr},
        {"un motif sans fichier", {"base/a.rod", "new/c.rod"}, {"base/*"}, {"new/*", "newer/*"},
         R::motif_sans_fichier, {}, {}, 0, "newer/*"},
        {"sans motif de candidats, tout fichier doit etre une reference", {"base/a.rod", "base/b.rod"}, {"base/*"},
         {}, R::faite, {0, 1}, {}, 0, nullptr},
        {"la barre oblique inverse protege", {"a*.rod", "ab.rod"}, {"a\\*.rod"}, {"ab.rod"}, R::faite, {0}, {1}, 0,
         nullptr},
    };
    for (const CasRepartition& cas : table) {
        // The table is const and the call takes char*, so the names are copied; noms must not be
        // resized while fichiers points into its strings.
        std::vector<std::string> noms = cas.fichiers;
        std::vector<char*> fichiers;
        for (std::string& nom : noms)
            fichiers.push_back(nom.data());
        S_MOTIFS_COTES motifs;
        motifs.references = cas.references;
        motifs.candidats = cas.candidats;
        const S_REPARTITION r = repartit_par_motifs(fichiers.data(), uint32_t(fichiers.size()), motifs);
        EXPECT_EQ(r.issue, cas.issue) << cas.nom;
        if (cas.issue == R::faite) {
            EXPECT_EQ(r.references, cas.runs_references) << cas.nom;
            EXPECT_EQ(r.candidats, cas.runs_candidats) << cas.nom;
        } else if (cas.issue == R::motif_sans_fichier) {
            // Compares the text, not the pointers.
            EXPECT_STREQ(r.motif, cas.motif) << cas.nom;
            EXPECT_FALSE(r.motif_de_reference) << cas.nom;
        } else {
            // For a file on both sides or on neither: r1.rod, index 0, matches both "r1*" and
            // "r?.rod"; old/b.rod, index 1, matches nothing.
            EXPECT_EQ(r.fichier, cas.fichier) << cas.nom;
        }
    }
}

}  // namespace
