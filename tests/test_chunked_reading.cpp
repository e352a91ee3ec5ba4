// A large report file scanned in chunks by several threads: whatever the
// chunk boundaries, the loading is that of one reader of the whole file.
#include "loader.h"
#include "test_support.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// All that a loading tells: per file its fate, stop line, tree (times
// resolved) and own times, the messages on standard error in order, and the
// failure that ended it.
std::string chargement(const std::vector<std::string>& chemins, T_ENTIER_POSITIF nb_ouvriers, uint64_t taille_morceau)
{
    // The pointers borrow the strings of chemins, which must stay unchanged until the loading is
    // over.
    std::vector<char*> noms;
    for (const std::string& chemin : chemins)
        noms.push_back(const_cast<char*>(chemin.c_str()));
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = nb_ouvriers;
    reglages.taille_morceau = taille_morceau;
    reglages.temps_propres = true;
    // Declared outside the try block, so that the release at the end also follows a failed
    // loading; by then texte has its own copies of the labels.
    S_ARENE_ROD labels{};
    std::string texte;
    // The two failures expected of a loading are caught below, so that GetCapturedStderr ends this
    // capture before the next call starts one: Google Test allows a single capture of standard
    // error at a time.
    testing::internal::CaptureStderr();
    try {
        // The text grows in the order of the calls, so files handed over in another order, or
        // another number of them before a failure, make two results differ.
        charge_fichiers_rod(noms.data(), T_ENTIER_POSITIF(noms.size()), reglages, &labels,
                            [&](const S_FICHIER_ROD& fichier) {
                                texte += "file " + std::to_string(fichier.numero) + " fate " +
                                         std::to_string(int(fichier.issue));
                                // A file with another fate adds its number and fate alone; its
                                // tree and times are not touched.
                                if (fichier.issue != T_ISSUE_FICHIER::lu) {
                                    texte += "\n";
                                    return;
                                }
                                texte += " stop " + std::to_string(fichier.analyse_arretee) + " line " +
                                         std::to_string(fichier.ligne_arret) + "\n" +
                                         decrit(fichier.arbre->racine, T_ENTIER_POSITIF(noms.size()));
                                for (const S_TEMPS_PROPRE& propre : *fichier.temps_propres)
                                    texte += std::string("own ") + propre.elt->label + " " +
                                             std::to_string(propre.temps) + "\n";
                            });
    } catch (const S_ERREUR_LECTURE& erreur) {
        texte += std::string("read error ") + erreur.message + "\n";
    } catch (const std::bad_alloc&) {
        texte += "heap exhausted\n";
    }
    texte += "stderr:\n" + testing::internal::GetCapturedStderr();
    libere_arene(&labels);
    return texte;
}

// An array, not a pointer, because sizeof is taken of it: 17 with the final NUL, so the substr(16)
// of the last test leaves out just the 16 bytes of this line.
const char ENTETE[] = "VEX_ run header\n";
// The file after the cut one: its values wait for the times the cut file
// leaves.
const char SUIVANT[] = "DS\nSN \"z\" \"x\" \"5\" \"3\"\nDW \"w\"\nEV \"e\" \"m\" \"4\"\nFS \"Z\" \"9\"\n";

struct CasDecoupe {
    const char* nom;
    std::string contenu;  // of the first file
};

