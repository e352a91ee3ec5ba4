// zirozev-compare's formats: escapes of JSON, HTML, the text table and
// Markdown, CSV cells, the short labels of the chart, the p-value and change
// cells, the summary's cells, and the promises each format keeps.
#include "campaigns.h"
#include "compare/writers.h"
#include "format_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

// As the text table, the CSV and the Markdown write a report text.
std::string comme_le_texte(const std::string& texte)
{
    S_TAMPON brouillon = tampon_en_memoire();
    return std::string(echappe_dans(brouillon, texte));
}

TEST(Echappements, JsonHtmlEtTexte)
{
    struct Cas {
        const char* nom;
        std::string texte, json, html, echappe;
    };
    const std::vector<Cas> table = {
        {"ASCII", "abc", "abc", "abc", "abc"},
        {"guillemets et barre", "a\"b\\c", "a\\\"b\\\\c", "a&quot;b\\c", "a\"b\\\\c"},
        {"balises", "<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>",
         "&lt;img src=x onerror=alert(1)&gt;", "<img src=x onerror=alert(1)>"},
        {"tabulation et controles", "\t\x01\x7f", "\\t\\u0001\\u007F", "\t\xE2\x90\x81\xE2\x90\xA1", "\\t\\x01\\x7F"},
        {"echappement de terminal", "\x1b[31mred", "\\u001B[31mred", "\xE2\x90\x9B[31mred", "\\x1B[31mred"},
        {"fins de ligne", "a\r\nb", "a\\r\\nb", "a\xE2\x90\x8D\nb", "a\\x0D\\x0Ab"},
        {"UTF-8 valide garde", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"octet Latin-1 isole", "caf\xe9", "caf\\u00E9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"forme trop longue", "\xc0\xaf", "\\u00C0\\u00AF", "\xc3\x80\xc2\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogat", "\xed\xa0\x80", "\\u00ED\\u00A0\\u0080", "\xc3\xad\xc2\xa0\xc2\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"sequence coupee", "\xe2\x82", "\\u00E2\\u0082", "\xc3\xa2\xc2\x82", "\xc3\xa2\xc2\x82"},
    };
    for (const Cas& cas : table) {
        EXPECT_EQ(en_json(cas.texte), cas.json) << cas.nom;
        EXPECT_EQ(en_html(cas.texte), cas.html) << cas.nom;
        EXPECT_EQ(comme_le_texte(cas.texte), cas.echappe) << cas.nom;
    }
}

TEST(Formats, LabelCourtDuGraphique)
{
    // Cut between characters, never before the label: a label of
    // continuation bytes alone is 50 characters of one byte each.
    struct Cas {
        std::string label;
        size_t longueur;
    };
    for (const Cas& cas : std::vector<Cas>{{std::string(50, '\x80'), 36},
                                           {std::string(35, 'a') + "\xc3\xa9" + "zz", 35},
                                           {std::string(34, 'a') + "\xc3\xa9" + "zz", 36},
                                           {"court", 5},
                                           {"", 0}}) {
        const std::string copie = cas.label;  // no byte before it to read
        EXPECT_EQ(label_court(copie).size(), cas.longueur) << copie;
    }
}

