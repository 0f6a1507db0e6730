<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name></name>
    <message>
        <source>ID_LANGUAGE</source>
        <translation>한국어</translation>
    </message>
</context>
<context>
    <name>StackedWidgetSetup</name>
    <message>
        <source>Version</source>
        <translation>버전</translation>
    </message>
    <message>
        <source>Snapshot Folder</source>
        <translation>스냅샷 폴더</translation>
    </message>
    <message>
        <source>Language Selection</source>
        <translation>언어 선택</translation>
    </message>
    <message>
        <source>Supported Camera Update</source>
        <translation>지원 카메라 업데이트</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>Adjust Resolution</source>
        <translation>해상도 조정</translation>
    </message>
    <message>
        <source>Usage Data</source>
        <translation>사용 데이터</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>개인정보 처리방침</translation>
    </message>
    <message>
        <source>Camera Controller</source>
        <translation>카메라 컨트롤러</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>User Manaul</source>
        <translation>사용자 설명서</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>읽기</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>사용 안 함</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
</context>
</TS>
