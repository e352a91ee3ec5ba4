// trend as one HTML page that needs nothing else: its policy forbids every
// request and every script, and every text of the store is escaped. It
// lists the keys that changed with their last change, then charts each of
// them (SVG): its medians campaign by campaign, the median of each segment
// between change points, each change point marked. Light and dark as the
// reader's system prefers; printed, each chart stays whole. Lists and
// charts are capped (compare/writers.h) and the page says how many it left
// out.
#include "history/writers.h"

#include "arblod.h"
#include "compare/writers.h"
#include "history/times.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the trend page as a single stream: this fixed head, a summary line, a table of the
// changed keys, then one SVG chart per key. ecrit_tendances_html selects the keys once, and the
// table and the charts each apply their own cap to that same list. Text that mixes names and
// figures is first composed raw in a scratch buffer and escaped as a whole when copied out. The
// charts carry only class names, so their colours come from the style here, and the body opened at
// the end of this text is closed by the last write of the page.
const char ENTETE[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<title>zirozev-history trend</title>\n<style>\n"
    ":root{--texte:#222;--fond:#fff;--bord:#ddd;--note:#555;--serie:#1f77b4;--segment:#ff7f0e;--rupture:#b00;"
    "--axe:#888}\n"
    "@media (prefers-color-scheme: dark){:root{--texte:#ddd;--fond:#181a1b;--bord:#444;--note:#aaa;"
    "--serie:#6cb6ff;--segment:#ffb060;--rupture:#ff7b7b;--axe:#999}}\n"
    "body{font:14px/1.4 sans-serif;margin:1.5em;color:var(--texte);background:var(--fond)}\n"
    "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.5em;border-bottom:1px solid var(--bord)}\n"
    "h3{font-size:1.05em;margin-bottom:.3em;font-family:monospace;word-break:break-all}\n"
    "table{border-collapse:collapse;margin:.4em 0}\n"
    "td,th{border:1px solid var(--bord);padding:2px 6px;text-align:left;white-space:pre-wrap;vertical-align:top}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    ".key{font-family:monospace;word-break:break-all;max-width:40em}.note{color:var(--note)}\n"
    "svg text{font:11px sans-serif;fill:var(--texte)}svg .axe{stroke:var(--axe)}"
    "svg .serie{fill:none;stroke:var(--serie);stroke-width:1.5}svg circle{fill:var(--serie)}"
    "svg .segment{stroke:var(--segment);stroke-width:2}"
    "svg .rupture{stroke:var(--rupture);stroke-dasharray:4 3}svg text.rupture{fill:var(--rupture);stroke:none}\n"
    "@media print{body{margin:0;color:#000;background:#fff}section{break-inside:avoid;page-break-inside:avoid}"
    "h2,h3{break-after:avoid;page-break-after:avoid}tr{break-inside:avoid}}\n"
    "</style>\n</head>\n<body>\n<h1>zirozev-history trend</h1>\n";

// The chart's frame: the plot between the margins, in pixels.
constexpr int LARGEUR = 720, HAUTEUR = 200, GAUCHE = 70, DROITE = 20, HAUT = 16, BAS = 34;

// The bytes of a name as they are, escaped later with the rest of a draft.
void ajoute_nom_brut(S_TAMPON& tampon, std::string_view nom)
{
    ajoute_texte(tampon, nom);
}

// Starts with a blank, so that calls can follow a tag's name or one another directly. The name is
// written unescaped and must be a plain literal; the value is an integer and needs no escaping.
void ajoute_attribut(S_TAMPON& tampon, const char* nom, int64_t valeur)
{
    ajoute_octet(tampon, ' ');
    ajoute_texte(tampon, nom);
    ajoute_texte(tampon, "=\"");
    ajoute_entier(tampon, valeur);
    ajoute_octet(tampon, '"');
}

// Draws one series as an SVG of fixed size. The series must have at least one point, since the
// scale starts from the first. Later elements are painted over earlier ones: axes and labels,
// segment medians, the curve, its points, then the change points on top.
void ecrit_graphique(S_TAMPON& tampon, const S_SERIES& series, const S_SERIE& serie)
{
    int64_t plus_petit = serie.points.front().mediane2, plus_grand = plus_petit;
    for (const S_POINT_SERIE& point : serie.points) {
        plus_petit = std::min(plus_petit, point.mediane2);
        plus_grand = std::max(plus_grand, point.mediane2);
    }
    // A flat series would make the scale divide by zero. Widening it by 2 each way puts the line
    // at mid-height: for a value of 10 the range is 8 to 12, and y(10) = 16 + 2 * 150 / 4 = 91.
    if (plus_grand == plus_petit) {
        plus_grand += 2;
        plus_petit -= 2;
    }
    // With a single campaign the divisor would be 0; 1 is used instead and the point sits on the
    // left axis.
    const double dernier = std::max<double>(1, double(series.campagnes.size() - 1));
    // Places a point by its campaign's rank, not by its date, so campaigns are evenly spaced and
    // one where the key has no value still takes its room. With 4 campaigns, campaign 1 is at 70 +
    // 630 / 3 = 280.
    const auto x = [&](uint32_t campagne) {
        return int64_t(std::llround(GAUCHE + double(campagne) * (LARGEUR - GAUCHE - DROITE) / dernier));
    };
    // SVG heights grow downwards, hence the subtraction from the largest: the largest lands at 16,
    // the smallest at 166. The argument must be on the scale of mediane2.
    const auto y = [&](int64_t double_nombre) {
        return int64_t(std::llround(HAUT + double(plus_grand - double_nombre) * (HAUTEUR - HAUT - BAS) /
                                              double(plus_grand - plus_petit)));
    };
    ajoute_texte(tampon, "<svg role=\"img\" width=\"");
    ajoute_entier(tampon, LARGEUR);
    ajoute_texte(tampon, "\" height=\"");
    ajoute_entier(tampon, HAUTEUR);
    ajoute_texte(tampon, "\" viewBox=\"0 0 ");
    ajoute_entier(tampon, LARGEUR);
    ajoute_octet(tampon, ' ');
    ajoute_entier(tampon, HAUTEUR);
    ajoute_texte(tampon, "\">\n");
    // The axes, with the extreme medians and the first and last campaigns.
    ajoute_texte(tampon, "<line class=\"axe\"");
    ajoute_attribut(tampon, "x1", GAUCHE);
    ajoute_attribut(tampon, "y1", HAUT);
    ajoute_attribut(tampon, "x2", GAUCHE);
    ajoute_attribut(tampon, "y2", HAUTEUR - BAS);
    ajoute_texte(tampon, "/><line class=\"axe\"");
    ajoute_attribut(tampon, "x1", GAUCHE);
    ajoute_attribut(tampon, "y1", HAUTEUR - BAS);
    ajoute_attribut(tampon, "x2", LARGEUR - DROITE);
    ajoute_attribut(tampon, "y2", HAUTEUR - BAS);
    ajoute_texte(tampon, "/>\n");
    for (const int64_t extreme : {plus_grand, plus_petit}) {
        ajoute_texte(tampon, "<text text-anchor=\"end\"");
        ajoute_attribut(tampon, "x", GAUCHE - 4);
        // A text's y is its baseline; 4 pixels lower, the figure is roughly centred on the height
        // it labels.
        ajoute_attribut(tampon, "y", y(extreme) + 4);
        ajoute_octet(tampon, '>');
        ajoute_demi(tampon, extreme, false);
        ajoute_texte(tampon, "</text>\n");
    }
    const uint32_t extremes[] = {0, uint32_t(series.campagnes.size() - 1)};
    // With one campaign the first and the last are the same, and the second label is left out. The
    // anchors make the first label run rightwards and the last leftwards, so that both extend into
    // the plot's width.
    for (size_t e = 0; e < 2 && (e == 0 || extremes[1] != 0); ++e) {
        ajoute_texte(tampon, e ? "<text text-anchor=\"end\"" : "<text text-anchor=\"start\"");
        ajoute_attribut(tampon, "x", x(extremes[e]));
        ajoute_attribut(tampon, "y", HAUTEUR - BAS + 16);
        ajoute_octet(tampon, '>');
        ajoute_html(tampon, label_court(series.campagnes[extremes[e]].nom));
        ajoute_texte(tampon, "</text>\n");
    }
    // The medians of the segments between change points.
    for (size_t r = 0; r <= serie.ruptures.size(); ++r) {
        // n change points cut the series into n + 1 segments, and fin is exclusive: changes at
        // points 3 and 7 of 10 give 0 to 2, 3 to 6 and 7 to 9. The change points must be
        // increasing and above 0, or fin - 1 would fall outside the segment.
        const uint32_t debut = r ? serie.ruptures[r - 1].point : 0;
        const uint32_t fin = r < serie.ruptures.size() ? serie.ruptures[r].point : uint32_t(serie.points.size());
        // With no change point there is no segment median to draw, and ruptures[r - 1] below would
        // have no element to read.
        if (serie.ruptures.empty())
            break;
        // A segment's median is the value before the change that ends it; the last segment has no
        // such change and takes the value after the last one.
        const int64_t mediane4 = r < serie.ruptures.size() ? serie.ruptures[r].avant4 : serie.ruptures[r - 1].apres4;
        ajoute_texte(tampon, "<line class=\"segment\"");
        ajoute_attribut(tampon, "x1", x(serie.points[debut].campagne));
        // avant4 and apres4 are on twice the scale of mediane2, so they are halved to share the
        // curve's axis.
        ajoute_attribut(tampon, "y1", y(mediane4 / 2));
        ajoute_attribut(tampon, "x2", x(serie.points[fin - 1].campagne));
        ajoute_attribut(tampon, "y2", y(mediane4 / 2));
        ajoute_texte(tampon, "/>\n");
    }
    // The curve joins consecutive points of the series, so it runs straight across campaigns where
    // the key has no value.
    ajoute_texte(tampon, "<polyline class=\"serie\" points=\"");
    for (size_t p = 0; p < serie.points.size(); ++p) {
        if (p)
            ajoute_octet(tampon, ' ');
        ajoute_entier(tampon, x(serie.points[p].campagne));
        ajoute_octet(tampon, ',');
        ajoute_entier(tampon, y(serie.points[p].mediane2));
    }
    ajoute_texte(tampon, "\"/>\n");
    // A series of one point has no line to show, but its circle remains visible. The title, which
    // browsers show on hover, gives the campaign's name without the shortening used under the
    // axis.
    for (const S_POINT_SERIE& point : serie.points) {
        ajoute_texte(tampon, "<circle r=\"2.5\"");
        ajoute_attribut(tampon, "cx", x(point.campagne));
        ajoute_attribut(tampon, "cy", y(point.mediane2));
        ajoute_texte(tampon, "><title>");
        ajoute_html(tampon, series.campagnes[point.campagne].nom);
        ajoute_texte(tampon, ": ");
        ajoute_demi(tampon, point.mediane2, false);
        ajoute_texte(tampon, "</title></circle>\n");
    }
    for (const S_RUPTURE& rupture : serie.ruptures) {
        // A change is marked at the first campaign of the new segment, not between the two
        // segments.
        const int64_t abscisse = x(serie.points[rupture.point].campagne);
        ajoute_texte(tampon, "<line class=\"rupture\"");
        ajoute_attribut(tampon, "x1", abscisse);
        ajoute_attribut(tampon, "y1", HAUT);
        ajoute_attribut(tampon, "x2", abscisse);
        ajoute_attribut(tampon, "y2", HAUTEUR - BAS);
        ajoute_texte(tampon, "/><text class=\"rupture\" text-anchor=\"middle\"");
        ajoute_attribut(tampon, "x", abscisse);
        ajoute_attribut(tampon, "y", HAUT - 4);
        ajoute_octet(tampon, '>');
        ajoute_pourcentage_en_mots(tampon, rupture);
        ajoute_texte(tampon, "</text>\n");
    }
    ajoute_texte(tampon, "</svg>\n");
}

}  // namespace

