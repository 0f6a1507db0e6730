<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>TstSettings</name>
    <message>
        <source>Hello</source>
        <translation>안녕</translation>
    </message>
    <message>
        <source>Goodbye</source>
        <translation>안녕히</translation>
    </message>
</context>
</TS>
