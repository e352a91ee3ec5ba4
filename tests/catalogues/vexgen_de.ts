<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>XelpIdent</name>
    <message>
        <source>System Testing Load Report Generator</source>
        <translation>Lastberichtgenerator</translation>
    </message>
</context>
</TS>
