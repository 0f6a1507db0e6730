<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>OrvenaDLLObject</name>
    <message>
        <source>Orvena</source>
        <translation>Orvena (system)</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area (sys)</translation>
    </message>
</context>
</TS>