// The NUL case gives its length, 41, because the literal holds NULs that would end it early; the
// number has to follow a change of that text. In the case of the cut header, DS comes after 2046
// bytes with no newline between, so it stands on the header line itself.
const CasDecoupe cas_decoupe[] = {
    {"runs of CH lines", std::string(ENTETE) +
                             "DS\nSN \"a\" \"x\" \"10\" \"1\"\nCH\nCH\nCH\nCH\nSN \"b\" \"x\" \"50\" \"2\"\nCH\nCH\n"
                             "DW \"w\" \"x\" \"70\"\nEV \"e\" \"m1\" \"5\"\nCH\nCH\nCH\nDX\nCH\nEV \"e\" \"m2\" \"6\"\n"
                             "FS \"S\" \"1\"\n"},
    {"log lines between coded ones",
     std::string(ENTETE) + "log one\nDS\nnoise SN \"q\"\nSN \"a\" \"x\" \"3\" \"1\"\nlonger log line here\nCH\n"
                           "C\nCH trailing\nSN \"b\" \"x\" \"8\" \"1\"\n\n\nPT \"p\" \"x\" \"7\"\nFS \"S\" \"1\"\n"},
    {"values before any CH line carried in",
     std::string(ENTETE) + "DS\nSN \"a\" \"x\" \"10\" \"3\"\nDW \"w\"\nEV \"e\" \"m\" \"5\"\nFS \"S\" \"1\"\n"},
    {"header longer than its buffer", "VEX_" + std::string(2100, 'h') + "\nDS\nPT \"p\"\nFS \"S\" \"1\"\n"},
    {"header cut inside a coded line", "VEX_" + std::string(2042, 'h') + "DS\nPT \"p\"\nFS \"S\" \"1\"\n"},
    {"syntax error", std::string(ENTETE) + "DS\nFS \"a\" \"1\"\nlog\nDS\nYT\nFS \"b\" \"2\"\nDS\nFS \"c\" \"3\"\n"},
    {"syntax error on a CH run", std::string(ENTETE) + "DS\nFS \"a\" \"1\"\nCH\nCH\nCH\nSN \"a\" \"x\" \"7\" \"1\"\n"},
    {"stop after CH lines",
     std::string(ENTETE) + "DS\nSN \"a\" \"x\" \"10\" \"1\"\nCH\nCH\nSN \"b\" \"x\" \"20\" \"1\"\nYT\nDS\n"},
    {"end of file inside a body", std::string(ENTETE) + "DS\nPT \"a\"\nCH\n"},
    {"end of file without newline", std::string(ENTETE) + "DS\nPT \"p\"\nFS \"S\" \"1\"\nDS\nFS \"T\" \"2\""},
    {"CH run at the end of the file", std::string(ENTETE) + "DS\nSN \"a\" \"x\" \"1\" \"1\"\nCH\nCH\nCH\n"},
    {"NUL bytes",
     std::string(ENTETE) + std::string("DS\nPT \"p\0q\" \"x\" \"1\"\n\0\0CH\nlog\0\nFS \"S\" \"1\"\n", 41)},
    {"unnamed SEND warnings", std::string(ENTETE) + "DS\nSN \"?\" \"x\" \"1\" \"2\"\nCH\nSN \"?\" \"x\" \"3\" \"4\"\n"
                                                    "FS \"S\" \"1\"\nYT\n"},
};

TEST(LectureEnMorceaux, CommeUnLecteurDuFichierEntier)
{
    for (const CasDecoupe& cas : cas_decoupe) {
        const std::vector<std::string> fichiers = {fichier_temporaire(cas.contenu), fichier_temporaire(SUIVANT)};
        // One thread and a chunk size far above the length of these contents give the reference
        // result.
        const std::string entier = chargement(fichiers, 1, 4 * 1024 * 1024);
        // Chunks of one byte put a boundary at each offset, even between the C and the H of a CH
        // line; those of 40 bytes can hold several short lines.
        for (const uint64_t taille : {1, 2, 3, 5, 8, 13, 40}) {
            for (const T_ENTIER_POSITIF ouvriers : {2, 4, 8})
                EXPECT_EQ(chargement(fichiers, ouvriers, taille), entier)
                    << cas.nom << ", chunks of " << taille << " bytes, " << ouvriers << " threads";
        }
    }
}

// Every file after the first is cut too, and carries its times on.
TEST(LectureEnMorceaux, FichiersSuivantsCoupes)
{
    std::string contenu = ENTETE;
    // The times grow with i, so that one carried over from the wrong block can show in the values.
    // For i = 8 the block has SN a1 with 8, DW w with 24 and FS S3.
    for (int i = 0; i < 200; ++i)
        contenu += "DS\nSN \"a" + std::to_string(i % 7) + "\" \"x\" \"" + std::to_string(i) +
                   "\" \"1\"\nCH\nlog\nCH\nDW \"w\" \"x\" \"" + std::to_string(3 * i) + "\"\nEV \"e\" \"m\" \"2\"\nCH\n"
                   "FS \"S" + std::to_string(i % 5) + "\" \"1\"\n";
    // The long content comes first with its header and third without it, each time followed by a
    // short file whose values depend on the times left behind.
    const std::vector<std::string> fichiers = {fichier_temporaire(contenu), fichier_temporaire(SUIVANT),
                                               fichier_temporaire(contenu.substr(sizeof ENTETE - 1)),
                                               fichier_temporaire(SUIVANT)};
    const std::string entier = chargement(fichiers, 1, 4 * 1024 * 1024);
    // Twelve threads for four files leave some to share the chunks of one file.
    for (const uint64_t taille : {1, 17, 64, 1000})
        EXPECT_EQ(chargement(fichiers, 12, taille), entier) << "chunks of " << taille << " bytes";
}

}  // namespace
