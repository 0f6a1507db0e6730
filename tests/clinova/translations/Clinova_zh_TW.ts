<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>OrvenaDLLObject</name>
    <message>
        <source>Orvena</source>
        <translation>Orvena (zh_TW)</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area (zh_TW)</translation>
    </message>
</context>
</TS>
