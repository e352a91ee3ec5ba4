// A small campaign run with failures injected at every point
// (tests/defaillances.cpp, preloaded): each allocation from main on made to
// fail once, or from it on; each write to standard output or standard error
// made to fail once, or from it on. Every run must end in one of the ways the
// program documents: its unchanged output; status 7 with the message of the
// checked call that failed; status 2 with a scanner message; or, when the
// opening of a report file failed, the output of a run where that file is
// missing. A signal, a hang, another status or another output is a fault.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string MANQUANT = "/nonexistent/missing.rod";

// The table written by the calling thread alone, and by teams of threads.
const char* const OUVRIERS_DE_L_ECRITURE[] = {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=3", "ZIROZEV_THREADS=8"};

// The shipped catalogues: every fatal message has its French text.
const std::string INSTALLATION_LIVREE = "VORPEXDIR=" ZIROZEV_INSTALLATION;

const std::vector<std::string> ENVIRONNEMENT_OUTILS = defaillances_prechargees();

// The message of a failed checked call; the two prints name their format.
std::string message_fatal(bool francais, const std::string& appel, const std::string& format = "")
{
    const std::string precision = appel == "printf" || appel == "sprintf" ? " (" + format + ")" : "";
    return francais ? "ERREUR FATALE lors de " + appel + precision + ",\n Veuillez contacter votre administrateur.\n"
                    : "FATAL ERROR on " + appel + precision + ",\n Please contact your administrative.\n";
}

bool commence_par(const std::string& texte, const std::string& debut)
{
    return texte.compare(0, debut.size(), debut) == 0;
}

bool finit_par(const std::string& texte, const std::string& fin)
{
    return texte.size() >= fin.size() && texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

// A campaign: -TITLE, three report files, the last with a syntax error, the
// second with the translated warning of a SEND without name.
struct Campagne {
    std::vector<std::string> fichiers;

    Campagne()
        : fichiers{fichier_temporaire("VEX_\nXI\nSN \"init\" \"g\" \"100\" \"5\"\nCH\nYI\nDS\nDP \"p\"\n"
                                      "DW \"w\" \"s\" \"200\"\nEV \"s\" \"ok\" \"3\"\nDX\nFP\n"
                                      "PT \"n\" \"c\" \"7\"\nFS \"S\" \"10\"\nDT\nPT \"e\" \"c\" \"0\"\nYT\n"),
                   fichier_temporaire("DS\nSN \"?\" \"g\" \"0\" \"1\"\nDW \"w\" \"s\" \"300\"\n"
                                      "EV \"s\" \"?\" \"1\"\nEV \"s\" \"ok\" \"4\"\nPT \"n\" \"c\" \"8\"\n"
                                      "FS \"S\" \"11\"\n"),
                   fichier_temporaire("DS\nFP\n")}
    {
    }

    std::vector<std::string> arguments(size_t manquant = size_t(-1)) const
    {
        std::vector<std::string> resultat{"-TITLE"};
        for (size_t i = 0; i < fichiers.size(); ++i)
            resultat.push_back(i == manquant ? MANQUANT : fichiers[i]);
        return resultat;
    }
};

// Locale and loader mode of a series of runs.
struct Situation {
    std::string nom;
    std::vector<std::string> environnement;
    bool francais;
    bool parallele;  // report files parsed in worker threads
};

std::vector<Situation> situations()
{
    std::vector<Situation> resultat;
    for (const char* locale : {"C", "fr_FR.UTF-8"})
        for (const char* ouvriers : {"", "1"}) {
            Situation situation{std::string("LANG=") + locale + (*ouvriers ? ", ZIROZEV_THREADS=1" : ""),
                                {INSTALLATION_LIVREE, std::string("LANG=") + locale},
                                locale[0] == 'f', !*ouvriers};
            if (*ouvriers)
                situation.environnement.push_back(std::string("ZIROZEV_THREADS=") + ouvriers);
            situation.environnement.insert(situation.environnement.end(), ENVIRONNEMENT_OUTILS.begin(),
                                           ENVIRONNEMENT_OUTILS.end());
            resultat.push_back(situation);
        }
    return resultat;
}

// Whether failed allocations are tried in the situation. A sanitizer
// runtime stops the process when an allocation fails as a thread starts:
// under the sanitizers they are tried with all files parsed in the calling
// thread; the release build tries them with worker threads too.
bool allocations_essayees(const Situation& situation)
{
#ifdef ZIROZEV_SANITIZE
    return !situation.parallele;
#else
    (void)situation;
    return true;
#endif
}

// The runs without failure of one situation: the whole campaign, and the
// campaign with each report file missing (its name restored in the title).
struct Reference {
    ResultatProgramme propre;
    std::vector<ResultatProgramme> sans_fichier;
    long allocations = 0, ecritures_sortie = 0, ecritures_erreurs = 0;
};

Reference reference(const Campagne& campagne, const Situation& situation)
{
    Reference r;
    const std::string comptes = fichier_temporaire("");
    std::vector<std::string> environnement = situation.environnement;
    environnement.push_back("DEFAILLANCE_COMPTES=" + comptes);
    r.propre = lance_programme(ZIROZEV_PROGRAM, campagne.arguments(), environnement);
    std::ifstream(comptes) >> r.allocations >> r.ecritures_sortie >> r.ecritures_erreurs;
    for (size_t i = 0; i < campagne.fichiers.size(); ++i) {
        ResultatProgramme sans = lance_programme(ZIROZEV_PROGRAM, campagne.arguments(i), situation.environnement);
        sans.sortie.replace(sans.sortie.find(MANQUANT), MANQUANT.size(), campagne.fichiers[i]);
        r.sans_fichier.push_back(sans);
    }
    return r;
}

// The outputs that a run may have written, in full or in part.
std::vector<const ResultatProgramme*> sorties_permises(const Reference& reference)
{
    std::vector<const ResultatProgramme*> resultat{&reference.propre};
    for (const ResultatProgramme& sans : reference.sans_fichier)
        resultat.push_back(&sans);
    return resultat;
}

// Standard error ends with one of the messages, after a beginning of what
// a run without failure writes there.
bool message_apres(const std::string& erreurs, const std::string& erreurs_permises,
                   const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        if (finit_par(erreurs, message) &&
            commence_par(erreurs_permises, erreurs.substr(0, erreurs.size() - message.size())))
            return true;
    return false;
}

// Status 0 with the output of a reference run, or status 7 or 2 with one of
// the messages given, after a beginning of what a reference run writes.
bool issue_permise(const ResultatProgramme& r, const Reference& reference,
                   const std::vector<std::string>& fatals_7, const std::vector<std::string>& fatals_2)
{
    for (const ResultatProgramme* permise : sorties_permises(reference)) {
        if (r.statut == 0 && r.sortie == permise->sortie && r.erreurs == permise->erreurs)
            return true;
        if ((r.statut == 7 || r.statut == 2) && commence_par(permise->sortie, r.sortie) &&
            message_apres(r.erreurs, permise->erreurs, r.statut == 7 ? fatals_7 : fatals_2))
            return true;
    }
    return false;
}

struct Essai {
    size_t situation;
    std::string regle;  // the failure, as a variable of the library
    ResultatProgramme resultat;
};

// Runs the campaign once per rule, several at a time.
void lance_essais(const Campagne& campagne, const std::vector<Situation>& situations, std::vector<Essai>* essais)
{
    std::atomic<size_t> suivant{0};
    auto travailleur = [&] {
        for (size_t i; (i = suivant++) < essais->size();) {
            Essai& essai = (*essais)[i];
            std::vector<std::string> environnement = situations[essai.situation].environnement;
            environnement.push_back(essai.regle);
            Conditions conditions;
            conditions.delai_secondes = 30;
            essai.resultat = lance_programme(ZIROZEV_PROGRAM, campagne.arguments(), environnement, conditions);
        }
    };
    std::vector<std::thread> travailleurs;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        travailleurs.emplace_back(travailleur);
    for (std::thread& t : travailleurs)
        t.join();
}

std::string decrit(const Essai& essai, const std::vector<Situation>& situations)
{
    const ResultatProgramme& r = essai.resultat;
    return situations[essai.situation].nom + ", " + essai.regle + ": status " + std::to_string(r.statut) +
           "\nstdout:\n" + r.sortie.substr(0, 600) + "\nstderr:\n" + r.erreurs.substr(0, 600);
}

// Every index from 1 to one past the last counted call, failing once and
// from there on; permise tells whether a run ended well.
void verifie_campagne(const char* variable, long Reference::*nombre,
                      const std::function<bool(const Essai&, const Reference&, const Situation&)>& permise)
{
    const Campagne campagne;
    const std::vector<Situation> liste = situations();
    std::vector<Reference> references;
    std::vector<Essai> essais;
    for (size_t s = 0; s < liste.size(); ++s) {
        references.push_back(reference(campagne, liste[s]));
        const Reference& r = references.back();
        ASSERT_EQ(r.propre.statut, 0) << liste[s].nom << "\n" << r.propre.erreurs;
        ASSERT_GT(r.allocations, 0) << liste[s].nom << ": the library counted nothing";
        for (long n = 1; n <= r.*nombre + 1; ++n)
            for (const char* suite : {"", "+"}) {
                if (std::string(variable) == "DEFAILLANCE_ALLOCATION" && !allocations_essayees(liste[s]))
                    continue;
                essais.push_back({s, std::string(variable) + "=" + std::to_string(n) + suite, {}});
            }
    }
    lance_essais(campagne, liste, &essais);
    int fautes = 0;
    for (const Essai& essai : essais)
        if (!permise(essai, references[essai.situation], liste[essai.situation]) && ++fautes <= 10)
            ADD_FAILURE() << decrit(essai, liste);
    EXPECT_EQ(fautes, 0) << "of " << essais.size() << " runs";
}

// What the scanner can say when memory is short: for its buffer, and for
// the doubling of it.
const std::vector<std::string> MESSAGES_SCANNER = {
    "out of dynamic memory in yy_create_buffer()\n",
    "fatal error - scanner input buffer overflow\n",
};

TEST(Defaillances, AllocationsDUneCampagne)
{
    // Whether the allocations' message came up in each situation,
    // translated where the locale is French.
    std::set<std::string> vus;
    verifie_campagne("DEFAILLANCE_ALLOCATION", &Reference::allocations,
                     [&vus](const Essai& essai, const Reference& reference, const Situation& situation) {
                         std::vector<std::string> fatals;
                         // Untranslated when memory is too short to translate.
                         for (bool francais : {false, situation.francais}) {
                             fatals.push_back(message_fatal(francais, "malloc"));
                             fatals.push_back(message_fatal(francais, "sprintf", " %s %s"));
                         }
                         for (const std::string& message : fatals)
                             if (essai.resultat.statut == 7 && finit_par(essai.resultat.erreurs, message))
                                 vus.insert(situation.nom + ": " + message);
                         return issue_permise(essai.resultat, reference, fatals, MESSAGES_SCANNER);
                     });
    for (const Situation& situation : situations()) {
        if (!allocations_essayees(situation))
            continue;
        const std::string attendu = situation.nom + ": " + message_fatal(situation.francais, "malloc");
        EXPECT_EQ(vus.count(attendu), 1u) << attendu;
    }
}

TEST(Defaillances, EcrituresDUneCampagneSurLaSortie)
{
    verifie_campagne("DEFAILLANCE_SORTIE", &Reference::ecritures_sortie,
                     [](const Essai& essai, const Reference& reference, const Situation& situation) {
                         const ResultatProgramme& r = essai.resultat;
                         if (r.statut == 0)
                             return r.sortie == reference.propre.sortie && r.erreurs == reference.propre.erreurs;
                         // What reached the failing output is not looked
                         // at; standard error names the piece that failed.
                         std::vector<std::string> fatals;
                         for (const char* format : {"", "%s", "%s%s", "%d", "\n", "TYPE%sLABEL"})
                             fatals.push_back(message_fatal(situation.francais, "printf", format));
                         return r.statut == 7 && message_apres(r.erreurs, reference.propre.erreurs, fatals);
                     });
}

TEST(Defaillances, EcrituresDUneCampagneSurLesErreurs)
{
    // Nothing checked is written there: the table is whole, status 0, only
    // the unchecked diagnostics may be lost.
    verifie_campagne("DEFAILLANCE_ERREURS", &Reference::ecritures_erreurs,
                     [](const Essai& essai, const Reference& reference, const Situation&) {
                         return essai.resultat.statut == 0 && essai.resultat.sortie == reference.propre.sortie;
                     });
}

TEST(Defaillances, TextesDesMessagesFatals)
{
    struct Cas {
        const char* regle;
        const char* locale;
        std::string erreurs;
    };
    const Cas table[] = {
        // The very first allocation in main: no catalogue is installed yet.
        {"DEFAILLANCE_ALLOCATION=1", "LANG=fr_FR.UTF-8", message_fatal(false, "malloc")},
        {"DEFAILLANCE_ALLOCATION=1+", "LANG=fr_FR.UTF-8", message_fatal(false, "malloc")},
        // The title and version piece of the banner.
        {"DEFAILLANCE_FORMATAGE=1", "LANG=C", message_fatal(false, "sprintf", " %s %s")},
        {"DEFAILLANCE_FORMATAGE=1", "LANG=fr_FR.UTF-8", message_fatal(true, "sprintf", " %s %s")},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> environnement = {INSTALLATION_LIVREE, cas.locale, cas.regle};
        environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
        const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, {MANQUANT, MANQUANT}, environnement);
        EXPECT_EQ(r.sortie, "") << cas.regle << " " << cas.locale;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.regle << " " << cas.locale;
        EXPECT_EQ(r.statut, 7) << cas.regle << " " << cas.locale;
    }
}

TEST(Defaillances, FormatDeLaPieceQuiEchoue)
{
    // Standard output full, its buffer taking the banner and then as many
    // bytes as the case says: the fatal message names the format of the
    // piece that holds the first byte it cannot take, as a printf of each
    // piece through that buffer would.
    const std::string fichier = fichier_temporaire("VEX_\nDS\nSN \"A\" \"x\" \"0\" \"-2147483648\"\nFS \"S\" \"7\"\n");
    // SCENARIO\tS\t7\n then SEND\tA\t-2147483648\n, after the title row
    // TYPE\tLABEL\t<file>\n when it is asked for.
    const std::vector<std::string> sans_titre = {"-SEPARATOR=\t", fichier};
    const std::vector<std::string> avec_titre = {"-TITLE", fichier};
    const size_t titre = std::string("TYPE\tLABEL\t\n").size() + fichier.size();
    struct Cas {
        const std::vector<std::string>* arguments;
        size_t place;  // bytes the buffer takes after the banner
        const char* format;
    };
    const Cas table[] = {
        {&sans_titre, 0, "%s"},    {&sans_titre, 7, "%s"},    {&sans_titre, 8, "%s%s"}, {&sans_titre, 9, "%s%s"},
        {&sans_titre, 10, "%s"},   {&sans_titre, 11, "%d"},   {&sans_titre, 12, "\n"},  {&sans_titre, 13, "%s"},
        {&sans_titre, 19, "%s"},   {&sans_titre, 20, "%d"},   {&sans_titre, 30, "%d"},  {&sans_titre, 31, "\n"},
        // The whole table fits: the final flush fails.
        {&sans_titre, 32, ""},
        {&avec_titre, 9, "TYPE%sLABEL"}, {&avec_titre, 10, "%s%s"}, {&avec_titre, titre - 1, "\n"},
        {&avec_titre, titre, "%s"},
    };
    for (const Cas& cas : table)
        for (const char* ouvriers : OUVRIERS_DE_L_ECRITURE) {
            std::vector<std::string> environnement = {
                INSTALLATION, "LANG=C", ouvriers,
                "DEFAILLANCE_TAMPON_SORTIE=" + std::to_string(BANDEAU.size() + cas.place)};
            environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
            Conditions pleine;
            pleine.sortie_vers = "/dev/full";
            const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, *cas.arguments, environnement, pleine);
            const std::string nom = std::string(ouvriers) + ", " + (cas.arguments == &avec_titre ? "title, " : "") +
                                    std::to_string(cas.place) + " bytes";
            EXPECT_EQ(r.erreurs, message_fatal(false, "printf", cas.format)) << nom;
            EXPECT_EQ(r.statut, 7) << nom;
        }
}

