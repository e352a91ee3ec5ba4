<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>ZIROZEV</name>
    <message>
        <source>Unable to find message name. Please contact your administrative.
</source>
        <translation>Impossible de trouver le nom du message. Veuillez contacter votre administrateur.
</translation>
    </message>
</context>
<context>
    <name>zirozev-compare</name>
    <message>
        <source>Usage: zirozev-compare [OPTION]... REPORT_FILE...
</source>
        <translation>Usage : zirozev-compare [OPTION]... FICHIER_DE_RAPPORT...
</translation>
    </message>
    <message>
        <source>Try 'zirozev-compare --help' for more information.
</source>
        <translation>Essayez « zirozev-compare --help » pour plus d'informations.
</translation>
    </message>
    <message>
        <source>Compares the runs of a campaign, element by element, against baseline runs.
The report files are read as zirozev reads them; each run's lists are aligned
with the baseline's by kind and label.

  --baseline=LIST       the baseline runs: 2, 1-3, 1,2,5 (default 1); runs count
                        from 1 in the order of the report files
  --candidate=LIST      the runs compared with them (default: all others)
  --baseline-files=PATTERN  the baseline runs by a shell pattern of the report
                        files as typed ('base/*'; '*' also matches '/'), which
                        may be repeated...
  --candidate-files=PATTERN  ...and the candidate runs: every file must match
                        one side and every pattern a file; not with --baseline
                        or --candidate
  --threshold=PCT       a change is beyond the thresholds when larger than PCT
                        percent of the baseline (default 10)...
  --min-change=N        ...and larger than N in the row's unit (default 0)
  --alpha=A             with several baseline runs, flag a change only when its
                        test is significant at level A (default 0.05): with
                        the correction, a campaign without a real change
                        fails with a probability of at most A
  --test=TEST           the test of the sides: moderated (default: a t test on
                        the logarithms whose row variances borrow strength from
                        all the rows), welch (Welch's t on the logarithms) or u
                        (Mann-Whitney U on the numbers)
  --correction=METHOD   bh (default: Benjamini-Hochberg's false discovery rate
                        over the rows tested) or none (each row alone)
  --min-runs=N          the gate cannot decide when a side has fewer than N runs
                        that gave rows (default 1)
  --fail-on-rise=REGEX  PRINT rows whose key matches count as regressions when
                        they rise beyond the thresholds (error counters)
  --fail-on-regression  exit with status 3 on a regression (also under another
                        pairing as good, for an ambiguous row), or on a baseline
                        row missing from a candidate run; else with status 6
                        when the gate cannot decide
  --allow-missing       with --fail-on-regression, missing rows do not fail
  --allow-incomplete    write the report of an incomplete campaign, its runs
                        flagged, instead of failing with status 4
  --format=FORMAT       text, csv, json, html or markdown (default text)
  --output=FILE         write to FILE instead of standard output
  --only-flagged        write only the flagged rows
  --filter=REGEX        write only the rows whose key matches REGEX
  --sort=ORDER          key, change or percent (default: the baseline's order)
  --per-run             each run's numbers after each row's summary in the text
                        and Markdown tables, and opened in the HTML page
  --color=WHEN          auto, always or never: colours in the text format (auto:
                        on a terminal, TERM not dumb and NO_COLOR unset)
  --help                show this help and exit
  --version             show the version and exit

Each row has a key: the labels of its scenarios, procedures and WAITTIL
commands, then its own, divided by '/'; "#N" marks occurrence N &gt;= 2 of a
label at the same place; '\', '/', '#', control bytes and bytes that are not
UTF-8 are escaped as \\, \/, \#, \t and \xHH. SEND and MESSAGE rows are
compared by their own time (the number their line carries), SCENARIO and PRINT
rows by their values. REGEX is a POSIX extended regular expression, without
back-references (\1 to \9). A row that a run pairs by a guess among
alignments as long is ambiguous ('?'): its note gives the numbers that the
other pairings give.

Exit status: 0 done; 1 bad command line; 2 a report file could not be read;
3 the gate failed under --fail-on-regression; 4 an incomplete campaign (a file
that cannot be opened or read, a parse that stopped, a run without rows);
6 the gate could not decide: too few runs to test (under --fail-on-regression:
no candidate run, sides too small for the test, a side below --min-runs);
7 a write or an allocation failed.
When VORPEXDIR is set and holds lib/locale, its catalogues are used.
</source>
        <translation>Compare les runs d'une campagne, élément par élément, à des runs de référence.
Les fichiers de rapport sont lus comme zirozev les lit ; les listes de chaque run
sont alignées sur celles de la référence par genre et par libellé.

  --baseline=LISTE      les runs de référence : 2, 1-3, 1,2,5 (1 par défaut) ; les
                        runs comptent à partir de 1 dans l'ordre des fichiers
  --candidate=LISTE     les runs comparés à eux (par défaut : tous les autres)
  --baseline-files=MOTIF  les runs de référence par un motif du shell sur les
                        fichiers de rapport tels que tapés ('base/*' ; '*' couvre
                        aussi '/'), qui peut être répété...
  --candidate-files=MOTIF  ...et les runs candidats : chaque fichier doit
                        correspondre à un côté et chaque motif à un fichier ; pas
                        avec --baseline ni --candidate
  --threshold=PCT       un écart dépasse les seuils s'il dépasse PCT pour cent
                        de la référence (10 par défaut)...
  --min-change=N        ...et N dans l'unité de la ligne (0 par défaut)
  --alpha=A             avec plusieurs runs de référence, un écart n'est signalé
                        que si son test est significatif au niveau A (0,05) :
                        avec la correction, une campagne sans vrai changement
                        échoue avec une probabilité d'au plus A
  --test=TEST           le test des côtés : moderated (par défaut : un test t
                        sur les logarithmes dont les variances des lignes
                        s'appuient sur toutes les lignes), welch (le t de Welch
                        sur les logarithmes) ou u (le U de Mann-Whitney)
  --correction=MÉTHODE  bh (par défaut : le taux de fausses découvertes de
                        Benjamini-Hochberg sur les lignes testées) ou none
                        (chaque ligne seule)
  --min-runs=N          la porte ne peut trancher quand un côté a moins de N runs
                        ayant donné des lignes (1 par défaut)
  --fail-on-rise=REGEX  les lignes PRINT dont la clé correspond comptent comme
                        régressions quand elles montent au-delà des seuils
  --fail-on-regression  statut 3 en cas de régression (aussi sous un autre
                        appariement aussi bon, pour une ligne ambiguë), ou d'une
                        ligne de la référence absente d'un run candidat ; sinon
                        statut 6 quand la porte ne peut trancher
  --allow-missing       avec --fail-on-regression, les lignes absentes passent
  --allow-incomplete    écrit le rapport d'une campagne incomplète, ses runs
                        signalés, au lieu d'échouer avec le statut 4
  --format=FORMAT       text, csv, json, html ou markdown (text par défaut)
  --output=FICHIER      écrit dans FICHIER au lieu de la sortie standard
  --only-flagged        n'écrit que les lignes signalées
  --filter=REGEX        n'écrit que les lignes dont la clé correspond à REGEX
  --sort=ORDRE          key, change ou percent (par défaut : l'ordre de la référence)
  --per-run             les nombres de chaque run après le résumé de la ligne
                        dans les tableaux texte et Markdown, ouverts en HTML
  --color=QUAND         auto, always ou never : couleurs du format texte (auto :
                        sur un terminal, TERM autre que dumb et NO_COLOR absente)
  --help                affiche cette aide et quitte
  --version             affiche la version et quitte

Chaque ligne a une clé : les libellés de ses scénarios, procédures et commandes
WAITTIL, puis le sien, séparés par '/' ; « #N » marque l'occurrence N &gt;= 2 d'un
libellé au même endroit ; '\', '/', '#', les octets de contrôle et les octets
hors UTF-8 sont échappés en \\, \/, \#, \t et \xHH. Les lignes SEND et
MESSAGE sont comparées par leur temps propre (le nombre que porte leur ligne),
les lignes SCENARIO et PRINT par leurs valeurs. REGEX est une expression
régulière étendue POSIX, sans référence arrière (\1 à \9). Une ligne qu'un
run apparie en devinant entre des alignements aussi longs est ambiguë (« ? ») :
sa note donne les nombres que donnent les autres appariements.

Statut de sortie : 0 terminé ; 1 ligne de commande erronée ; 2 un fichier de
rapport illisible ; 3 la porte a échoué sous --fail-on-regression ; 4 une
campagne incomplète (un fichier qui ne s'ouvre pas ou ne se lit pas, une analyse
arrêtée, un run sans ligne) ; 6 la porte n'a pu trancher : trop peu de runs pour
tester (sous --fail-on-regression : aucun run candidat, des côtés trop petits
pour le test, un côté sous --min-runs) ; 7 une écriture ou une allocation a
échoué.
Si VORPEXDIR est définie et contient lib/locale, ses catalogues sont utilisés.
</translation>
    </message>
    <message>
        <source>%1 wants run numbers such as 2, 1-3 or 1,2,5</source>
        <translation>%1 attend des numéros de runs comme 2, 1-3 ou 1,2,5</translation>
    </message>
    <message>
        <source>%1 names a run beyond the report files</source>
        <translation>%1 nomme un run au-delà des fichiers de rapport</translation>
    </message>
    <message>
        <source>--threshold wants a percent, 0 or more</source>
        <translation>--threshold attend un pourcentage, 0 ou plus</translation>
    </message>
    <message>
        <source>--min-change wants a whole number, 0 or more</source>
        <translation>--min-change attend un nombre entier, 0 ou plus</translation>
    </message>
    <message>
        <source>--alpha wants a number between 0 and 1</source>
        <translation>--alpha attend un nombre entre 0 et 1</translation>
    </message>
    <message>
        <source>--test wants moderated, welch or u</source>
        <translation>--test attend moderated, welch ou u</translation>
    </message>
    <message>
        <source>--correction wants bh or none</source>
        <translation>--correction attend bh ou none</translation>
    </message>
    <message>
        <source>--format wants text, csv, json, html or markdown</source>
        <translation>--format attend text, csv, json, html ou markdown</translation>
    </message>
    <message>
        <source>--sort wants key, change or percent</source>
        <translation>--sort attend key, change ou percent</translation>
    </message>
    <message>
        <source>--color wants auto, always or never</source>
        <translation>--color attend auto, always ou never</translation>
    </message>
    <message>
        <source>option '%1' requires an argument</source>
        <translation>l'option « %1 » demande un argument</translation>
    </message>
    <message>
        <source>option '%1' doesn't allow an argument</source>
        <translation>l'option « %1 » n'accepte pas d'argument</translation>
    </message>
    <message>
        <source>unrecognized option '%1'</source>
        <translation>option « %1 » inconnue</translation>
    </message>
    <message>
        <source>no report file</source>
        <translation>aucun fichier de rapport</translation>
    </message>
    <message>
        <source>--candidate names a baseline run</source>
        <translation>--candidate nomme un run de référence</translation>
    </message>
    <message>
        <source>--min-runs wants a whole number, 1 or more</source>
        <translation>--min-runs attend un nombre entier, 1 ou plus</translation>
    </message>
    <message>
        <source>--candidate-files needs --baseline-files</source>
        <translation>--candidate-files demande --baseline-files</translation>
    </message>
    <message>
        <source>%1 matches neither --baseline-files nor --candidate-files</source>
        <translation>%1 ne correspond ni à --baseline-files ni à --candidate-files</translation>
    </message>
    <message>
        <source>%1 matches both --baseline-files and --candidate-files</source>
        <translation>%1 correspond à la fois à --baseline-files et à --candidate-files</translation>
    </message>
    <message>
        <source>%1 matches no report file</source>
        <translation>%1 ne correspond à aucun fichier de rapport</translation>
    </message>
    <message>
        <source>--baseline-files and --candidate-files exclude --baseline and --candidate</source>
        <translation>--baseline-files et --candidate-files excluent --baseline et --candidate</translation>
    </message>
    <message>
        <source>%1 wants a POSIX extended regular expression</source>
        <translation>%1 attend une expression régulière étendue POSIX</translation>
    </message>
    <message>
        <source>--output names the report file %1, which the report would replace</source>
        <translation>--output désigne le fichier de rapport %1, que le rapport remplacerait</translation>
    </message>
    <message>
        <source>%1 takes no back-reference (\1 to \9): POSIX extended regular expressions have none</source>
        <translation>%1 n'accepte pas de référence arrière (\1 à \9) : les expressions régulières étendues POSIX n'en ont pas</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: cannot be opened: %2
</source>
        <translation>zirozev-compare : %1 : ouverture impossible : %2
</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: no report tag "VEX_" in its first line
</source>
        <translation>zirozev-compare : %1 : pas d'étiquette de rapport « VEX_ » dans sa première ligne
</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: not read: the first report file that opened has no report tag
</source>
        <translation>zirozev-compare : %1 : non lu : le premier fichier de rapport ouvert n'a pas d'étiquette de rapport
</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: the parse stopped at line %2
</source>
        <translation>zirozev-compare : %1 : l'analyse s'est arrêtée à la ligne %2
</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: the parse stopped
</source>
        <translation>zirozev-compare : %1 : l'analyse s'est arrêtée
</translation>
    </message>
    <message>
        <source>zirozev-compare: %1: no row
</source>
        <translation>zirozev-compare : %1 : aucune ligne
</translation>
    </message>
    <message>
        <source>zirozev-compare: incomplete campaign, no report written (--allow-incomplete writes it with the runs flagged)
</source>
        <translation>zirozev-compare : campagne incomplète, aucun rapport écrit (--allow-incomplete l'écrit avec les runs signalés)
</translation>
    </message>
</context>
<context>
    <name>zirozev-history</name>
    <message>
        <source>Usage: zirozev-history [--db=DB] COMMAND [OPTION]...
</source>
        <translation>Usage : zirozev-history [--db=DB] COMMANDE [OPTION]...
</translation>
    </message>
    <message>
        <source>Try 'zirozev-history --help' for more information.
</source>
        <translation>Essayez « zirozev-history --help » pour plus d'informations.
</translation>
    </message>
    <message>
        <source>Records the runs of each campaign in a history store, gates a campaign's runs
against the nights before it, and finds when each row changed.

  --db=DB               the store: an SQLite file, created when absent, or a
                        postgresql:// or postgres:// URI (default:
                        $ZIROZEV_HISTORY, else zirozev-history.db)
  --help                show this help and exit
  --version             show the version and exit

record --campaign=NAME [--time=ISO-8601] [--tag=KEY=VALUE]... REPORT_FILE...
  records the report files as the runs of one campaign (time: now by default)
  --replace             record anew a campaign already there
  --allow-incomplete    record the readable runs and flag the campaign, instead
                        of failing with status 4

check [--campaign=NAME] [--window=N] [OPTION]...
  compares the runs of campaign NAME (default: the latest) with the N campaigns
  before it (default 30), one value per night (the median of its runs); a row's
  window starts at its last change point inside it. It takes zirozev-compare's
  --threshold, --min-change, --alpha, --test, --correction, --fail-on-rise,
  --fail-on-regression, --allow-missing, --format, --output, --only-flagged,
  --filter, --sort, --per-run and --color, and writes zirozev-compare's report.
  Its default test, the moderated t on the logarithms, tests one run against
  the nights' spread, shrunk towards the noise of all rows.

trend [OPTION]...
  per key, its median campaign by campaign and its change points
  --filter=REGEX        only the keys that match REGEX
  --last=N              only the last N campaigns
  --only-changed        only the keys with a change point
  --significance=P      the level of the change points' tests (default 0.01)
  --format=FORMAT       text, csv, json, markdown or html (default text)
  --output=FILE         write to FILE instead of standard output

list [--format=FORMAT]  the campaigns, oldest first (text, csv, json, markdown)
forget --campaign=NAME  removes one campaign

The rows and keys are zirozev-compare's for each campaign's runs; SEND and
MESSAGE rows keep their own time. A --time without a zone is UTC; campaigns
are ordered by time, ties in the order they were recorded. A change point
splits a key's medians (as logarithms) where the means of the two sides
differ most, at least 3 campaigns each side, when a t test with Bonferroni's
factor over the candidate splits gives p below the level; each side is split
again. REGEX is a POSIX extended regular expression.

Exit status: 0 done; 1 bad command line, or a campaign already there or not
there; 3 the gate failed under --fail-on-regression; 4 an incomplete
campaign, nothing recorded; 5 not a history store, or one of a newer version;
6 the gate could not decide under --fail-on-regression (sides too small for
its test, as the U test's with one run); 7 a write, the store or an
allocation failed.
When VORPEXDIR is set and holds lib/locale, its catalogues are used.
</source>
        <translation>Enregistre les runs de chaque campagne dans un historique, compare les runs
d'une campagne aux nuits d'avant et trouve quand chaque ligne a changé.

  --db=DB               l'historique : un fichier SQLite, créé s'il manque,
                        ou une URI postgresql:// ou postgres:// (par défaut :
                        $ZIROZEV_HISTORY, sinon zirozev-history.db)
  --help                affiche cette aide et termine
  --version             affiche la version et termine

record --campaign=NOM [--time=ISO-8601] [--tag=CLÉ=VALEUR]... RAPPORT...
  enregistre les fichiers de rapport comme les runs d'une campagne (heure :
  maintenant par défaut)
  --replace             enregistre à nouveau une campagne déjà là
  --allow-incomplete    enregistre les runs lisibles et signale la campagne, au
                        lieu d'échouer avec le code 4

check [--campaign=NOM] [--window=N] [OPTION]...
  compare les runs de la campagne NOM (par défaut : la dernière) aux N
  campagnes d'avant (30 par défaut), une valeur par nuit (la médiane de ses
  runs) ; la fenêtre d'une ligne part de son dernier point de rupture. Il prend
  les options --threshold, --min-change, --alpha, --test, --correction,
  --fail-on-rise, --fail-on-regression, --allow-missing, --format, --output,
  --only-flagged, --filter, --sort, --per-run et --color de zirozev-compare, et
  écrit le rapport de zirozev-compare. Son test par défaut, le t modéré sur les
  logarithmes, teste un seul run contre la dispersion des nuits, rapprochée du
  bruit de toutes les lignes.

trend [OPTION]...
  par clé, sa médiane campagne par campagne et ses points de rupture
  --filter=REGEX        seulement les clés qui correspondent à REGEX
  --last=N              seulement les N dernières campagnes
  --only-changed        seulement les clés qui ont un point de rupture
  --significance=P      le seuil des tests des points de rupture (par défaut
                        0,01)
  --format=FORMAT       text, csv, json, markdown ou html (text par défaut)
  --output=FICHIER      écrit dans FICHIER au lieu de la sortie standard

list [--format=FORMAT]  les campagnes, la plus ancienne d'abord (text, csv, json
                        ou markdown)