TEST(Formats, CellulesCsv)
{
    // Labels that need quoting, that a spreadsheet would run as formulas,
    // that start with the apostrophe of that guard (so that no two cells
    // read alike once it is dropped), that are not UTF-8, that hold control
    // bytes or a backslash (escaped as in the text table); numbers stay
    // numbers.
    struct Cas {
        std::string rapport;
        const char* lignes;  // the rows after the header
    };
    for (const Cas& cas :
         {Cas{scenario("s", "PT \"=HYPERLINK(1)\" \"\" \"-5\"\nPT \"+x\" \"\" \"1\"\nPT \"-y\" \"\" \"2\"\nPT \"@z\" \"\" \"3\"\n"
                            "PT \"x,y\" \"\" \"4\"\nPT \"q\"\"q\" \"\" \"5\"\nPT \" lead\" \"\" \"6\"\nPT \"caf\xe9\" \"\" \"7\"\n"
                            "PT \"'=w\" \"\" \"8\"\nPT \"'\" \"\" \"9\"\nPT \"it's\" \"\" \"10\"\n"),
              "s,SCENARIO,s,1,\r\n"
              "s/=HYPERLINK(1),PRINT,'=HYPERLINK(1),-5,\r\n"
              "s/+x,PRINT,'+x,1,\r\n"
              "s/-y,PRINT,'-y,2,\r\n"
              "s/@z,PRINT,'@z,3,\r\n"
              "\"s/x,y\",PRINT,\"x,y\",4,\r\n"
              "\"s/q\"\"q\",PRINT,\"q\"\"q\",5,\r\n"
              "s/ lead,PRINT,\" lead\",6,\r\n"
              "s/caf\\xE9,PRINT,caf\xc3\xa9,7,\r\n"
              "s/'=w,PRINT,''=w,8,\r\n"
              "s/',PRINT,'',9,\r\n"
              "s/it's,PRINT,it's,10,\r\n"},
          Cas{scenario("s", "PT \"esc\x1b[31mred\" \"\" \"1\"\nPT \"a\\b\" \"\" \"2\"\nPT \"cr\rx\" \"\" \"3\"\n"
                            "PT \"del\x7f\" \"\" \"4\"\nPT \"\\x41\" \"\" \"5\"\n"),
              "s,SCENARIO,s,1,\r\n"
              "s/esc\\x1B[31mred,PRINT,esc\\x1B[31mred,1,\r\n"
              "s/a\\\\b,PRINT,a\\\\b,2,\r\n"
              "s/cr\\x0Dx,PRINT,cr\\x0Dx,3,\r\n"
              "s/del\\x7F,PRINT,del\\x7F,4,\r\n"
              "s/\\\\x41,PRINT,\\\\x41,5,\r\n"},
          Cas{"VEX_\nDS\nFS \"=x\" \"1\"\nDS\nFS \"'=x\" \"2\"\nDS\nFS \"''x\" \"3\"\nDS\nFS \"\t'\" \"4\"\n",
              "'=x,SCENARIO,'=x,1,\r\n"
              "''=x,SCENARIO,''=x,2,\r\n"
              "'''x,SCENARIO,'''x,3,\r\n"
              "\\t',SCENARIO,\\t',4,\r\n"}}) {
        avec_table({cas.rapport}, [&](const S_TABLE& t) {
            S_TAMPON tampon = tampon_en_memoire();
            std::string nom = "run1.rod";
            char* runs[] = {nom.data()};
            S_PRESENTATION presentation;
            presentation.runs = runs;
            ecrit_csv(tampon, t, presentation);
            EXPECT_EQ(contenu(tampon), std::string("key,type,label,value run1.rod,time run1.rod\r\n") + cas.lignes);
        });
    }
}