// Two report files whose table has some 150000 rows, 3.5 MB: written by a
// team of threads when there are several.
std::vector<std::string> grande_campagne()
{
    std::string premier = "VEX_\nDS\n", second = "VEX_\nDS\n";
    for (int i = 0; i < 150000; ++i) {
        const std::string debut = "SN \"s" + std::to_string(i % 97) + "\" \"x\" \"0\" \"";
        premier += debut + std::to_string(i % 5 ? i * 13 : -i) + "\"\n";
        if (i % 3)
            second += debut + std::to_string(i % 1000) + "\"\n";
    }
    return {fichier_temporaire(premier + "FS \"S\" \"7\"\n"), fichier_temporaire(second + "FS \"S\" \"8\"\n")};
}

TEST(Defaillances, PieceQuiEchoueAuMilieuDUneGrandeTable)
{
    // Standard output full, its buffer larger than the writer's: the
    // writer's first writes go into it, the one that does not fit fails, and
    // the piece named lies some 2.5 MB into the table, the place depending
    // on where the writer emptied its buffer. Byte by byte, the case walks
    // over every kind of piece; several threads name the same as one.
    const std::vector<std::string> fichiers = grande_campagne();
    constexpr size_t PREMIERE_PLACE = 3 << 19;
    std::vector<Lancement> lancements;
    for (size_t place = PREMIERE_PLACE; place < PREMIERE_PLACE + 24; ++place)
        for (const char* ouvriers : OUVRIERS_DE_L_ECRITURE) {
            Lancement lancement{{INSTALLATION, "LANG=C", ouvriers,
                                 "DEFAILLANCE_TAMPON_SORTIE=" + std::to_string(BANDEAU.size() + place)},
                                {},
                                {}};
            lancement.environnement.insert(lancement.environnement.end(), ENVIRONNEMENT_OUTILS.begin(),
                                           ENVIRONNEMENT_OUTILS.end());
            lancement.conditions.sortie_vers = "/dev/full";
            lancements.push_back(lancement);
        }
    lance_tous(ZIROZEV_PROGRAM, fichiers, &lancements);
    std::set<std::string> vus;
    for (size_t i = 0; i < lancements.size(); ++i) {
        const ResultatProgramme& r = lancements[i].resultat;
        const ResultatProgramme& un = lancements[i - i % std::size(OUVRIERS_DE_L_ECRITURE)].resultat;
        const std::string nom = std::string(OUVRIERS_DE_L_ECRITURE[i % std::size(OUVRIERS_DE_L_ECRITURE)]) + ", " +
                                std::to_string(PREMIERE_PLACE + i / std::size(OUVRIERS_DE_L_ECRITURE)) + " bytes";
        EXPECT_EQ(r.statut, 7) << nom;
        EXPECT_EQ(r.erreurs, un.erreurs) << nom;
        vus.insert(r.erreurs);
    }
    for (const char* format : {"%s", "%s%s", "%d", "\n"})
        EXPECT_EQ(vus.count(message_fatal(false, "printf", format)), 1u) << format;
}

