<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>XelpIdent</name>
    <message>
        <source>Copyright (C) 2026 The zirozev developers</source>
        <translation>copyright de vexgen_fr</translation>
    </message>
    <message>
        <source>zirozev</source>
        <translation>produit de vexgen_fr</translation>
    </message>
</context>
<context>
    <name>Fatal error</name>
    <message>
        <source>FATAL ERROR on printf (%1),
 Please contact your administrative.
</source>
        <comment>%1 : the printf format</comment>
        <translation>ERREUR FATALE sur printf (%1),
 Contactez votre administrateur.
</translation>
    </message>
</context>
</TS>
