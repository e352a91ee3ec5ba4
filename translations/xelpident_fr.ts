<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>XelpIdent</name>
    <message>
        <source>System Testing Load Report Generator</source>
        <translation>Générateur de rapports de charge des tests système</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 The zirozev developers</source>
        <translation>Copyright (C) 2026 Les développeurs de zirozev</translation>
    </message>
</context>
</TS>