TEST(Defaillances, EcritureCourteApresUnPremierBloc)
{
    // A file size limit of 1.5 MiB, SIGXFSZ ignored: the writer's first
    // block of 1 MiB goes out whole, the second is cut short. The replay
    // counts from the bytes that the first took, so that the piece named is
    // one of the rows past it, 100 numbers of 11 digits each (no separator),
    // and not one of the first rows, a long label and one number each.
    std::string premieres, suivantes;
    for (int i = 0; i < 60; ++i)
        premieres += "PT \"" + std::string(70, 'a') + std::to_string(100000000 + i) + "\" \"\" \"1\"\n";
    for (int i = 0; i < 1500; ++i)
        suivantes += "PT \"b" + std::to_string(i) + "\" \"\" \"-1234567890\"\n";
    const std::string x = fichier_temporaire("VEX_\nDS\n" + premieres + suivantes + "FS \"s\" \"1\"\n");
    const std::string y = fichier_temporaire("VEX_\nDS\n" + suivantes + "FS \"s\" \"1\"\n");
    std::vector<std::string> arguments{"-c", "trap '' XFSZ; ulimit -f 3072; exec \"$0\" -SEPARATOR= \"$@\"",
                                       ZIROZEV_PROGRAM, x};
    arguments.insert(arguments.end(), 99, y);
    for (const char* ouvriers : OUVRIERS_DE_L_ECRITURE) {
        const ResultatProgramme r = lance_programme("/bin/sh", arguments, {INSTALLATION, "LANG=C", ouvriers});
        EXPECT_EQ(r.erreurs, message_fatal(false, "printf", "%d")) << ouvriers;
        EXPECT_EQ(r.statut, 7) << ouvriers;
    }
}

