<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message>
        <source>ID_LANGUAGE</source>
        <translation>English</translation>
    </message>
</context>
<context>
    <name>PlaceholderWindow</name>
    <message>
        <source>Vantiro %1</source>
        <translation>Vantiro %1</translation>
    </message>
    <message>
        <source>The log-in window is not part of this build yet.</source>
        <translation>The log-in window is not part of this build yet.</translation>
    </message>
</context>
</TS>