TEST(Formats, ChaqueFormatTientSesPromesses)
{
    // Labels and file names that break formats written raw: Latin-1 and
    // invalid bytes, pipes, quotes, commas, control bytes and terminal
    // escapes, tags, a formula; in one run and in sides of several runs.
    const std::string hostile = scenario(
        "s|\"<b>\"", sn("caf\xe9|x", 0, 3) + sn("=cmd,\"q\"", 0, 5) + sn("t\tc\x01\x80\xff\x1b[2J\r", 0, 7) +
                       "PT \"</table><script>\" \"\" \"2\"\n" + sn("`*_[]#!~&", 0, 9));
    std::string autre = hostile;
    autre.replace(autre.find("\"3\""), 3, "\"30\"");
    S_COMPARAISON cotes;
    cotes.references = {0, 1, 2};
    cotes.candidats = {3, 4, 5, 6};
    for (const S_COMPARAISON& comparaison : {contre_le_premier(2), cotes}) {
        const std::vector<std::string> rapports(comparaison.references.size() + comparaison.candidats.size(), hostile);
        std::vector<std::string> avec_autre = rapports;
        avec_autre.back() = autre;
        avec_table(avec_autre, [&](const S_TABLE& t) {
            std::vector<std::string> noms(t.nb_runs, "run\xe9,|\x1b]0;t\x07.rod");
            std::vector<char*> runs;
            for (std::string& nom : noms)
                runs.push_back(nom.data());
            S_PRESENTATION presentation;
            presentation.runs = runs.data();
            const auto ecrit = [&](void (*format)(S_TAMPON&, const S_TABLE&, const S_PRESENTATION&)) {
                S_TAMPON tampon = tampon_en_memoire();
                format(tampon, t, presentation);
                return std::string(contenu(tampon));
            };
            for (const auto format : {ecrit_texte, ecrit_csv, ecrit_json, ecrit_html, ecrit_markdown}) {
                EXPECT_EQ(verifie_utf8(ecrit(format)), "");
                EXPECT_EQ(verifie_sans_controles(ecrit(format), format == ecrit_html), "");
            }
            EXPECT_EQ(verifie_csv(ecrit(ecrit_csv)), "");
            EXPECT_EQ(verifie_json(ecrit(ecrit_json)), "");
            EXPECT_EQ(verifie_tableaux_markdown(ecrit(ecrit_markdown)), "");
            EXPECT_EQ(verifie_balises_html(ecrit(ecrit_html),
                                           {"doctype", "html", "head", "meta", "title", "style", "body", "h1", "h2",
                                            "h3", "p", "b", "table", "thead", "tbody", "tr", "th", "td", "span",
                                            "wbr", "ul", "li", "section", "details", "summary", "div", "svg", "g",
                                            "line", "rect", "polygon", "text"}),
                      "");
        }, comparaison);
    }
}

TEST(Echappements, NomsDesRunsEntiersEtEchappes)
{
    // A report file's name reaches no report raw: the text table, the CSV
    // header and the Markdown run list escape it alike. In Markdown a blank
    // at either end of a cell would be trimmed by the reader, and a line end
    // would end the row.
    struct Cas {
        std::string nom, texte, csv, markdown;
    };
    const std::vector<Cas> table = {
        {"a b.rod", "a b.rod", "value a b.rod", "a b\\.rod"},
        {" lead.rod", " lead.rod", "value  lead.rod", "&#32;lead\\.rod"},
        {"trail.rod ", "trail.rod ", "\"value trail.rod \"", "trail\\.rod&#32;"},
        {" ", " ", "\"value  \"", "&#32;"},
        {"new\nline.rod", "new\\x0Aline.rod", "value new\\x0Aline.rod", "new\\\\x0Aline\\.rod"},
        {"cr\r.rod", "cr\\x0D.rod", "value cr\\x0D.rod", "cr\\\\x0D\\.rod"},
        {"esc\x1b[2J.rod", "esc\\x1B[2J.rod", "value esc\\x1B[2J.rod", "esc\\\\x1B\\[2J\\.rod"},
        {"tab\t.rod", "tab\\t.rod", "value tab\\t.rod", "tab\\\\t\\.rod"},
        {"back\\slash", "back\\\\slash", "value back\\\\slash", "back\\\\\\\\slash"},
        {"caf\xe9", "caf\xc3\xa9", "value caf\xc3\xa9", "caf\xc3\xa9"},
    };
    avec_table({scenario("s", sn("a", 0, 3))}, [&](const S_TABLE& t) {
        for (const Cas& cas : table) {
            std::string nom = cas.nom;
            char* runs[] = {nom.data()};
            S_PRESENTATION presentation;
            presentation.runs = runs;
            const auto ecrit = [&](void (*format)(S_TAMPON&, const S_TABLE&, const S_PRESENTATION&)) {
                S_TAMPON tampon = tampon_en_memoire();
                format(tampon, t, presentation);
                return std::string(contenu(tampon));
            };
            EXPECT_EQ(ecrit(ecrit_texte).substr(0, 7 + cas.texte.size() + 12), "run 1: " + cas.texte + " (baseline)\n")
                << cas.texte;
            EXPECT_EQ(ecrit(ecrit_csv).substr(0, 15 + cas.csv.size()), "key,type,label," + cas.csv) << cas.csv;
            const std::string markdown = ecrit(ecrit_markdown);
            EXPECT_NE(markdown.find("\n| 1 | " + cas.markdown + " | baseline |\n"), std::string::npos) << markdown;
            EXPECT_EQ(verifie_tableaux_markdown(markdown), "") << cas.markdown;
        }
    });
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
                                           {0, 1, 1, true, "0.0"},
                                           {300, 1, 0, true, "+300"},
                                           {644245094300, 2147483648, 2, false, "300.00"}}) {
        S_TAMPON tampon = tampon_en_memoire();
        ajoute_quotient(tampon, cas.numerateur, cas.denominateur, cas.decimales, cas.signe);
        EXPECT_EQ(contenu(tampon), cas.texte) << cas.numerateur << "/" << cas.denominateur;
    }
}