TEST(Defaillances, EspaceDAdressageBorne)
{
    // Under an address-space limit the program reads and writes with one
    // thread whatever ZIROZEV_THREADS asks: threads reserve address space of
    // their own, so that with them a campaign could run out where one thread
    // does not. Every limit gives the output, messages and status of one
    // thread, those that load the campaign and those that do not.
#if defined(ZIROZEV_SANITIZE) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtimes reserve more address space than the limits leave";
#endif
    std::vector<std::string> arguments = grande_campagne();
    arguments.insert(arguments.begin(), "-TITLE");
    std::vector<Lancement> lancements;
    for (unsigned long mio = 72; mio <= 240; mio += 8)
        for (const char* ouvriers : OUVRIERS_DE_L_ECRITURE) {
            Lancement lancement{{INSTALLATION, "LANG=C", ouvriers}, {}, {}};
            lancement.conditions.limite_memoire = mio << 20;
            lancements.push_back(lancement);
        }
    lance_tous(ZIROZEV_PROGRAM, arguments, &lancements);
    int chargees = 0;  // limits under which the campaign loaded
    for (size_t j = 0; j < lancements.size(); j += std::size(OUVRIERS_DE_L_ECRITURE)) {
        const ResultatProgramme& un = lancements[j].resultat;
        chargees += un.statut == 0;
        for (size_t i = 1; i < std::size(OUVRIERS_DE_L_ECRITURE); ++i) {
            const Lancement& lancement = lancements[j + i];
            const ResultatProgramme& r = lancement.resultat;
            const std::string nom =
                std::to_string(lancement.conditions.limite_memoire >> 20) + " MiB, " + OUVRIERS_DE_L_ECRITURE[i];
            EXPECT_TRUE(r.sortie == un.sortie) << nom << ": " << r.sortie.size() << " bytes, not " << un.sortie.size();
            EXPECT_EQ(r.erreurs, un.erreurs) << nom;
            EXPECT_EQ(r.statut, un.statut) << nom;
        }
    }
    EXPECT_GT(chargees, 3);
    EXPECT_LT(chargees, int(lancements.size() / std::size(OUVRIERS_DE_L_ECRITURE)));
}

