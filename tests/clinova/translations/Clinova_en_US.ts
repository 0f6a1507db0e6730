<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>OrvenaDLLObject</name>
    <message>
        <source>Orvena</source>
        <translation>Orvena (en_US)</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area (en_US)</translation>
    </message>
</context>
</TS>
