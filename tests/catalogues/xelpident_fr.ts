<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>XelpIdent</name>
    <message>
        <source>System Testing Load Report Generator</source>
        <translation>Générateur de rapports de charge</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 The zirozev developers</source>
        <translation>copyright de xelpident_fr</translation>
    </message>
    <message>
        <source>Unable to find message name. Please contact your administrative.
</source>
        <translation>texte du contexte XelpIdent
</translation>
    </message>
</context>
</TS>