TEST(Defaillances, EcrituresRefuseesDUneGrandeTable)
{
    // The n-th write to standard output refused, or every one from it on:
    // what reached the file, the message and the status do not depend on
    // the number of threads.
    const std::vector<std::string> fichiers = grande_campagne();
    int refusees = 0;  // the writes that the table takes, as far as one is refused
    for (bool refus = true; refus; ++refusees) {
        refus = false;
        for (const char* suite : {"", "+"}) {
            const std::string regle = "DEFAILLANCE_SORTIE=" + std::to_string(refusees + 1) + suite;
            std::vector<ResultatProgramme> resultats;
            for (const char* ouvriers : OUVRIERS_DE_L_ECRITURE) {
                std::vector<std::string> environnement = {INSTALLATION, "LANG=C", ouvriers, regle};
                environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
                resultats.push_back(lance_programme(ZIROZEV_PROGRAM, fichiers, environnement));
            }
            for (size_t i = 1; i < resultats.size(); ++i) {
                const std::string nom = regle + ", " + OUVRIERS_DE_L_ECRITURE[i];
                EXPECT_EQ(resultats[i].statut, resultats[0].statut) << nom;
                EXPECT_TRUE(resultats[i].sortie == resultats[0].sortie)
                    << nom << ": " << resultats[i].sortie.size() << " bytes, not " << resultats[0].sortie.size();
                EXPECT_EQ(resultats[i].erreurs, resultats[0].erreurs) << nom;
            }
            refus = refus || resultats[0].statut == 7;
        }
    }
    // The banner, and the table in several writes.
    EXPECT_GT(refusees, 4);
}

