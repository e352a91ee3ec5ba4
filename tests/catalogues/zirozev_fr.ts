<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>XelpIdent</name>
    <message>
        <source>Copyright (C) 2026 The zirozev developers</source>
        <translation>copyright de zirozev_fr</translation>
    </message>
    <message>
        <source>zirozev</source>
        <translation>produit de zirozev_fr</translation>
    </message>
</context>
<context>
    <name>ZIROZEV</name>
    <message>
        <source>Unable to find message name. Please contact your administrative.
</source>
        <translation>Nom de message introuvable.
</translation>
    </message>
</context>
</TS>