forget --campaign=NOM   retire une campagne

Les lignes et les clés sont celles de zirozev-compare pour les runs de chaque
campagne ; les lignes SEND et MESSAGE gardent leur temps propre. Un --time sans
fuseau est en UTC ; les campagnes sont dans l'ordre de leur heure, à égalité
dans l'ordre de leur enregistrement. Un point de rupture coupe les médianes
d'une clé (en logarithmes) là où les moyennes des deux côtés diffèrent le plus,
au moins 3 campagnes de chaque côté, quand un test t avec le facteur de
Bonferroni sur les coupures candidates donne p sous le seuil ; chaque côté est
coupé à son tour. REGEX est une expression régulière étendue POSIX.

Code de sortie : 0 fait ; 1 ligne de commande erronée, ou campagne déjà là ou
absente ; 3 le contrôle a échoué avec --fail-on-regression ; 4 campagne
incomplète, rien n'est enregistré ; 5 pas un historique, ou un historique d'une
version plus récente ; 6 le contrôle n'a pas pu décider avec
--fail-on-regression (côtés trop petits pour son test, comme ceux du test U
avec un seul run) ; 7 une écriture, l'historique ou une allocation a échoué.
Quand VORPEXDIR est défini et contient lib/locale, ses catalogues sont utilisés.
</translation>
    </message>
    <message>
        <source>%1 wants a POSIX extended regular expression</source>
        <translation>%1 attend une expression régulière étendue POSIX</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1: a history store of version %2, which this version (%3) cannot read</source>
        <translation>%1 : un historique de version %2, que cette version (%3) ne sait pas lire</translation>
    </message>
    <message>
        <source>%1: no campaign in the store</source>
        <translation>%1 : aucune campagne dans l'historique</translation>
    </message>
    <message>
        <source>%1: not a history store (an SQLite database of another program)</source>
        <translation>%1 : pas un historique (une base SQLite d'un autre programme)</translation>
    </message>
    <message>
        <source>%1: not a history store (not an SQLite database)</source>
        <translation>%1 : pas un historique (pas une base SQLite)</translation>
    </message>
    <message>
        <source>%1: not a history store: it has a table %2 but no version</source>
        <translation>%1 : pas un historique : il a une table %2 mais pas de version</translation>
    </message>
    <message>
        <source>%1: the store cannot be reached: %2</source>
        <translation>%1 : l'historique est injoignable : %2</translation>
    </message>
    <message>
        <source>%1: the store failed: %2</source>
        <translation>%1 : l'historique a échoué : %2</translation>
    </message>
    <message>
        <source>%1: the store is damaged: %2</source>
        <translation>%1 : l'historique est abîmé : %2</translation>
    </message>
    <message>
        <source>%1: the store is damaged: a key of kind %2</source>
        <translation>%1 : l'historique est abîmé : une clé de genre %2</translation>
    </message>
    <message>
        <source>%1: the store is damaged: the packed values of campaign %2 do not read</source>
        <translation>%1 : l'historique est abîmé : les valeurs de la campagne %2 sont illisibles</translation>
    </message>
    <message>
        <source>the store is damaged: a key that does not read as one</source>
        <translation>l'historique est abîmé : une clé illisible</translation>
    </message>
    <message>
        <source>--alpha wants a number between 0 and 1</source>
        <translation>--alpha attend un nombre entre 0 et 1</translation>
    </message>
    <message>
        <source>--campaign=NAME is needed</source>
        <translation>il faut --campaign=NOM</translation>
    </message>
    <message>
        <source>--last wants a whole number, 1 or more</source>
        <translation>--last attend un nombre entier, 1 ou plus</translation>
    </message>
    <message>
        <source>--window wants a whole number, 1 or more</source>
        <translation>--window attend un nombre entier, 1 ou plus</translation>
    </message>
    <message>
        <source>--min-change wants a whole number, 0 or more</source>
        <translation>--min-change attend un nombre entier, 0 ou plus</translation>
    </message>
    <message>
        <source>--significance wants a number between 0 and 1</source>
        <translation>--significance attend un nombre entre 0 et 1</translation>
    </message>
    <message>
        <source>--tag wants KEY=VALUE</source>
        <translation>--tag attend CLÉ=VALEUR</translation>
    </message>
    <message>
        <source>--threshold wants a percent, 0 or more</source>
        <translation>--threshold attend un pourcentage, 0 ou plus</translation>
    </message>
    <message>
        <source>--time wants an ISO-8601 date and time, such as 2027-01-05T22:30:00Z</source>
        <translation>--time attend une date et une heure ISO-8601, comme 2027-01-05T22:30:00Z</translation>
    </message>
    <message>
        <source>--format wants text, csv, json, markdown or html</source>
        <translation>--format attend text, csv, json, markdown ou html</translation>
    </message>
    <message>
        <source>--format wants text, csv, json or markdown</source>
        <translation>--format attend text, csv, json ou markdown</translation>
    </message>
    <message>
        <source>--format wants text, csv, json, html or markdown</source>
        <translation>--format attend text, csv, json, html ou markdown</translation>
    </message>
    <message>
        <source>--sort wants key, change or percent</source>
        <translation>--sort attend key, change ou percent</translation>
    </message>
    <message>
        <source>--color wants auto, always or never</source>
        <translation>--color attend auto, always ou never</translation>
    </message>
    <message>
        <source>campaign %1 has no campaign before it to check against</source>
        <translation>la campagne %1 n'a aucune campagne avant elle à qui se comparer</translation>
    </message>
    <message>
        <source>campaign %1 is already in the store (--replace records it anew)</source>
        <translation>la campagne %1 est déjà dans l'historique (--replace l'enregistre à nouveau)</translation>
    </message>
    <message>
        <source>no campaign %1 in the store</source>
        <translation>aucune campagne %1 dans l'historique</translation>
    </message>
    <message>
        <source>no command</source>
        <translation>aucune commande</translation>
    </message>
    <message>
        <source>no report file</source>
        <translation>aucun fichier de rapport</translation>
    </message>
    <message>
        <source>option '%1' doesn't allow an argument</source>
        <translation>l'option « %1 » ne prend pas d'argument</translation>
    </message>
    <message>
        <source>option '%1' is not one of this command's</source>
        <translation>l'option « %1 » n'est pas une option de cette commande</translation>
    </message>
    <message>
        <source>option '%1' requires an argument</source>
        <translation>l'option « %1 » attend un argument</translation>
    </message>
    <message>
        <source>unexpected argument '%1'</source>
        <translation>argument inattendu « %1 »</translation>
    </message>
    <message>
        <source>unknown command '%1'</source>
        <translation>commande inconnue « %1 »</translation>
    </message>
    <message>
        <source>unrecognized option '%1'</source>
        <translation>option non reconnue « %1 »</translation>
    </message>
    <message>
        <source>zirozev-history: %1: %2
</source>
        <translation>zirozev-history : %1 : %2
</translation>
    </message>
    <message>
        <source>zirozev-history: no readable run, nothing recorded
</source>
        <translation>zirozev-history : aucun run lisible, rien n'est enregistré
</translation>
    </message>
    <message>
        <source>zirozev-history: incomplete campaign, nothing recorded (--allow-incomplete records the readable runs)
</source>
        <translation>zirozev-history : campagne incomplète, rien n'est enregistré (--allow-incomplete enregistre les runs lisibles)
</translation>
    </message>
    <message>
        <source>--output names the store %1, which the report would replace</source>
        <translation>--output nomme l'historique %1, que le rapport remplacerait</translation>
    </message>
    <message>
        <source>%1 takes no back-reference (\1 to \9): POSIX extended regular expressions have none</source>
        <translation>%1 ne prend pas de référence arrière (\1 à \9) : les expressions régulières étendues POSIX n'en ont pas</translation>
    </message>
    <message>
        <source>--test wants moderated, welch or u</source>
        <translation>--test attend moderated, welch ou u</translation>
    </message>
    <message>
        <source>--correction wants bh or none</source>
        <translation>--correction attend bh ou none</translation>
    </message>
</context>
</TS>