TEST(Formats, PValeurCommePrintf)
{
    // The p-value's four decimals are worked out in integers: they must be
    // printf's "%.4f" for every double from 0.00005 to 1, the exact halves
    // (odd multiples of 1/32) rounded to even, the neighbours of each
    // ten-thousandth and of its half, and pseudo-random values.
    std::vector<double> valeurs = {0.00005, 1.0, 0.5, 0.25, 0.05, 0.01, 0.0001};
    for (int j = 0; j < 32; j += 2)
        valeurs.push_back((j + 1) / 32.0);
    for (int k = 0; k <= 20000; ++k) {
        const double v = k / 20000.0;
        for (const double w : {std::nextafter(v, 0.0), v, std::nextafter(v, 2.0)})
            valeurs.push_back(w);
    }
    uint64_t etat = 88172645463325252u;
    for (int i = 0; i < 200000; ++i) {
        etat ^= etat << 13, etat ^= etat >> 7, etat ^= etat << 17;
        valeurs.push_back(double(etat >> 11) / double(uint64_t(1) << 53));
    }
    for (const double p : valeurs) {
        if (p < 0.00005 || p > 1)
            continue;
        char attendu[32];
        std::snprintf(attendu, sizeof attendu, "%.4f", p);
        S_TAMPON tampon = tampon_en_memoire();
        ajoute_p(tampon, p);
        ASSERT_EQ(contenu(tampon), attendu) << std::hexfloat << p;
    }
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_p(tampon, 0.00004);
    EXPECT_EQ(contenu(tampon), "<0.0001");
}

// The summary's cells of one SEND row, in colonnes_synthese's order, each
// run's own time given (-1: no such element in that run).
std::vector<std::string> cellules_synthese(const std::vector<int>& temps, const S_COMPARAISON& comparaison)
{
    std::vector<std::string> rapports;
    for (const int t : temps)
        rapports.push_back(scenario("s", t < 0 ? sn("b", 0, 1) : sn("a", 0, t)));
    std::vector<std::string> cellules;
    avec_table(rapports, [&](const S_TABLE& table) {
        const std::vector<std::string> toutes = cles(table);
        const uint32_t ligne = uint32_t(std::find(toutes.begin(), toutes.end(), "s/a") - toutes.begin());
        S_SUIVI_LIGNES suivi;
        S_SYNTHESE synthese;
        mesure_changements(suivi, table, ligne);
        synthetise(synthese, table, suivi);
        for (const T_COLONNE colonne : colonnes_synthese(table)) {
            S_TAMPON tampon = tampon_en_memoire();
            ajoute_cellule_synthese(tampon, synthese, colonne);
            cellules.push_back(std::string(titre_colonne(colonne)) + "=" + std::string(contenu(tampon)));
        }
    }, comparaison);
    return cellules;
}

