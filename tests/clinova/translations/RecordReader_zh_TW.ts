<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>QObject</name>
    <message>
        <source>data time</source>
        <translation>data time (zh_TW)</translation>
    </message>
    <message>
        <source>Tidal Volume monitor</source>
        <translation>Tidal Volume monitor (zh_TW)</translation>
    </message>
    <message>
        <source>FiO2 analyzer</source>
        <translation>FiO2 analyzer (zh_TW)</translation>
    </message>
</context>
<context>
    <name>OrvenaSQLServerHandler</name>
    <message>
        <source>No data exist!</source>
        <translation>No data exist! (zh_TW)</translation>
    </message>
</context>
</TS>
