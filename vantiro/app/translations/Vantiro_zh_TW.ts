<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name></name>
    <message>
        <source>ID_LANGUAGE</source>
        <translation>繁體中文</translation>
    </message>
</context>
<context>
    <name>StackedWidgetSetup</name>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Snapshot Folder</source>
        <translation>快照資料夾</translation>
    </message>
    <message>
        <source>Language Selection</source>
        <translation>語言選擇</translation>
    </message>
    <message>
        <source>Supported Camera Update</source>
        <translation>支援攝影機更新</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Adjust Resolution</source>
        <translation>調整解析度</translation>
    </message>
    <message>
        <source>Usage Data</source>
        <translation>使用資料</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隱私權政策</translation>
    </message>
    <message>
        <source>Camera Controller</source>
        <translation>攝影機控制器</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>User Manaul</source>
        <translation>使用手冊</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>閱讀</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>啟用</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>停用</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
</context>
</TS>