TEST(Formats, SyntheseDeTousLesCandidats)
{
    // Against one baseline run: the candidates' median and spread, the
    // largest change (a regression before a larger improvement, the first
    // run of equal changes) and the runs that carry the row's flag. The
    // sides: medians, spreads, change, p, the adjusted p and the ratio, of
    // the moderated t (with its interval) and of the U test (of the medians).
    struct Cas {
        const char* nom;
        std::vector<int> temps;
        std::vector<std::string> cellules;
    };
    const std::vector<Cas> table = {
        {"deux regressions", {10, 12, 9, 15},
         {"baseline=10", "change=+2 (+20.0%)", "spread=6", "largest=+5 (+50.0%) run 4", "flagged=2 regression"}},
        {"une regression avant une plus grande amelioration", {100, 50, 120, 101},
         {"baseline=100", "change=+1 (+1.0%)", "spread=70", "largest=+20 (+20.0%) run 3", "flagged=1 regression"}},
        {"mediane d'un nombre pair de runs", {14, 13, 13, 14, 13, 14, 14},
         {"baseline=14", "change=-0.5 (-3.6%)", "spread=1", "largest=-1 (-7.1%) run 2", "flagged="}},
        {"un run sans l'element", {20, -1, 30, 20},
         {"baseline=20", "change=+5 (+25.0%)", "spread=10", "largest=+10 (+50.0%) run 3", "flagged=1 regression"}},
        {"la reference sans l'element", {-1, 3, 4},
         {"baseline=", "change=", "spread=1", "largest=", "flagged=2 new"}},
        {"depuis 0", {0, 0, 2, 0},
         {"baseline=0", "change=0 (0.0%)", "spread=2", "largest=+2 (n/a) run 3", "flagged=1 regression"}},
        {"rien ne change", {7, 7, 7}, {"baseline=7", "change=0 (0.0%)", "spread=0", "largest=", "flagged="}},
    };
    for (const Cas& cas : table)
        EXPECT_EQ(cellules_synthese(cas.temps, contre_le_premier(uint32_t(cas.temps.size()))), cas.cellules)
            << cas.nom;
    S_COMPARAISON cotes;
    cotes.references = {0, 1, 2, 3};
    cotes.candidats = {4, 5, 6, 7, 8};
    const std::vector<int> temps = {14, 15, 14, 13, 20, 21, 19, 22, 20};
    EXPECT_EQ(cellules_synthese(temps, cotes),
              (std::vector<std::string>{"baseline=14", "spread=2", "candidates=20", "spread=3",
                                        "change=+6 (+42.9%)", "p=<0.0001", "adjusted=<0.0001",
                                        "ratio=\xC3\x97" "1.46 [1.33, 1.59]"}));
    cotes.seuils.test = T_TEST::u;
    EXPECT_EQ(cellules_synthese(temps, cotes),
              (std::vector<std::string>{"baseline=14", "spread=2", "candidates=20", "spread=3",
                                        "change=+6 (+42.9%)", "p=0.0159", "adjusted=0.0159",
                                        "ratio=\xC3\x97" "1.43"}));
    EXPECT_TRUE(cellules_synthese({5, 6}, contre_le_premier(2)).empty());
}

TEST(Formats, LongueurDesCellulesDeChangement)
{
    // The text table's widths are worked out from a draft of each cell:
    // every pair of these numbers, halves included (medians), through the
    // signs, the percents that round up to one more digit, n/a, new and
    // missing.
    const int64_t nombres[] = {0, 1, -1, 7, -7, 9, 10, 99, 100, 1999, 2000, -2000, 9995, 10005, 2147483647,
                               -2147483648LL, 4294967295LL};
    S_SEUILS seuils;
    for (const bool a_reference : {true, false})
        for (const int64_t reference : nombres)
            for (const bool a_valeur : {true, false})
                for (const int64_t valeur : nombres)
                    for (const int64_t demi : {0, 1}) {
                        S_CHANGEMENT c = evalue_changement(ELT_SEND, a_reference, reference, a_valeur, valeur, seuils, false);
                        c.difference2 += c.comparable ? demi : 0;
                        S_TAMPON tampon = tampon_en_memoire();
                        ajoute_changement(tampon, c);
                        ASSERT_EQ(longueur_changement(c), tampon.taille) << contenu(tampon);
                    }
}

}  // namespace
