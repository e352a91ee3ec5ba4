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
</TS>
