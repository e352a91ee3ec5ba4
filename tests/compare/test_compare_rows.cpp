// Rows of zirozev-compare: keys, times within the scenario, changes and
// flags, and the escapes of the formats.
#include "load.h"
#include "rows.h"
#include "writers.h"
#include "../test_support.h"
#include "../trees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string ENTETE = "VEX_REPORT \"test\"\n";

// verifie on the table of the report texts given, one run each.
void avec_table(const std::vector<std::string>& rapports, const std::function<void(const S_TABLE&)>& verifie,
                uint32_t reference = 0, double seuil = 10, uint32_t fils = 4)
{
    std::vector<std::string> noms;
    for (const std::string& rapport : rapports)
        noms.push_back(fichier_temporaire(ENTETE + rapport));
    std::vector<char*> runs;
    for (std::string& nom : noms)
        runs.push_back(nom.data());
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_fils = fils;
    avec_arbre_comparaison(runs.data(), T_ENTIER_POSITIF(runs.size()), reglages, [&](const S_ROD_COMPARE* arbre) {
        verifie(construit_table(arbre, uint32_t(runs.size()), reference, seuil, fils));
        return 0;
    });
}

std::vector<std::string> cles(const S_TABLE& table)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
        resultat.push_back(cle(table, ligne));
    return resultat;
}

// "key=m1,m2": the compared number of each run, empty for an empty cell.
std::vector<std::string> mesures(const S_TABLE& table)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        std::string texte = cle(table, ligne) + "=";
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            int64_t valeur;
            texte += (run ? "," : "") + (mesure(table, ligne, run, &valeur) ? std::to_string(valeur) : "");
        }
        resultat.push_back(texte);
    }
    return resultat;
}

std::string sn(const std::string& label, int temps, int delai = 0)
{
    return "SN \"" + label + "\" \"\" \"" + std::to_string(temps) + "\" \"" + std::to_string(delai) +
           "\"\nCH \"x\" \"y\"\n";
}

std::string scenario(const std::string& label, const std::string& contenu, int valeur = 1)
{
    return "DS \"" + label + "\"\n" + contenu + "FS \"" + label + "\" \"" + std::to_string(valeur) + "\"\n";
}

std::string waittil(const std::string& label, const std::string& message, int delai)
{
    return "DW \"" + label + "\" \"\" \"0\"\nEV \"src\" \"" + message + "\" \"" + std::to_string(delai) +
           "\"\nCH \"src\" \"x\"\nDX \"t\" \"1\"\nCH \"src\" \"z\"\n";
}

struct CasCles {
    const char* nom;
    std::string rapport;
    std::vector<std::string> cles;
};

TEST(Cles, CheminsOccurrencesEtEchappements)
{
    const std::vector<CasCles> table = {
        {"un label repete dans une liste", scenario("s", sn("a", 1) + sn("b", 2) + sn("a", 3)),
         {"s", "s/a", "s/b", "s/a#2"}},
        {"le meme label dans deux scenarios", scenario("s1", sn("a", 1)) + scenario("s2", sn("a", 1)),
         {"s1", "s1/a", "s2", "s2/a"}},
        {"procedure et WAITTIL dans le chemin",
         scenario("s", "DP \"p\"\n" + sn("a", 1) + waittil("w", "m", 5) + "FP\n"), {"s", "s/p/a", "s/p/w/m"}},
        {"procedure repetee", scenario("s", "DP \"p\"\n" + sn("a", 1) + "FP\nDP \"p\"\n" + sn("a", 2) + "FP\n"),
         {"s", "s/p/a", "s/p#2/a"}},
        {"scenario repete au premier niveau", scenario("s", sn("a", 1)) + scenario("s", sn("a", 1)),
         {"s", "s/a", "s#2", "s#2/a"}},
        {"scenario imbrique", scenario("s", scenario("n", sn("x", 1)) + sn("y", 2)),
         {"s", "s/n", "s/n/x", "s/y"}},
        {"un SEND du nom de son scenario", scenario("s", sn("s", 1)), {"s", "s/s"}},
        {"octets a echapper", scenario("s", sn("a/b#c\\d", 1) + sn("t\tx", 2) + sn("c\x01", 3) + sn("x#2", 4) + sn("x", 5) + sn("x", 6)),
         {"s", "s/a\\/b\\#c\\\\d", "s/t\\tx", "s/c\\x01", "s/x\\#2", "s/x", "s/x#2"}},
        {"octets au-dela de l'ASCII gardes", scenario("caf\xc3\xa9", sn("\xe9", 1)), {"caf\xc3\xa9", "caf\xc3\xa9/\xe9"}},
        {"label vide", scenario("", sn("", 1)), {"", "/"}},
        {"plus de 16 labels sous un parent, puis leurs repetitions",
         scenario("s", [] {
             std::string instructions;
             for (int i = 0; i < 20; ++i)
                 instructions += sn("l" + std::to_string(i), i);
             return instructions + sn("l3", 1) + sn("l19", 1) + sn("l3", 1) + sn("l20", 1);
         }()),
         [] {
             std::vector<std::string> attendues{"s"};
             for (int i = 0; i < 20; ++i)
                 attendues.push_back("s/l" + std::to_string(i));
             for (const char* repetee : {"s/l3#2", "s/l19#2", "s/l3#3", "s/l20"})
                 attendues.push_back(repetee);
             return attendues;
         }()},
        {"les listes d'un scenario partagent son rang",
         "XI\n" + sn("a", 1) + "YI\n" + scenario("s", sn("a", 2)) + "DT\n" + "PT \"a\" \"\" \"3\"\n" + "YT\n",
         {"s", "s/a", "s/a#2", "s/a#3"}},
    };
    for (const CasCles& cas : table)
        avec_table({cas.rapport}, [&](const S_TABLE& t) { EXPECT_EQ(cles(t), cas.cles) << cas.nom; });
}