TEST(Defaillances, MessageSourceFauteDeMemoire)
{
    // A label cell fails on a full standard output, in French. With
    // allocations failing from later and later on, the last run that cannot
    // translate the message writes its English source text, the format in
    // place of %1.
    const std::string fichier = fichier_temporaire("VEX_\nDS\nFS \"S\" \"1\"\n");
    const std::vector<std::string> arguments = {"-SEPARATOR=" + std::string(5000, ';'), fichier};
    std::vector<std::string> environnement = {INSTALLATION_LIVREE, "LANG=fr_FR.UTF-8", "ZIROZEV_THREADS=1"};
    environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
    Conditions pleine;
    pleine.sortie_vers = "/dev/full";
    const std::string comptes = fichier_temporaire("");
    std::vector<std::string> compte = environnement;
    compte.push_back("DEFAILLANCE_COMPTES=" + comptes);
    const ResultatProgramme traduit = lance_programme(ZIROZEV_PROGRAM, arguments, compte, pleine);
    ASSERT_EQ(traduit.erreurs, message_fatal(true, "printf", "%s%s"));
    long allocations = 0;
    std::ifstream(comptes) >> allocations;
    ASSERT_GT(allocations, 0);
    long n = allocations;
    ResultatProgramme r = traduit;
    for (; n > 0 && r.erreurs == traduit.erreurs; --n) {
        std::vector<std::string> defaillance = environnement;
        defaillance.push_back("DEFAILLANCE_ALLOCATION=" + std::to_string(n) + "+");
        r = lance_programme(ZIROZEV_PROGRAM, arguments, defaillance, pleine);
    }
    EXPECT_EQ(r.erreurs, message_fatal(false, "printf", "%s%s")) << "allocations failing from " << n + 1;
    EXPECT_EQ(r.statut, 7) << "allocations failing from " << n + 1;
}

TEST(Defaillances, LigneDUsageSurErreursInutilisables)
{
    struct Cas {
        const char* regle;
        std::string locale;
        std::string erreurs;
    };
    const Cas table[] = {
        // The usage line fails, the message after it is written.
        {"DEFAILLANCE_ERREURS=1", "LANG=C", message_fatal(false, "fprintf")},
        {"DEFAILLANCE_ERREURS=1", "LANG=fr_FR.UTF-8", message_fatal(true, "fprintf")},
        // Standard error stays unwritable: the status alone tells.
        {"DEFAILLANCE_ERREURS=1+", "LANG=fr_FR.UTF-8", ""},
    };
    for (const Cas& cas : table) {
        std::vector<std::string> environnement = {INSTALLATION_LIVREE, cas.locale, cas.regle};
        environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
        const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, {"-X"}, environnement);
        EXPECT_EQ(r.sortie, "") << cas.regle << " " << cas.locale;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.regle << " " << cas.locale;
        EXPECT_EQ(r.statut, 7) << cas.regle << " " << cas.locale;
    }
}

TEST(Defaillances, QuatreDescripteurs)
{
    // Standard input, output and error take three: the fourth must be free
    // for each report file in turn, whatever the libraries hold.
#ifdef ZIROZEV_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes open files of their own as they check";
#endif
    const Campagne campagne;
    Conditions quatre;
    quatre.limite_descripteurs = 4;
    // An installation whose name is not UTF-8: its catalogues are read by
    // the path's bytes, one descriptor at a time, translated under the limit
    // as without it.
    const std::string latin1 = repertoire_temporaire() + "/install\xe9";
    std::filesystem::create_directory_symlink(TEST_VORPEXDIR, latin1);
    const std::vector<std::vector<std::string>> environnements = {
        {INSTALLATION, "LANG=C"},
        {INSTALLATION, "LANG=fr_FR.ISO-8859-1"},
        {"VORPEXDIR=" + latin1, "LANG=C"},
        {"VORPEXDIR=" + latin1, "LANG=fr_FR.UTF-8"},
        {"VORPEXDIR=" + latin1, "LANG=fr_FR.ISO-8859-1"},
    };
    for (const std::vector<std::string>& environnement : environnements) {
        const std::string nom = ::testing::PrintToString(environnement);
        const ResultatProgramme libre = lance_programme(ZIROZEV_PROGRAM, campagne.arguments(), environnement);
        EXPECT_NE(libre.sortie.find("\nSCENARIO\tS\t10\t11\t\n"), std::string::npos) << libre.sortie;
        const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, campagne.arguments(), environnement, quatre);
        EXPECT_EQ(r.sortie, libre.sortie) << nom;
        EXPECT_EQ(r.erreurs, libre.erreurs) << nom;
        EXPECT_EQ(r.statut, 0) << nom;
    }
}