// Needs at least one campaign, as the summary names the first and the last. The output goes to
// tampon in page order, and nothing written is revisited.
void ecrit_tendances_html(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation)
{
    const S_SERIES& series = *presentation.series;
    S_TAMPON brouillon = tampon_en_memoire();
    ajoute_texte(tampon, ENTETE);
    ajoute_texte(tampon, "<p class=\"summary\">");
    ajoute_entier(tampon, int64_t(series.campagnes.size()));
    ajoute_texte(tampon, " campaigns, ");
    ajoute_html(tampon, series.campagnes.front().nom);
    ajoute_texte(tampon, " (" + ecrit_temps(series.campagnes.front().temps_us) + ") to ");
    ajoute_html(tampon, series.campagnes.back().nom);
    ajoute_texte(tampon, " (" + ecrit_temps(series.campagnes.back().temps_us) + "); change points at significance ");
    ajoute_nombre(tampon, presentation.significativite);
    ajoute_texte(tampon, ".</p>\n");

    // Keeps the indexes in the order of presentation.ecrites, so when a cap applies, the keys
    // shown are the first ones of that order.
    std::vector<uint32_t> changees;
    for (const uint32_t s : presentation.ecrites)
        if (!series.series[s].ruptures.empty())
            changees.push_back(s);
    ajoute_texte(tampon, "<h2>Keys that changed</h2>\n");
    if (changees.empty()) {
        ajoute_texte(tampon, "<p>No key changed.</p>\n");
    } else {
        ajoute_texte(tampon, "<table class=\"changes\"><tr><th>key</th><th>type</th><th>last change</th><th>before</th>"
                             "<th>after</th><th>change</th><th>p</th></tr>\n");
        for (size_t k = 0; k < changees.size() && k < ENTREES_PAR_LISTE; ++k) {
            const S_SERIE& serie = series.series[changees[k]];
            // The last element is the latest change, as the change points follow the order of the
            // points.
            const S_RUPTURE& rupture = serie.ruptures.back();
            ajoute_texte(tampon, "<tr><td class=\"key\">");
            ajoute_html(tampon, series.cles[serie.cle].texte);
            ajoute_texte(tampon, "</td><td>");
            ajoute_texte(tampon, mot_cle_type(T_TYPE_ROD(series.cles[serie.cle].type)));
            ajoute_texte(tampon, "</td><td>");
            // Two steps lead to the name: the change holds an index into the series' points, and
            // that point holds the campaign's index.
            ajoute_html(tampon, series.campagnes[serie.points[rupture.point].campagne].nom);
            ajoute_texte(tampon, "</td><td class=\"n\">");
            ajoute_quart(tampon, rupture.avant4);
            ajoute_texte(tampon, "</td><td class=\"n\">");
            ajoute_quart(tampon, rupture.apres4);
            ajoute_texte(tampon, "</td><td class=\"n\">");
            ajoute_pourcentage_en_mots(tampon, rupture);
            ajoute_texte(tampon, "</td><td class=\"n\">");
            // The draft is emptied first, or the previous row's figure would be repeated. Going
            // through it lets ajoute_html escape whatever ajoute_p writes.
            efface(brouillon);
            ajoute_p(brouillon, rupture.p);
            ajoute_html(tampon, contenu(brouillon));
            ajoute_texte(tampon, "</td></tr>\n");
        }
        ajoute_texte(tampon, "</table>\n");
        // The total is that of all changed keys; at exactly the cap nothing is left out and no
        // note appears.
        if (changees.size() > ENTREES_PAR_LISTE) {
            ajoute_texte(tampon, "<p class=\"note\">");
            ajoute_entier(tampon, ENTREES_PAR_LISTE);
            ajoute_texte(tampon, " of ");
            ajoute_entier(tampon, int64_t(changees.size()));
            ajoute_texte(tampon, " keys shown.</p>\n");
        }
        ajoute_texte(tampon, "<h2>Charts</h2>\n");
        for (size_t k = 0; k < changees.size() && k < GRAPHIQUES_MAXIMUM; ++k) {
            const S_SERIE& serie = series.series[changees[k]];
            ajoute_texte(tampon, "<section class=\"chart\"><h3>");
            ajoute_html(tampon, series.cles[serie.cle].texte);
            ajoute_texte(tampon, "</h3>\n<p class=\"note\">");
            efface(brouillon);
            for (size_t r = 0; r < serie.ruptures.size(); ++r) {
                if (r)
                    ajoute_texte(brouillon, "; ");
                // Names go into the draft raw, because the whole sentence is escaped once below.
                // Escaping them here as well would turn an ampersand into a doubly escaped one.
                ajoute_rupture_texte(brouillon, series, serie, serie.ruptures[r], ajoute_nom_brut);
            }
            ajoute_html(tampon, contenu(brouillon));
            ajoute_texte(tampon, "</p>\n");
            ecrit_graphique(tampon, series, serie);
            ajoute_texte(tampon, "</section>\n");
            // Comes after a section is closed, once per chart, so a long page need not wait for
            // its end to leave the buffer.
            vide_si_plein(tampon);
        }
        if (changees.size() > GRAPHIQUES_MAXIMUM) {
            ajoute_texte(tampon, "<p class=\"note\">");
            ajoute_entier(tampon, GRAPHIQUES_MAXIMUM);
            ajoute_texte(tampon, " of ");
            ajoute_entier(tampon, int64_t(changees.size()));
            ajoute_texte(tampon, " charts shown.</p>\n");
        }
    }
    ajoute_texte(tampon, "</body>\n</html>\n");
}