struct CasTemps {
    const char* nom;
    std::vector<std::string> rapports;
    std::vector<std::string> mesures;
};

TEST(TempsDansLeScenario, OrigineParScenarioEtParRun)
{
    const std::vector<CasTemps> table = {
        {"le premier SEND, dans le bloc de debut, est l'origine; le decalage d'un run disparait",
         {"XI\n" + sn("c", 1000, 12) + "YI\n" + scenario("s", sn("a", 1100, 31), 925),
          "XI\n" + sn("c", 5000, 12) + "YI\n" + scenario("s", sn("a", 5100, 35), 950)},
         {"s=925,950", "s/c=0,0", "s/a=119,123"}},
        {"un premier SEND absent d'un run: le suivant present est l'origine de ce run",
         {scenario("s", sn("a", 100) + sn("b", 150) + sn("c", 180)), scenario("s", sn("b", 700) + sn("c", 720))},
         {"s=1,1", "s/a=0,", "s/b=50,0", "s/c=80,20"}},
        {"un scenario imbrique a sa propre origine, celle du scenario englobant reprend apres",
         {scenario("s", sn("a", 100) + scenario("n", sn("x", 500) + sn("y", 530)) + sn("b", 160))},
         {"s=1", "s/a=0", "s/n=1", "s/n/x=0", "s/n/y=30", "s/b=60"}},
        {"un MESSAGE peut etre l'origine", {scenario("s", waittil("w", "m", 40) + sn("a", 100))},
         {"s=1", "s/w/m=0", "s/a=60"}},
        {"les PRINT ne comptent pas: valeur telle quelle",
         {scenario("s", "PT \"p\" \"\" \"7\"\n" + sn("a", 100))}, {"s=1", "s/p=7", "s/a=0"}},
        {"extremes de 32 bits sans debordement",
         {scenario("s", sn("a", -2147483647 - 1) + sn("b", 2147483647))},
         {"s=1", "s/a=0", "s/b=4294967295"}},
    };
    for (const CasTemps& cas : table)
        avec_table(cas.rapports, [&](const S_TABLE& t) { EXPECT_EQ(mesures(t), cas.mesures) << cas.nom; });
}

