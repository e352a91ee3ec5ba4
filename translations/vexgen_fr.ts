<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Fatal error</name>
    <message>
        <source>FATAL ERROR on fprintf,
 Please contact your administrative.
</source>
        <translation>ERREUR FATALE lors de fprintf,
 Veuillez contacter votre administrateur.
</translation>
    </message>
    <message>
        <source>FATAL ERROR on printf (%1),
 Please contact your administrative.
</source>
        <comment>%1 : the printf format</comment>
        <translation>ERREUR FATALE lors de printf (%1),
 Veuillez contacter votre administrateur.
</translation>
    </message>
    <message>
        <source>FATAL ERROR on sprintf (%1),
 Please contact your administrative.
</source>
        <comment>%1 : the sprintf format</comment>
        <translation>ERREUR FATALE lors de sprintf (%1),
 Veuillez contacter votre administrateur.
</translation>
    </message>
    <message>
        <source>FATAL ERROR on malloc,
 Please contact your administrative.
</source>
        <translation>ERREUR FATALE lors de malloc,
 Veuillez contacter votre administrateur.
</translation>
    </message>
    <message>
        <source>FATAL ERROR on strdup,
 Please contact your administrative.
</source>
        <translation>ERREUR FATALE lors de strdup,
 Veuillez contacter votre administrateur.
</translation>
    </message>
</context>
</TS>