TEST(Defaillances, DescripteursPartagesParLesOuvriers)
{
    // Worker threads hold report files open at the same time: a file that
    // one of them cannot open for want of descriptors is opened again in
    // turn, so that under any limit the table is the one of a single thread,
    // which needs one descriptor beside the standard three.
#ifdef ZIROZEV_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes open files of their own as they check";
#endif
    std::vector<std::string> arguments{"-TITLE"};
    for (int fichier = 0; fichier < 12; ++fichier) {
        std::string contenu = "VEX_\nDS\n";
        for (int ligne = 0; ligne < 2000; ++ligne)
            contenu += "SN \"s" + std::to_string(ligne) + "\" \"x\" \"0\" \"" + std::to_string(fichier) + "\"\n";
        arguments.push_back(fichier_temporaire(contenu + "FS \"S\" \"1\"\n"));
    }
    const ResultatProgramme libre = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, "ZIROZEV_THREADS=1"});
    ASSERT_NE(libre.sortie.find("\nSEND\ts1999\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\n"), std::string::npos);
    for (unsigned long limite : {4ul, 5ul, 6ul}) {
        Conditions conditions;
        conditions.limite_descripteurs = limite;
        for (const char* ouvriers :
             {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=2", "ZIROZEV_THREADS=4", "ZIROZEV_THREADS=16"})
            for (int essai = 0; essai < 3; ++essai) {
                const ResultatProgramme r =
                    lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, ouvriers}, conditions);
                EXPECT_TRUE(r.sortie == libre.sortie) << "limit " << limite << ", " << ouvriers;
                EXPECT_EQ(r.erreurs, "") << "limit " << limite << ", " << ouvriers;
                EXPECT_EQ(r.statut, 0) << "limit " << limite << ", " << ouvriers;
            }
    }
}

TEST(Defaillances, FusionEnEquipeSousLimites)
{
    // Files of many scenarios, large enough that the merge shares their
    // child lists out among threads: under descriptor limits the table is
    // the one of a single thread; under an address-space limit or with
    // allocations failing from some point on, the run ends with that table
    // or with status 7 and the allocation message, whatever the threads.
    std::vector<std::string> arguments{"-TITLE"};
    for (int fichier = 0; fichier < 6; ++fichier) {
        std::string contenu = "VEX_\n";
        for (int scenario = 0; scenario < 48; ++scenario) {
            contenu += "DS\n";
            for (int ligne = 0; ligne < 100; ++ligne)
                contenu += "SN \"s" + std::to_string((ligne * 7 + fichier * scenario) % 50) + "\" \"x\" \"0\" \"" +
                           std::to_string(fichier) + "\"\n";
            contenu += "FS \"S" + std::to_string((scenario + fichier) % 45) + "\" \"1\"\n";
        }
        arguments.push_back(fichier_temporaire(contenu));
    }
    const ResultatProgramme libre = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, "ZIROZEV_THREADS=1"});
    ASSERT_EQ(libre.statut, 0) << libre.erreurs;
    ASSERT_EQ(libre.erreurs, "");
    ASSERT_NE(libre.sortie.find("\nSCENARIO\tS44\t"), std::string::npos) << libre.sortie;
    const char* const ouvriers[] = {"ZIROZEV_THREADS=1", "ZIROZEV_THREADS=8"};
    for (const char* f : ouvriers) {
        const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, f});
        EXPECT_TRUE(r.sortie == libre.sortie) << f;
        EXPECT_EQ(r.statut, 0) << f;
    }
#ifndef ZIROZEV_SANITIZE
    for (unsigned long limite : {4ul, 5ul, 6ul})
        for (const char* f : ouvriers) {
            Conditions conditions;
            conditions.limite_descripteurs = limite;
            const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, f}, conditions);
            EXPECT_TRUE(r.sortie == libre.sortie) << "descriptor limit " << limite << ", " << f;
            EXPECT_EQ(r.statut, 0) << "descriptor limit " << limite << ", " << f;
        }
#endif
#if !defined(ZIROZEV_SANITIZE) && !defined(__SANITIZE_THREAD__)
    // The sanitizer runtimes need the heap in the threads that start.
    // A reader's buffer that a worker cannot have is the scanner's own
    // memory message, status 2.
    auto permise = [&](const ResultatProgramme& r) {
        return (r.statut == 0 && r.sortie == libre.sortie && r.erreurs == "") ||
               (r.statut == 7 && commence_par(libre.sortie, r.sortie) && r.erreurs == message_fatal(false, "malloc")) ||
               (r.statut == 2 && commence_par(libre.sortie, r.sortie) &&
                r.erreurs == "out of dynamic memory in yy_create_buffer()\n");
    };
    // Below this, the dynamic loader itself cannot map the libraries.
    for (unsigned long mio : {64ul, 96ul, 128ul, 160ul, 192ul, 256ul, 1024ul})
        for (const char* f : ouvriers) {
            Conditions conditions;
            conditions.limite_memoire = mio << 20;
            const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, f}, conditions);
            EXPECT_TRUE(permise(r)) << "address space " << mio << " MiB, " << f << ": status " << r.statut << "\n"
                                    << r.erreurs;
            if (mio == 1024) {
                EXPECT_EQ(r.statut, 0) << f;
            }
        }
    std::vector<std::string> compte = {INSTALLATION, "ZIROZEV_THREADS=8"};
    compte.insert(compte.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
    const std::string comptes = fichier_temporaire("");
    compte.push_back("DEFAILLANCE_COMPTES=" + comptes);
    ASSERT_TRUE(lance_programme(ZIROZEV_PROGRAM, arguments, compte).sortie == libre.sortie);
    long allocations = 0;
    std::ifstream(comptes) >> allocations;
    ASSERT_GT(allocations, 0);
    // One allocation failing, in whichever thread makes it, or every one
    // from it on.
    for (long n = 1; n <= allocations + 1; n += std::max(1l, allocations / 60))
        for (const char* suite : {"", "+"}) {
            std::vector<std::string> environnement = {INSTALLATION, "ZIROZEV_THREADS=8",
                                                      "DEFAILLANCE_ALLOCATION=" + std::to_string(n) + suite};
            environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
            const ResultatProgramme r = lance_programme(ZIROZEV_PROGRAM, arguments, environnement);
            EXPECT_TRUE(permise(r)) << "allocation " << n << suite << " failing: status " << r.statut << "\n"
                                    << r.erreurs;
        }
#endif
}