// The table is built by ranges of top-level elements, several per thread:
// occurrences, scenario groups, origins and the widest key carry on from
// one range to the next, whatever the number of threads.
TEST(Table, PlagesDuNiveauSuperieur)
{
    // 90 scenarios "s" and "r" (every third), run 2 shifted by 7000 ms and
    // one SEND slower by the scenario's rank; a nested scenario in some.
    std::string run1, run2;
    std::vector<std::string> attendues;
    int occurrences_s = 0, occurrences_r = 0;
    for (int i = 0; i < 90; ++i) {
        const bool r = i % 3 == 2;
        const int occurrence = r ? ++occurrences_r : ++occurrences_s;
        const std::string cle = std::string(r ? "r" : "s") + (occurrence > 1 ? "#" + std::to_string(occurrence) : "");
        const std::string imbrique = i % 10 == 0 ? scenario("n", sn("x", 40 * i + 3)) : "";
        run1 += scenario(r ? "r" : "s", sn("a", 100 * i) + imbrique + sn("b", 100 * i + 10), i);
        run2 += scenario(r ? "r" : "s", sn("a", 7000 + 100 * i) + imbrique + sn("b", 7000 + 100 * i + 10 + i), i);
        attendues.push_back(cle + "=" + std::to_string(i) + "," + std::to_string(i));
        attendues.push_back(cle + "/a=0,0");
        if (!imbrique.empty()) {
            attendues.push_back(cle + "/n=1,1");
            attendues.push_back(cle + "/n/x=0,0");
        }
        attendues.push_back(cle + "/b=10," + std::to_string(10 + i));
    }
    size_t largeur = 0;
    for (const std::string& attendue : attendues)
        largeur = std::max(largeur, attendue.find('='));
    for (uint32_t fils : {1u, 3u, 16u}) {
        avec_table(
            {run1, run2},
            [&](const S_TABLE& t) {
                EXPECT_EQ(mesures(t), attendues) << fils << " threads";
                EXPECT_EQ(t.scenarios.size(), 1u + 90 + 9) << fils << " threads";
                EXPECT_EQ(t.largeur_cle_maximale, largeur) << fils << " threads";
            },
            0, 10, fils);
    }
}

TEST(Table, OrigineHorsDeToutScenario)
{
    // Rows at the top level, outside every scenario: their origin in run 2
    // is its first value, met only in a late range.
    S_ARENE_ROD arene{};
    std::vector<S_ELT_ROD*> elements;
    std::vector<std::string> attendues;
    for (int i = 0; i < 70; ++i) {
        const bool run2 = i >= 50;
        const std::string label = "t" + std::to_string(i);
        elements.push_back(cree_elt_rod(&arene, ELT_SEND, etiquette_des_essais(label), 1000 + i, run2 ? 1 : 0, 2));
        attendues.push_back(label + "=" + (run2 ? "," + std::to_string(i - 50) : std::to_string(i) + ","));
    }
    for (size_t i = 0; i + 1 < elements.size(); ++i)
        elements[i]->suivant.u_elt = elements[i + 1];
    for (uint32_t fils : {1u, 16u})
        EXPECT_EQ(mesures(construit_table(elements[0], 2, 0, 10, fils)), attendues) << fils << " threads";
    libere_arene(&arene);
}

struct CasChangement {
    const char* nom;
    T_TYPE_ROD type;
    bool a_reference;
    int64_t reference;
    bool a_valeur;
    int64_t valeur;
    double seuil;
    bool comparable;
    int64_t difference;
    bool pourcentage_defini;
    double pourcentage;
    T_DRAPEAU drapeau;
};

TEST(Changements, DifferencePourcentageEtDrapeau)
{
    using D = T_DRAPEAU;
    const std::vector<CasChangement> table = {
        {"egal", ELT_SEND, true, 100, true, 100, 10, true, 0, true, 0, D::aucun},
        {"hausse dans le seuil", ELT_SEND, true, 100, true, 109, 10, true, 9, true, 9, D::aucun},
        {"hausse au seuil exact: pas au-dela", ELT_SEND, true, 100, true, 110, 10, true, 10, true, 10, D::aucun},
        {"hausse au-dela: regression", ELT_SEND, true, 100, true, 111, 10, true, 11, true, 11, D::regression},
        {"seuil fractionnaire", ELT_MESSAGE, true, 1000, true, 1026, 2.5, true, 26, true, 2.6, D::regression},
        {"baisse au-dela: amelioration", ELT_MESSAGE, true, 100, true, 80, 10, true, -20, true, -20,
         D::amelioration},
        {"SCENARIO compte comme un temps", ELT_SCENARIO, true, 100, true, 150, 10, true, 50, true, 50,
         D::regression},
        {"PRINT en hausse: change, jamais regression", ELT_PRINT, true, 100, true, 150, 10, true, 50, true, 50,
         D::change},
        {"PRINT en baisse: change", ELT_PRINT, true, 100, true, 50, 10, true, -50, true, -50, D::change},
        {"depuis 0: pas de pourcentage, toujours au-dela", ELT_SEND, true, 0, true, 3, 10, true, 3, false, 0,
         D::regression},
        {"PRINT depuis 0", ELT_PRINT, true, 0, true, 1, 1000, true, 1, false, 0, D::change},
        {"0 et 0: aucun changement", ELT_PRINT, true, 0, true, 0, 0, true, 0, true, 0, D::aucun},
        {"base negative: pourcentage de sa taille", ELT_SEND, true, -200, true, -100, 10, true, 100, true, 50,
         D::regression},
        {"seuil 0: tout changement", ELT_SEND, true, 1000, true, 1001, 0, true, 1, true, 0.1, D::regression},
        {"nouveau", ELT_SEND, false, 0, true, 5, 10, false, 0, false, 0, D::nouveau},
        {"manquant", ELT_SEND, true, 5, false, 0, 10, false, 0, false, 0, D::manquant},
        {"absent des deux", ELT_SEND, false, 0, false, 0, 10, false, 0, false, 0, D::aucun},
        {"ecart de plus de 32 bits", ELT_SEND, true, -2147483648LL, true, 4294967295LL, 10, true, 6442450943LL,
         true, 299.99999995343387, D::regression},
    };
    for (const CasChangement& cas : table) {
        const S_CHANGEMENT c =
            evalue_changement(cas.type, cas.a_reference, cas.reference, cas.a_valeur, cas.valeur, cas.seuil);
        EXPECT_EQ(c.comparable, cas.comparable) << cas.nom;
        EXPECT_EQ(c.difference, cas.difference) << cas.nom;
        EXPECT_EQ(c.pourcentage_defini, cas.pourcentage_defini) << cas.nom;
        EXPECT_NEAR(pourcentage(c), cas.pourcentage, 1e-9) << cas.nom;
        EXPECT_EQ(c.drapeau, cas.drapeau) << cas.nom;
    }
}

TEST(Changements, ResumeEtReference)
{
    // Run 2 is the baseline: b, which it lacks, is new in run 1; c is
    // missing in run 1 and regressed in run 3.
    const std::vector<std::string> rapports = {
        scenario("s", sn("a", 100) + sn("b", 200), 10),
        scenario("s", sn("a", 100) + sn("c", 200), 10),
        scenario("s", sn("a", 100) + sn("c", 300), 10),
    };
    avec_table(
        rapports,
        [](const S_TABLE& t) {
            EXPECT_EQ(cles(t), (std::vector<std::string>{"s", "s/a", "s/b", "s/c"}));
            EXPECT_EQ(changement(t, 2, 0).drapeau, T_DRAPEAU::nouveau);
            EXPECT_EQ(changement(t, 2, 2).drapeau, T_DRAPEAU::aucun);
            EXPECT_EQ(changement(t, 3, 0).drapeau, T_DRAPEAU::manquant);
            EXPECT_EQ(changement(t, 3, 2).drapeau, T_DRAPEAU::regression);
            EXPECT_EQ(changement(t, 3, 2).difference, 100);
            const S_RESUME total = resume(t);
            EXPECT_EQ(total.lignes, 4u);
            EXPECT_EQ(total.regressions, 1u);
            EXPECT_EQ(total.manquants, 1u);
            EXPECT_EQ(total.nouveaux, 1u);
        },
        1);
}

std::string en_json(const std::string& texte)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_json(tampon, texte);
    return std::string(contenu(tampon));
}

std::string en_html(const std::string& texte)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_html(tampon, texte);
    return std::string(contenu(tampon));
}