// -TITLE and the report files that generate_reports writes, seed 7, for
// the shape, count and size given; -TITLE alone when it fails.
std::vector<std::string> campagne_generee(const char* forme, const char* fichiers, const char* taille)
{
    const ResultatProgramme generes = lance_programme(
        GENERATE_REPORTS, {std::string("--shape=") + forme, "7", fichiers, taille, repertoire_temporaire()}, {});
    EXPECT_EQ(generes.statut, 0) << generes.erreurs;
    std::vector<std::string> arguments{"-TITLE"};
    for (size_t debut = 0, fin; (fin = generes.sortie.find('\n', debut)) != std::string::npos; debut = fin + 1)
        arguments.push_back(generes.sortie.substr(debut, fin - debut));
    return arguments;
}

// Campaigns of large generated files, whose files several threads scan in
// chunks: the bytes of one thread, under a descriptor limit too.
TEST(Defaillances, GrandsFichiersEnMorceaux)
{
    struct Campagne {
        const char* forme;
        const char* fichiers;
        const char* taille;
    };
    for (const Campagne& campagne : {Campagne{"sparse", "3", "3M"}, Campagne{"dense", "3", "3M"},
                                     Campagne{"many", "12", "2500K"}, Campagne{"mixed", "1", "9M"}}) {
        const std::vector<std::string> arguments = campagne_generee(campagne.forme, campagne.fichiers, campagne.taille);
        ASSERT_GT(arguments.size(), 1u) << campagne.forme;
        const ResultatProgramme seul =
            lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, "ZIROZEV_THREADS=1"});
        EXPECT_EQ(seul.statut, 0) << campagne.forme;
        std::vector<unsigned long> limites{0};
#ifndef ZIROZEV_SANITIZE
        // The sanitizer runtimes open files of their own as they check.
        limites.push_back(5);
#endif
        for (const unsigned long limite : limites) {
            Conditions conditions;
            conditions.limite_descripteurs = limite;
            for (const char* ouvriers : {"ZIROZEV_THREADS=2", "ZIROZEV_THREADS=8", "ZIROZEV_THREADS=15"}) {
                const ResultatProgramme r =
                    lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, ouvriers}, conditions);
                EXPECT_TRUE(r.sortie == seul.sortie) << campagne.forme << ", limit " << limite << ", " << ouvriers;
                EXPECT_EQ(r.erreurs, seul.erreurs) << campagne.forme << ", limit " << limite << ", " << ouvriers;
                EXPECT_EQ(r.statut, seul.statut) << campagne.forme << ", limit " << limite << ", " << ouvriers;
            }
        }
    }
}

#if !defined(ZIROZEV_SANITIZE) && !defined(__SANITIZE_THREAD__)
// Three generated files that every team of zirozev works on with eight
// threads: parse workers for the files after the first, chunk helpers
// (each file is two chunks or more), the merge team (its top level queues
// enough child lists) and the writer's team (the table is more than one
// part).
TEST(Defaillances, AllocationRefuseeDansChaqueEquipe)
{
    // Each allocation in turn fails once, in whichever thread meets it,
    // then among those of the threads that main started: the run ends with
    // the table of a run without failure, with status 7 and the memory
    // message, or with the scanner's own (status 2), never hung. (The
    // sanitizer runtimes need the heap in the threads that start.)
    const std::vector<std::string> arguments = campagne_generee("mixed", "3", "700K");
    ASSERT_EQ(arguments.size(), 4u);
    const ResultatProgramme reference =
        lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, "ZIROZEV_THREADS=1"});
    ASSERT_EQ(reference.statut, 0) << reference.erreurs;
    std::vector<std::string> environnement = {INSTALLATION, "ZIROZEV_THREADS=8"};
    environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
    verifie_allocations_refusees(ZIROZEV_PROGRAM, arguments, environnement, reference, message_fatal(false, "malloc"),
                                 800);
}
#endif

// Each thread creation in turn refused by the system, once or from then
// on: the same table as one thread, for a campaign that every team works
// on.
TEST(Defaillances, ThreadsRefusesMemeTable)
{
    const std::vector<std::string> arguments = campagne_generee("mixed", "3", "700K");
    ASSERT_EQ(arguments.size(), 4u);
    const ResultatProgramme seul = lance_programme(ZIROZEV_PROGRAM, arguments, {INSTALLATION, "ZIROZEV_THREADS=1"});
    ASSERT_EQ(seul.statut, 0) << seul.erreurs;
    std::vector<std::string> environnement = {INSTALLATION, "ZIROZEV_THREADS=8"};
    environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
    verifie_threads_refuses(ZIROZEV_PROGRAM, arguments, environnement, seul, 24);
}

}  // namespace