TEST(Echappements, JsonEtHtml)
{
    struct Cas {
        const char* nom;
        std::string texte, json, html;
    };
    const std::vector<Cas> table = {
        {"ASCII", "abc", "abc", "abc"},
        {"guillemets et barre", "a\"b\\c", "a\\\"b\\\\c", "a&quot;b\\c"},
        {"balises", "<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>",
         "&lt;img src=x onerror=alert(1)&gt;"},
        {"esperluette et apostrophe", "&'", "&'", "&amp;&#39;"},
        {"tabulation et controles", "\t\x01\x7f", "\\t\\u0001\\u007F", "\t\xE2\x90\x81\xE2\x90\xA1"},
        {"UTF-8 valide garde", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"octet Latin-1 isole", "caf\xe9", "caf\\u00E9", "caf\xc3\xa9"},
        {"forme trop longue", "\xc0\xaf", "\\u00C0\\u00AF", "\xc3\x80\xc2\xaf"},
        {"surrogat", "\xed\xa0\x80", "\\u00ED\\u00A0\\u0080", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"sequence coupee", "\xe2\x82", "\\u00E2\\u0082", "\xc3\xa2\xc2\x82"},
        {"au-dela de U+10FFFF", "\xf4\x90\x80\x80", "\\u00F4\\u0090\\u0080\\u0080",
         "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
    };
    for (const Cas& cas : table) {
        EXPECT_EQ(en_json(cas.texte), cas.json) << cas.nom;
        EXPECT_EQ(en_html(cas.texte), cas.html) << cas.nom;
    }
}

TEST(Formats, ChampsCsv)
{
    // One run, PRINT rows at the top level, labels that need quoting (a line
    // feed cannot come from a report file, but a field must survive it).
    const std::vector<std::string> labels = {"plain", "a\nb", "x,y", "q\"q", " lead", "trail ", "t\tt", "cr\r"};
    S_ARENE_ROD arene{};
    S_TABLE table;
    table.nb_runs = 1;
    for (const std::string& label : labels) {
        const uint32_t etape = uint32_t(table.etapes.size());
        table.etapes.push_back(cree_etape(AUCUN, 1, label));
        table.lignes.push_back({cree_elt_rod(&arene, ELT_PRINT, label.c_str(), int32_t(etape), 0, 1), etape, 0});
    }
    S_TAMPON tampon = tampon_en_memoire();
    ecrit_csv(tampon, table);
    libere_arene(&arene);
    EXPECT_EQ(contenu(tampon), "key,type,label,value 1,time 1\r\n"
                               "plain,PRINT,plain,0,\r\n"
                               "a\\x0Ab,PRINT,\"a\nb\",1,\r\n"
                               "\"x,y\",PRINT,\"x,y\",2,\r\n"
                               "\"q\"\"q\",PRINT,\"q\"\"q\",3,\r\n"
                               "\" lead\",PRINT,\" lead\",4,\r\n"
                               "\"trail \",PRINT,\"trail \",5,\r\n"
                               "t\\tt,PRINT,\"t\tt\",6,\r\n"
                               "cr\\x0D,PRINT,\"cr\r\",7,\r\n");
}

TEST(Echappements, Quotients)
{
    struct Cas {
        int64_t numerateur, denominateur;
        int decimales;
        bool signe;
        const char* texte;
    };
    for (const Cas& cas : std::vector<Cas>{{2500, 925, 2, false, "2.70"},
                                           {2500, 925, 1, true, "+2.7"},
                                           {-17000, 177, 2, true, "-96.05"},
                                           {1, 8, 2, false, "0.13"},
                                           {-1, 8, 2, false, "-0.13"},
                                           {1, 1000, 2, true, "0.00"},
                                           {-1, 1000, 2, true, "0.00"},
                                           {0, 1, 1, true, "0.0"},
                                           {300, 1, 0, true, "+300"},
                                           {644245094300, 2147483648, 2, false, "300.00"},
                                           {-858993459200, 1, 2, false, "-858993459200.00"}}) {
        S_TAMPON tampon = tampon_en_memoire();
        ajoute_quotient(tampon, cas.numerateur, cas.denominateur, cas.decimales, cas.signe);
        EXPECT_EQ(contenu(tampon), cas.texte) << cas.numerateur << "/" << cas.denominateur;
        EXPECT_EQ(longueur_quotient(cas.numerateur, cas.denominateur, cas.decimales, cas.signe),
                  std::string_view(cas.texte).size())
            << cas.numerateur << "/" << cas.denominateur;
    }
}

TEST(Formats, LongueurDesCellulesDeChangement)
{
    // The text table's widths are worked out without writing the cells:
    // every pair of these numbers, through the signs, the percents that
    // round up to one more digit (99.95 %), n/a, new and missing.
    const int64_t nombres[] = {0, 1, -1, 7, -7, 9, 10, 99, 100, 1999, 2000, -2000, 9995, 10005, 2147483647,
                               -2147483648LL, 4294967295LL};
    for (const T_TYPE_ROD type : {ELT_SEND, ELT_PRINT})
        for (const bool a_reference : {true, false})
            for (const int64_t reference : nombres)
                for (const bool a_valeur : {true, false})
                    for (const int64_t valeur : nombres) {
                        const S_CHANGEMENT c = evalue_changement(type, a_reference, reference, a_valeur, valeur, 10);
                        S_TAMPON tampon = tampon_en_memoire();
                        ajoute_changement(tampon, c);
                        ASSERT_EQ(longueur_changement(c), tampon.taille) << contenu(tampon);
                    }
}

}  // namespace
