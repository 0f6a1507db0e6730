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
    <name>CgiCmdSession</name>
    <message>
        <source>Snapshot taken and saved successfully.</source>
        <translation>스냅샷을 촬영하여 저장했습니다.</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>위치:</translation>
    </message>
    <message>
        <source>Snapshot Error</source>
        <translation>스냅샷 오류</translation>
    </message>
    <message>
        <source>Failed to take or save the snapshot.</source>
        <translation>스냅샷을 촬영하거나 저장하지 못했습니다.</translation>
    </message>
    <message>
        <source>Snapshot Success</source>
        <translation>스냅샷 저장 완료</translation>
    </message>
    <message>
        <source>The snapshot was not saved: the snapshot folder %1 leads through a link or a folder that another user could have put there. Choose the folder again.</source>
        <translation>스냅샷을 저장하지 않았습니다. 스냅샷 폴더 %1의 경로에 다른 사용자가 두었을 수 있는 링크나 폴더가 있습니다. 폴더를 다시 선택하세요.</translation>
    </message>
</context>
<context>
    <name>CruiseDialogUtil</name>
    <message>
        <source>Cruise</source>
        <translation>순찰</translation>
    </message>
    <message>
        <source>%1 has no cruise steps yet, so its cruise stays off.</source>
        <translation>%1에는 아직 순찰 단계가 없어 순찰이 꺼진 상태로 유지됩니다.</translation>
    </message>
    <message>
        <source>Add presets to go to with %1, then enable the cruise.</source>
        <translation>%1을 눌러 이동할 프리셋을 추가한 다음 순찰을 사용하십시오.</translation>
    </message>
</context>
<context>
    <name>DeviceListFile</name>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>ErrorMsg</source>
        <translation>오류 메시지</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Data formate Error</source>
        <translation>데이터 형식 오류</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>포트 형식 오류입니다.</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>호스트 이름 형식 오류입니다.</translation>
    </message>
    <message>
        <source>IPAddress format Error.</source>
        <translation>IP 주소 형식 오류입니다.</translation>
    </message>
    <message>
        <source>Nothing was exported: the folder %1 leads through a link or a folder that another user could have put there.</source>
        <translation>아무것도 내보내지 않았습니다. 폴더 %1의 경로에 다른 사용자가 두었을 수 있는 링크나 폴더가 있습니다.</translation>
    </message>
    <message>
        <source>The camera name is longer than %1 characters.</source>
        <translation>카메라 이름이 %1자를 넘습니다.</translation>
    </message>
    <message>
        <source>The camera account is longer than %1 characters.</source>
        <translation>카메라 계정이 %1자를 넘습니다.</translation>
    </message>
    <message>
        <source>The camera password is longer than %1 characters.</source>
        <translation>카메라 비밀번호가 %1자를 넘습니다.</translation>
    </message>
    <message>
        <source>The remark is longer than %1 characters.</source>
        <translation>비고가 %1자를 넘습니다.</translation>
    </message>
    <message>
        <source>The camera model is longer than %1 characters.</source>
        <translation>카메라 모델이 %1자를 넘습니다.</translation>
    </message>
    <message>
        <source>The firmware version is longer than %1 characters.</source>
        <translation>펌웨어 버전이 %1자를 넘습니다.</translation>
    </message>
</context>
<context>
    <name>DeviceListTransfer</name>
    <message>
        <source>Export Device</source>
        <translation>장치 내보내기</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Open file error.</source>
        <translation>파일 열기 오류입니다.</translation>
    </message>
    <message>
        <source>Please reselect export folder.</source>
        <translation>내보낼 폴더를 다시 선택하세요.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source> Export file successful. 
</source>
        <translation> 파일을 내보냈습니다.
</translation>
    </message>
    <message>
        <source>The file holds the cameras&apos; passwords. Keep it in a safe place.</source>
        <translation>이 파일에는 카메라 비밀번호가 들어 있습니다. 안전한 곳에 보관하세요.</translation>
    </message>
    <message>
        <source>These cameras had &quot;|&quot; or line breaks in their texts; they were replaced by spaces. Check their passwords after an import:</source>
        <translation>다음 카메라의 텍스트에 &quot;|&quot; 또는 줄 바꿈이 있어 공백으로 바꾸었습니다. 가져온 뒤 비밀번호를 확인하세요:</translation>
    </message>
    <message>
        <source>Import Device</source>
        <translation>장치 가져오기</translation>
    </message>
    <message>
        <source>Please reselect import file.</source>
        <translation>가져올 파일을 다시 선택하세요.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Parse file failed.</source>
        <translation>파일을 분석하지 못했습니다.</translation>
    </message>
    <message>
        <source>Current added device</source>
        <translation>현재 저장된 장치</translation>
    </message>
    <message>
        <source>Current added group</source>
        <translation>현재 저장된 그룹</translation>
    </message>
    <message>
        <source>Import Data</source>
        <translation>데이터 가져오기</translation>
    </message>
    <message>
        <source>Import device</source>
        <translation>파일의 장치</translation>
    </message>
    <message>
        <source>Import group</source>
        <translation>파일의 그룹</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>The import devices exceed the maximum number</source>
        <translation>가져올 장치가 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Or</source>
        <translation>또는</translation>
    </message>
    <message>
        <source>The import groups exceed the maximum number</source>
        <translation>가져올 그룹이 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Importing</source>
        <translation>가져오는 중</translation>
    </message>
    <message>
        <source>%1=[%2]
</source>
        <translation>%1: %2
</translation>
    </message>
    <message>
        <source>Import result: 
</source>
        <translation>가져오기 결과:
</translation>
    </message>
    <message>
        <source>Added device</source>
        <translation>추가된 장치</translation>
    </message>
    <message>
        <source>Replaced device</source>
        <translation>교체된 장치</translation>
    </message>
    <message>
        <source>Failed device</source>
        <translation>가져오지 못한 장치</translation>
    </message>
    <message>
        <source>Added group</source>
        <translation>추가된 그룹</translation>
    </message>
    <message>
        <source>Merged group</source>
        <translation>병합된 그룹</translation>
    </message>
    <message>
        <source>Failed group</source>
        <translation>가져오지 못한 그룹</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>장치 삭제</translation>
    </message>
    <message>
        <source>Delete group</source>
        <translation>그룹 삭제</translation>
    </message>
    <message>
        <source>Add group</source>
        <translation>그룹 추가</translation>
    </message>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>그룹 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>장치 추가</translation>
    </message>
    <message>
        <source>ErrorMsg</source>
        <translation>오류 메시지</translation>
    </message>
    <message>
        <source>The number of devices exceeds the maximum number supported</source>
        <translation>장치 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>Update device</source>
        <translation>장치 업데이트</translation>
    </message>
    <message>
        <source>Add existing device</source>
        <translation>기존 장치 추가</translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>그룹 이름</translation>
    </message>
    <message>
        <source>The number of devices in a group exceeds the maximum number supported</source>
        <translation>그룹의 장치 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>호스트 이름</translation>
    </message>
    <message>
        <source>IP info.</source>
        <translation>IP 정보</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>카메라 모델</translation>
    </message>
    <message>
        <source>Camera Acccount</source>
        <translation>카메라 계정</translation>
    </message>
    <message>
        <source>Camera Password</source>
        <translation>카메라 비밀번호</translation>
    </message>
    <message>
        <source> (same)</source>
        <translation> (같음)</translation>
    </message>
    <message>
        <source> (different)</source>
        <translation> (다름)</translation>
    </message>
    <message>
        <source>Device left out of group</source>
        <translation>그룹에 추가되지 않은 장치</translation>
    </message>
</context>
<context>
    <name>DialogAboutPage</name>
    <message>
        <source>Terms &amp; Conditions</source>
        <translation>이용 약관</translation>
    </message>
    <message>
        <source>Changes to This Terms and Conditions</source>
        <translation>이용 약관의 변경</translation>
    </message>
</context>
<context>
    <name>DialogAboutPageForm</name>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>Copyright © 2024 Braxel Corporation. All rights reserved.</source>
        <translation>Copyright © 2024 Braxel Corporation. 모든 권리 보유.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro, its documentation and its pictures are the intellectual property of Braxel Corporation and are protected by copyright law and international treaties. The program is licensed to you, not sold.&lt;/p&gt; &lt;p&gt;Third-party software. Parts of this program use the following software, each under its own licence:&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5, under the GNU Lesser General Public License version 3 (LGPL 3). The program uses the Qt libraries of the system, which can be replaced by other builds of the same version.&lt;/li&gt; &lt;li&gt;Libraries of the FFmpeg project (libavformat, libavcodec, libavutil, libswscale and libswresample), under the GNU Lesser General Public License version 2.1 (LGPL 2.1), as the system provides them.&lt;/li&gt; &lt;li&gt;7-Zip: the system&apos;s 7za program, run as a program of its own, under the GNU Lesser General Public License version 2.1 and the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libyuv, under the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libjpeg-turbo, under its BSD-style licences (the modified 3-clause BSD licence and the licence of the Independent JPEG Group).&lt;/li&gt; &lt;li&gt;zlib, under the zlib licence.&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;The source code and the licence texts of these parts are available from their projects and from the distribution that installed them.&lt;/p&gt; &lt;p&gt;Warning: this program is protected by copyright law and international treaties. Unauthorised reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible under the law.&lt;/p&gt; &lt;p&gt;Braxel, Vantiro and Lumavex are trademarks of Braxel Corporation. All other product and company names are trademarks or registered trademarks of their respective holders.&lt;/p&gt; &lt;p&gt;Terms &amp;amp; Conditions&lt;/p&gt; &lt;p&gt;By installing or using this program you agree to these terms. You may use the program to manage, watch and control the cameras and sources that you are entitled to operate.&lt;/p&gt; &lt;p&gt;Accounts. You are responsible for the accounts of the program and of your cameras, and for keeping their passwords secret. Exported device lists hold the log-in accounts and passwords of your cameras in plain text: keep such files in a safe place and delete them when they are no longer needed.&lt;/p&gt; &lt;p&gt;Usage statistics. The program sends usage statistics only when you have agreed to it, and you can withdraw that agreement at any time. They are not anonymous: each event names this computer by its host name. The Privacy Policy on the System page of Setup says what is sent and where.&lt;/p&gt; &lt;p&gt;No warranty. The program is provided &quot;as is&quot;, without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement.&lt;/p&gt; &lt;p&gt;Limitation of liability. To the extent permitted by law, Braxel Corporation is not liable for any damage arising from the use of the program or from the inability to use it, including lost recordings and interrupted operation.&lt;/p&gt; &lt;p&gt;Changes to This Terms and Conditions&lt;/p&gt; &lt;p&gt;Braxel Corporation may update these terms from time to time. The current version is published at &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;; changes take effect when they are published there.&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro와 그 문서 및 그림은 Braxel Corporation의 지식 재산이며 저작권법과 국제 조약의 보호를 받습니다. 이 프로그램은 판매되는 것이 아니라 사용이 허가되는 것입니다.&lt;/p&gt; &lt;p&gt;타사 소프트웨어. 이 프로그램의 일부는 다음 소프트웨어를 각각의 라이선스에 따라 사용합니다:&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5, GNU 약소 일반 공중 사용 허가서 버전 3 (LGPL 3). 이 프로그램은 시스템의 Qt 라이브러리를 사용하며, 같은 버전의 다른 빌드로 바꿀 수 있습니다.&lt;/li&gt; &lt;li&gt;FFmpeg 프로젝트의 라이브러리 (libavformat, libavcodec, libavutil, libswscale, libswresample), GNU 약소 일반 공중 사용 허가서 버전 2.1 (LGPL 2.1), 시스템이 제공하는 것을 사용합니다.&lt;/li&gt; &lt;li&gt;7-Zip: 시스템의 7za 프로그램을 별도 프로그램으로 실행하며, GNU 약소 일반 공중 사용 허가서 버전 2.1 및 BSD 3조항 라이선스를 따릅니다.&lt;/li&gt; &lt;li&gt;libyuv, BSD 3조항 라이선스.&lt;/li&gt; &lt;li&gt;libjpeg-turbo, BSD 방식 라이선스 (수정된 BSD 3조항 라이선스 및 Independent JPEG Group 라이선스).&lt;/li&gt; &lt;li&gt;zlib, zlib 라이선스.&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;이 부분들의 소스 코드와 라이선스 전문은 각 프로젝트와 이를 설치한 배포판에서 구할 수 있습니다.&lt;/p&gt; &lt;p&gt;경고: 이 프로그램은 저작권법과 국제 조약의 보호를 받습니다. 이 프로그램 또는 그 일부를 무단으로 복제하거나 배포하면 엄중한 민사 및 형사 처벌을 받을 수 있으며, 법이 허용하는 최대한의 범위에서 기소됩니다.&lt;/p&gt; &lt;p&gt;Braxel, Vantiro, Lumavex는 Braxel Corporation의 상표입니다. 그 밖의 모든 제품 및 회사 이름은 각 소유자의 상표 또는 등록 상표입니다.&lt;/p&gt; &lt;p&gt;이용 약관&lt;/p&gt; &lt;p&gt;이 프로그램을 설치하거나 사용하면 이 약관에 동의하는 것입니다. 이 프로그램으로 운용 권한이 있는 카메라와 소스를 관리하고, 보고, 제어할 수 있습니다.&lt;/p&gt; &lt;p&gt;계정. 프로그램과 카메라의 계정을 관리하고 비밀번호를 비밀로 유지할 책임은 사용자에게 있습니다. 내보낸 장치 목록에는 카메라의 로그인 계정과 비밀번호가 평문으로 들어 있으므로, 이런 파일은 안전한 곳에 보관하고 더 이상 필요 없으면 삭제하세요.&lt;/p&gt; &lt;p&gt;사용 통계. 이 프로그램은 사용자가 동의한 경우에만 사용 통계를 보내며, 동의는 언제든지 철회할 수 있습니다. 이 통계는 익명이 아닙니다. 모든 이벤트에 호스트 이름으로 이 컴퓨터가 표시됩니다. 무엇을 어디로 보내는지는 설정의 시스템 페이지에 있는 개인정보 처리방침에 나와 있습니다.&lt;/p&gt; &lt;p&gt;보증 없음. 이 프로그램은 상품성, 특정 목적 적합성, 비침해에 대한 보증을 포함하여 명시적이든 묵시적이든 어떠한 보증도 없이 &quot;있는 그대로&quot; 제공됩니다.&lt;/p&gt; &lt;p&gt;책임 제한. 법이 허용하는 범위에서 Braxel Corporation은 녹화 손실과 작업 중단을 포함하여 프로그램을 사용하거나 사용할 수 없어 생긴 어떠한 손해에도 책임을 지지 않습니다.&lt;/p&gt; &lt;p&gt;이용 약관의 변경&lt;/p&gt; &lt;p&gt;Braxel Corporation은 이 약관을 수시로 변경할 수 있습니다. 현재 버전은 &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;에 게시되며, 변경 사항은 게시된 때부터 효력이 있습니다.&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>DialogAddGroupDevice</name>
    <message>
        <source>Add existing device</source>
        <translation>기존 장치 추가</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>장치 이름</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
</context>
<context>
    <name>DialogAddGroupDeviceForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add existing device</source>
        <translation>기존 장치 추가</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{background-color:#2e2e2e;color:#ffffff;border:1px solid #5a5a5a;padding-left:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QComboBox{background-color:#2e2e2e;color:#ffffff;border:1px solid #5a5a5a;padding-left:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget{background-color:#222222;color:#ffffff;gridline-color:#3a3a3a;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogAutoSearchDevice</name>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>카메라 모델</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>추가됨</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>자동 검색</translation>
    </message>
</context>
<context>
    <name>DialogAutoSearchDeviceForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#FFFFFF;}QLineEdit{background-color:#313131;border:1px solid #4a4a4a;padding-left:4px;}QLineEdit:disabled{color:#6a6a6a;}QLabel:disabled{color:#6a6a6a;}QToolButton{background-color:#313131;border:1px solid #4a4a4a;}QToolButton:hover{background-color:#004b7d;}QToolButton:disabled{color:#6a6a6a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>자동 검색</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Braxel PTZ</source>
        <translation>Braxel PTZ</translation>
    </message>
    <message>
        <source>NDI</source>
        <translation>NDI</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>DialogCruiseManagement</name>
    <message>
        <source>Device Name</source>
        <translation>장치 이름</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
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
        <source>the ••• button in its row</source>
        <translation>해당 행의 ••• 버튼</translation>
    </message>
</context>
<context>
    <name>DialogCruiseManagementForm</name>
    <message>
        <source>Cruise Management</source>
        <translation>순찰 관리</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogCruiseSetting</name>
    <message>
        <source>Go to</source>
        <translation>이동</translation>
    </message>
    <message>
        <source>Stay time(s)</source>
        <translation>머무는 시간(초)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
</context>
<context>
    <name>DialogCruiseSettingForm</name>
    <message>
        <source>Cruise Setting</source>
        <translation>순찰 설정</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogDeviceControlSchedule</name>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Please at least select one schedule.</source>
        <translation>요일을 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Please at least select one request.(On/Off)</source>
        <translation>켜는 시간, 끄는 시간, 재시작 시간 중 하나 이상을 선택하세요.</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>그룹을 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>장치를 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>Make sure all devices are connected via ethernet cable in order to power on.</source>
        <translation>전원을 켜려면 모든 장치가 이더넷 케이블로 연결되어 있는지 확인하세요.</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>필터</translation>
    </message>
</context>
<context>
    <name>DialogDeviceControlScheduleForm</name>
    <message>
        <source>Device Control Schedule</source>
        <translation>장치 제어 일정</translation>
    </message>
    <message>
        <source>Repeat:</source>
        <translation>반복:</translation>
    </message>
    <message>
        <source>Every Day</source>
        <translation>매일</translation>
    </message>
    <message>
        <source>Mon.</source>
        <translation>월</translation>
    </message>
    <message>
        <source>Tue.</source>
        <translation>화</translation>
    </message>
    <message>
        <source>Wed.</source>
        <translation>수</translation>
    </message>
    <message>
        <source>Thu.</source>
        <translation>목</translation>
    </message>
    <message>
        <source>Fri.</source>
        <translation>금</translation>
    </message>
    <message>
        <source>Sat.</source>
        <translation>토</translation>
    </message>
    <message>
        <source>Sun.</source>
        <translation>일</translation>
    </message>
    <message>
        <source>HR</source>
        <translation>시</translation>
    </message>
    <message>
        <source>MIN</source>
        <translation>분</translation>
    </message>
    <message>
        <source>On Time</source>
        <translation>켜는 시간</translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reboot Time</source>
        <translation>재시작 시간</translation>
    </message>
    <message>
        <source>Off Time</source>
        <translation>끄는 시간</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>장치 선택</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogFactoryRest</name>
    <message>
        <source>Username</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Account or password is not correct</source>
        <translation>계정 또는 비밀번호가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera with IP conflict.</source>
        <translation>IP가 충돌하는 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>카메라 이름</translation>
    </message>
</context>
<context>
    <name>DialogFactoryRestForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-image:url(:/picture/Picture/1_bar.png);background-repeat:no-repeat;color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>공장 초기화</translation>
    </message>
    <message>
        <source>QLineEdit{background-color:rgb(14,14,14);color:#ffffff;border:1px solid #565656;border-radius:5px;padding-left:12px;padding-right:45px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-color:transparent;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QLabel{border-image:url(:/picture720p/Picture_720p/dialog_bar.png);background-color:transparent;color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{background-color:rgb(14,14,14);color:#ffffff;border:1px solid #565656;border-radius:5px;padding-left:10px;padding-right:45px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogGroupAddModify</name>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Please enter your group name.</source>
        <translation>그룹 이름을 입력하세요.</translation>
    </message>
</context>
<context>
    <name>DialogGroupAddModifyForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Group</source>
        <translation>그룹 추가</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>그룹 이름</translation>
    </message>
    <message>
        <source>QLabel{color:#ffffff;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{background-color:#2e2e2e;color:#ffffff;border:1px solid #5a5a5a;padding-left:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogImport</name>
    <message>
        <source>Delete All and Import</source>
        <translation>모두 삭제 후 가져오기</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>The accounts of type User also lose the cameras and groups given to them: they see no camera until they are given the imported ones under Setup → User.</source>
        <translation>유형이 &quot;사용자&quot;인 계정도 할당된 카메라와 그룹을 잃습니다: &quot;설정 → 사용자&quot;에서 가져온 카메라를 할당받기 전까지는 카메라가 보이지 않습니다.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all? The original data cannot be recovered after Delete All. Continue?</source>
        <translation>모두 삭제하시겠습니까? 모두 삭제하면 기존 데이터를 복구할 수 없습니다. 계속하시겠습니까?</translation>
    </message>
</context>
<context>
    <name>DialogImportConfiguration</name>
    <message>
        <source>Import Configuration</source>
        <translation>가져오기 설정</translation>
    </message>
    <message>
        <source>Replace existing data with imported data</source>
        <translation>기존 데이터를 가져온 데이터로 바꾸기</translation>
    </message>
    <message>
        <source>Append imported data</source>
        <translation>가져온 데이터 추가</translation>
    </message>
    <message>
        <source>Do this for all conflicts</source>
        <translation>모든 충돌에 적용</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>DialogImportConfigurationForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture/Picture/dialog_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Configuration</source>
        <translation>가져오기 설정</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace existing data with imported data</source>
        <translation>기존 데이터를 가져온 데이터로 바꾸기</translation>
    </message>
    <message>
        <source>Append imported data</source>
        <translation>가져온 데이터 추가</translation>
    </message>
    <message>
        <source>Do this for all conflicts</source>
        <translation>모든 충돌에 적용</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>DialogImportForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture/Picture/dialog_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#FF0000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete All and Import</source>
        <translation>모두 삭제 후 가져오기</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture720p/Picture_720p/dialog_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogImportProcessing</name>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>Importing...</source>
        <translation>가져오는 중...</translation>
    </message>
</context>
<context>
    <name>DialogImportProcessingForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture/Picture/dialog_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing...</source>
        <translation>가져오는 중...</translation>
    </message>
</context>
<context>
    <name>DialogMainPage</name>
    <message>
        <source>Vantiro</source>
        <translation>Vantiro</translation>
    </message>
    <message>
        <source>QWidget#DialogMainPage{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#scrollAreaWidgetContents{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#widget_3_btn{background-color:#0d0d0d;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#ffffff;background-color:transparent;font-size:22px;padding-left:24px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>QPushButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}QPushButton:disabled{background-color:#464646;color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>로그아웃</translation>
    </message>
    <message>
        <source>QWidget#CameraPage{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#widget_1_4_16_btn{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>카메라</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single view</source>
        <translation>단일 화면</translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Four views</source>
        <translation>4분할 화면</translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sixteen views</source>
        <translation>16분할 화면</translation>
    </message>
    <message>
        <source>background-color:#464646;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic</source>
        <translation>마이크</translation>
    </message>
    <message>
        <source>Hold to talk</source>
        <translation>누르고 말하기</translation>
    </message>
    <message>
        <source>Mic Setting</source>
        <translation>마이크 설정</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>음소거</translation>
    </message>
    <message>
        <source>‹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>›</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QFrame#frameControl{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#widget_PTZ{background-color:#262626;border-radius:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>스냅샷</translation>
    </message>
    <message>
        <source>↖</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>←</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⌂</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>→</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↙</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↓</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↘</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pan / Tilt Speed</source>
        <translation>팬 / 틸트 속도</translation>
    </message>
    <message>
        <source>−</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom In / Out</source>
        <translation>줌 인 / 아웃</translation>
    </message>
    <message>
        <source>Focus Far / Near</source>
        <translation>초점 원 / 근</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>QWidget#widget_PresetPoint{background-color:#262626;border-radius:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>프리셋</translation>
    </message>
    <message>
        <source>color:#ffffff;background-color:transparent;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to</source>
        <translation>저장 위치</translation>
    </message>
    <message>
        <source>QLineEdit{border-radius:5px;border:1px solid #464646;background-color:#313131;color:#ffffff;padding-left:8px;}QLineEdit:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0-255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>이동</translation>
    </message>
    <message>
        <source>Cruise</source>
        <translation>순찰</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>QWidget#widget_TrackingControl{background-color:#262626;border-radius:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tracking Control</source>
        <translation>추적 제어</translation>
    </message>
    <message>
        <source>Tracking</source>
        <translation>추적</translation>
    </message>
    <message>
        <source>On</source>
        <translation>켜짐</translation>
    </message>
    <message>
        <source>QRadioButton{color:#ffffff;background-color:transparent;}QRadioButton:disabled{color:#787878;}QRadioButton::indicator{width:14px;height:14px;border-radius:8px;border:2px solid #8c8c8c;background-color:#313131;}QRadioButton::indicator:checked{border-color:#0599ff;background-color:#0599ff;}QRadioButton::indicator:disabled{border-color:#464646;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation>꺼짐</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>모드</translation>
    </message>
    <message>
        <source>Presenter</source>
        <translation>발표자</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>구역</translation>
    </message>
    <message>
        <source>Hybrid</source>
        <translation>혼합</translation>
    </message>
    <message>
        <source>Auto Zoom</source>
        <translation>자동 줌</translation>
    </message>
    <message>
        <source>◎</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click Track</source>
        <translation>클릭 추적</translation>
    </message>
    <message>
        <source>QWidget#SetupPage{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#widget_setup_3_btn{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>User</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>System</source>
        <translation>시스템</translation>
    </message>
    <message>
        <source>QWidget#ManagementPage{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>녹화</translation>
    </message>
    <message>
        <source>System Notifications</source>
        <translation>시스템 알림</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{background-color:#464646;color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scheduling</source>
        <translation>일정</translation>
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
        <source>Setup</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Management</source>
        <translation>관리</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>FW uploading</source>
        <translation>펌웨어 업로드 중</translation>
    </message>
    <message>
        <source>FW upload success</source>
        <translation>펌웨어 업로드 성공</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>대기</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 정보</translation>
    </message>
    <message>
        <source>FW Ver.</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>공장 초기화</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>재시작</translation>
    </message>
    <message>
        <source>On/Off</source>
        <translation>켜기/끄기</translation>
    </message>
    <message>
        <source>FW upload fail</source>
        <translation>펌웨어 업로드 실패</translation>
    </message>
    <message>
        <source>Prohibit to reset unsupported camera.</source>
        <translation>지원되지 않는 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot unsupported camera.</source>
        <translation>지원되지 않는 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset unknown IP Info. camera.</source>
        <translation>IP 정보를 알 수 없는 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot unknown IP Info. camera.</source>
        <translation>IP 정보를 알 수 없는 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset offline camera.</source>
        <translation>오프라인 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot offline camera.</source>
        <translation>오프라인 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset standby camera.</source>
        <translation>대기 중인 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot standby camera.</source>
        <translation>대기 중인 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset uploading camera.</source>
        <translation>펌웨어를 업로드 중인 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot uploading camera.</source>
        <translation>펌웨어를 업로드 중인 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera received upload within six minutes.</source>
        <translation>6분 이내에 펌웨어를 받은 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera received upload within six minutes.</source>
        <translation>6분 이내에 펌웨어를 받은 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera is not on.</source>
        <translation>켜져 있지 않은 카메라는 초기화할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera is not on.</source>
        <translation>켜져 있지 않은 카메라는 재시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to turn off unsupported camera.</source>
        <translation>지원되지 않는 카메라는 끌 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to turn on unsupported camera.</source>
        <translation>지원되지 않는 카메라는 켤 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to turn off unknown IP Info. camera.</source>
        <translation>IP 정보를 알 수 없는 카메라는 끌 수 없습니다.</translation>
    </message>
    <message>
        <source>Prohibit to turn on unknown IP Info. camera.</source>
        <translation>IP 정보를 알 수 없는 카메라는 켤 수 없습니다.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Need administrator permission</source>
        <translation>관리자 권한이 필요합니다</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>공장 초기화</translation>
    </message>
    <message>
        <source>Are you sure you want to restart your camera?</source>
        <translation>카메라를 다시 시작하시겠습니까?</translation>
    </message>
    <message>
        <source>Are you sure you want to turn off the camera</source>
        <translation>카메라를 끄시겠습니까</translation>
    </message>
    <message>
        <source>Are you sure you want to turn on the camera</source>
        <translation>카메라를 켜시겠습니까</translation>
    </message>
    <message>
        <source>reboot fail</source>
        <translation>재시작 실패</translation>
    </message>
    <message>
        <source>rebooted successfully!</source>
        <translation>재시작했습니다!</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>factory reset</source>
        <translation>공장 초기화</translation>
    </message>
    <message>
        <source>successed</source>
        <translation>성공</translation>
    </message>
    <message>
        <source>VISCA connection failed.</source>
        <translation>VISCA 연결에 실패했습니다.</translation>
    </message>
    <message>
        <source>Incorrect network interface</source>
        <translation>네트워크 인터페이스가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Please close another possible application that is connecting VISCA and restart Vantiro.</source>
        <translation>VISCA에 연결 중일 수 있는 다른 프로그램을 닫고 Vantiro를 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>No preset num</source>
        <translation>프리셋 번호가 없습니다</translation>
    </message>
    <message>
        <source>Invalid value!</source>
        <translation>잘못된 값입니다!</translation>
    </message>
    <message>
        <source>4/16 Split Screen Mode doesn&apos;t support Click Track.</source>
        <translation>4/16 분할 화면 모드에서는 클릭 추적을 지원하지 않습니다.</translation>
    </message>
    <message>
        <source>ErrorFolderPath</source>
        <translation>녹화 폴더에 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>InsufficientSpace</source>
        <translation>녹화에 필요한 여유 공간이 부족합니다.</translation>
    </message>
    <message>
        <source>Sorry, this model doesn&apos;t support
audioing and sending.</source>
        <translation>죄송합니다. 이 모델은
오디오 녹음 및 전송을 지원하지 않습니다.</translation>
    </message>
    <message>
        <source>QComboBox{border-radius:5px;border:none;background-color:#464646;color:#ffffff;padding-left:10px;}QComboBox:disabled{color:#787878;}QComboBox::drop-down{border:none;width:30px;subcontrol-origin:padding;subcontrol-position:top right;}QComboBox::down-arrow{image:url(:/picture/Picture/combo_arrow.png);width:12px;height:8px;}QComboBox QAbstractItemView{background-color:#464646;color:#ffffff;selection-background-color:#0599ff;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#c8c8c8;background-color:transparent;}QLabel:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Preset %1 saved.</source>
        <translation>프리셋 %1을(를) 저장했습니다.</translation>
    </message>
    <message>
        <source>the %1 button</source>
        <translation>%1 버튼</translation>
    </message>
    <message>
        <source>There is no preset %1. Presets are numbered 0 to 255.</source>
        <translation>프리셋 %1은(는) 없습니다. 프리셋 번호는 0부터 255까지입니다.</translation>
    </message>
    <message>
        <source>An NDI source cannot take snapshots: a snapshot is taken by the camera&apos;s own web interface.</source>
        <translation>NDI 소스는 스냅샷을 찍을 수 없습니다. 스냅샷은 카메라 자체의 웹 인터페이스가 찍습니다.</translation>
    </message>
    <message>
        <source>The microphone could not be opened; nothing was sent to the camera.</source>
        <translation>마이크를 열 수 없어 카메라로 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>No sound came from the microphone; nothing was sent to the camera.</source>
        <translation>마이크에서 소리가 들어오지 않아 카메라로 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>The microphone stopped; nothing more is sent to the camera.</source>
        <translation>마이크가 멈춰 카메라로 더 이상 소리를 보내지 않습니다.</translation>
    </message>
    <message>
        <source>QPushButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}QPushButton[recalled=&quot;true&quot;]{background-color:#0599ff;}QPushButton:focus{border:2px solid #ffffff;}QPushButton:disabled{background-color:#464646;color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogModifyDevice</name>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>IPAddress format Error.</source>
        <translation>IP 주소 형식 오류입니다.</translation>
    </message>
    <message>
        <source>Please enter device&apos;s hostname.</source>
        <translation>장치의 호스트 이름을 입력하세요.</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>호스트 이름 형식 오류입니다.</translation>
    </message>
    <message>
        <source>Please enter device&apos;s name.</source>
        <translation>장치 이름을 입력하세요.</translation>
    </message>
    <message>
        <source>Please enter device&apos;s port.</source>
        <translation>장치의 포트를 입력하세요.</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>포트 형식 오류입니다.</translation>
    </message>
    <message>
        <source>Please enter device&apos;s account and password.</source>
        <translation>장치의 계정과 비밀번호를 입력하세요.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
</context>
<context>
    <name>DialogModifyDeviceForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#FFFFFF;}QLineEdit{background-color:#313131;border:1px solid #4a4a4a;padding-left:4px;}QLineEdit:disabled{color:#6a6a6a;}QLabel:disabled{color:#6a6a6a;}QToolButton{background-color:#313131;border:1px solid #4a4a4a;}QToolButton:hover{background-color:#004b7d;}QToolButton:disabled{color:#6a6a6a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Device</source>
        <translation>장치 추가</translation>
    </message>
    <message>
        <source>PTZ Camera</source>
        <translation>PTZ 카메라</translation>
    </message>
    <message>
        <source>Braxel PTZ</source>
        <translation>Braxel PTZ</translation>
    </message>
    <message>
        <source>NDI</source>
        <translation>NDI</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>자동 검색</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Camera Address</source>
        <translation>카메라 주소</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>호스트 이름</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Camera Account</source>
        <translation>카메라 계정</translation>
    </message>
    <message>
        <source>Camera Password</source>
        <translation>카메라 비밀번호</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>비고</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogModifyGroup</name>
    <message>
        <source>Index</source>
        <translation>번호</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>그룹 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (최대 %1).</translation>
    </message>
    <message>
        <source>Add Group</source>
        <translation>그룹 추가</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>Edit Group</source>
        <translation>그룹 편집</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>삭제하시겠습니까?
</translation>
    </message>
    <message>
        <source>Group ID</source>
        <translation>그룹 ID</translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>그룹 이름</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>그룹 삭제</translation>
    </message>
</context>
<context>
    <name>DialogModifyGroupForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group List</source>
        <translation>그룹 목록</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget{background-color:#222222;color:#ffffff;gridline-color:#3a3a3a;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogModifyUser</name>
    <message>
        <source>Admin</source>
        <translation>관리자</translation>
    </message>
    <message>
        <source>User</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Find account error</source>
        <translation>계정을 찾지 못했습니다.</translation>
    </message>
    <message>
        <source>Please enter user name.</source>
        <translation>사용자 이름을 입력하세요.</translation>
    </message>
    <message>
        <source>Please enter password.</source>
        <translation>비밀번호를 입력하세요.</translation>
    </message>
    <message>
        <source>E-Mail format Error.</source>
        <translation>이메일 형식 오류입니다.</translation>
    </message>
    <message>
        <source>E-Mail has already existed.</source>
        <translation>이미 사용 중인 이메일 주소입니다.</translation>
    </message>
    <message>
        <source>Password is not matched.</source>
        <translation>비밀번호가 일치하지 않습니다.</translation>
    </message>
    <message>
        <source>UserName has already existed.</source>
        <translation>이미 사용 중인 사용자 이름입니다.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
</context>
<context>
    <name>DialogModifyUserForm</name>
    <message>
        <source>QWidget#DialogModifyUserForm{background-color:#1a1a1a;}QToolButton,QPushButton{border-radius:5px;background-color:#464646;color:#FFFFFF;}QToolButton:hover,QPushButton:hover{background-color:#595959;}QToolButton:pressed,QPushButton:pressed{background-color:#0599ff;}QToolButton:disabled,QPushButton:disabled{color:#787878;}QLineEdit{background-color:#313131;color:#FFFFFF;border:1px solid #4a4a4a;padding-left:6px;}QLineEdit:disabled{color:#787878;}QComboBox{background-color:#313131;color:#FFFFFF;border:1px solid #4a4a4a;padding-left:6px;}QComboBox::drop-down{border:none;}QComboBox QAbstractItemView{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QScrollArea{background-color:#1a1a1a;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#scrollAreaWidgetContents{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0,0,1,0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>사용자 추가</translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color:#1a1a1a;padding-left:25px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>Confirm Password</source>
        <translation>비밀번호 확인</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>이메일</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>유형</translation>
    </message>
    <message>
        <source>QTableWidget{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color:#1a1a1a;padding-left:15px;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogMultiFirmwareUpdate</name>
    <message>
        <source>QWidget#DialogMultiFirmwareUpdate{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QScrollArea{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#scrollAreaWidgetContents{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color: white; padding-left: 25px; background-image: url(:/picture/Picture/1_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>QRadioButton{color: white;}
QRadioButton:disabled{color: #787878;}
QRadioButton::indicator:unchecked{image: url(:/picture/Picture/check_normal.png);}
QRadioButton::indicator:unchecked:disabled{image: url(:/picture/Picture/check_disable2.png);}
QRadioButton::indicator:checked{image: url(:/picture/Picture/check_pressed.png);}
QRadioButton::indicator:checked:disabled{image: url(:/picture/Picture/check_disable.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto update</source>
        <translation>자동 업데이트</translation>
    </message>
    <message>
        <source>QRadioButton{color: white; margin-left: 50px;}
QRadioButton:disabled{color: #787878;}
QRadioButton::indicator:unchecked{image: url(:/picture/Picture/check_normal.png);}
QRadioButton::indicator:unchecked:disabled{image: url(:/picture/Picture/check_disable2.png);}
QRadioButton::indicator:checked{image: url(:/picture/Picture/check_pressed.png);}
QRadioButton::indicator:checked:disabled{image: url(:/picture/Picture/check_disable.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{border: 1px solid #565656; background-color: #0e0e0e; color: white; margin-left: 50px;}
QLineEdit:disabled{color: #464646;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget{border: none; color: white; background-color: #313131; selection-background-color: #004b7d; outline: none;}
QTableWidget::item{border-bottom: 1px solid #1a1a1a; padding-left: 15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton{border-radius: 5px; background-color: #464646; color: white;}
QPushButton:hover{background-color: #595959;}
QPushButton:pressed{background-color: #0599ff;}
QPushButton:disabled{color: #787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>QLabel{color: white; padding-left: 15px; border-image: url(:/picture720p/Picture_720p/dialog_bar.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QRadioButton{color: white;}
QRadioButton:disabled{color: #787878;}
QRadioButton::indicator:unchecked{image: url(:/picture720p/Picture_720p/check_normal.png);}
QRadioButton::indicator:unchecked:disabled{image: url(:/picture720p/Picture_720p/check_disable2.png);}
QRadioButton::indicator:checked{image: url(:/picture720p/Picture_720p/check_pressed.png);}
QRadioButton::indicator:checked:disabled{image: url(:/picture720p/Picture_720p/check_disable.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QRadioButton{color: white; margin-left: 15px;}
QRadioButton:disabled{color: #787878;}
QRadioButton::indicator:unchecked{image: url(:/picture720p/Picture_720p/check_normal.png);}
QRadioButton::indicator:unchecked:disabled{image: url(:/picture720p/Picture_720p/check_disable2.png);}
QRadioButton::indicator:checked{image: url(:/picture720p/Picture_720p/check_pressed.png);}
QRadioButton::indicator:checked:disabled{image: url(:/picture720p/Picture_720p/check_disable.png);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{border: 1px solid #565656; background-color: #0e0e0e; color: white; margin-left: 12px;}
QLineEdit:disabled{color: #464646;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget{border: none; color: white; background-color: #313131; selection-background-color: #004b7d; outline: none;}
QTableWidget::item{border-bottom: 1px solid #1a1a1a; padding-left: 9px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation>서버</translation>
    </message>
    <message>
        <source>FW Ver.</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 정보</translation>
    </message>
    <message>
        <source>FW File Availability</source>
        <translation>펌웨어 파일 사용 가능 여부</translation>
    </message>
    <message>
        <source>FW Update Status</source>
        <translation>펌웨어 업데이트 상태</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>확인 중</translation>
    </message>
    <message>
        <source>Update prohibited within 6 minutes of the last update.</source>
        <translation>마지막 업데이트 후 6분 안에는 업데이트할 수 없습니다.</translation>
    </message>
    <message>
        <source>Unknown IP Info.</source>
        <translation>IP 정보를 알 수 없습니다.</translation>
    </message>
    <message>
        <source>Look up IP failed.</source>
        <translation>IP를 조회하지 못했습니다.</translation>
    </message>
    <message>
        <source>IP Conflict.</source>
        <translation>IP 충돌입니다.</translation>
    </message>
    <message>
        <source>Camera is offline or IP changed.</source>
        <translation>카메라가 오프라인이거나 IP가 바뀌었습니다.</translation>
    </message>
    <message>
        <source>Prohibit to update unsupported camera</source>
        <translation>지원되지 않는 카메라는 업데이트할 수 없습니다</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>인증되지 않은 카메라 계정 또는 비밀번호</translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error code</source>
        <translation>오류 코드</translation>
    </message>
    <message>
        <source>Incorrect camera account or password</source>
        <translation>카메라 계정 또는 비밀번호가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Failed to open firmware file</source>
        <translation>펌웨어 파일을 열지 못했습니다</translation>
    </message>
    <message>
        <source>Failed to unzip firmware file</source>
        <translation>펌웨어 파일의 압축을 풀지 못했습니다</translation>
    </message>
    <message>
        <source>This firmware file doesn&apos;t support the camera model</source>
        <translation>이 펌웨어 파일은 해당 카메라 모델을 지원하지 않습니다</translation>
    </message>
    <message>
        <source>File available</source>
        <translation>파일 사용 가능</translation>
    </message>
    <message>
        <source>No firmware file selected</source>
        <translation>선택한 펌웨어 파일이 없습니다</translation>
    </message>
    <message>
        <source>Analyzing firmware file</source>
        <translation>펌웨어 파일 분석 중</translation>
    </message>
    <message>
        <source>Failed to dowload auto cfg</source>
        <translation>펌웨어 목록을 내려받지 못했습니다</translation>
    </message>
    <message>
        <source>Failed to parse auto cfg</source>
        <translation>펌웨어 목록을 읽지 못했습니다</translation>
    </message>
    <message>
        <source>Failed to recognize camera FW ver</source>
        <translation>카메라 펌웨어 버전을 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>Failed to recognize camera model</source>
        <translation>카메라 모델을 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>You already have the latest version</source>
        <translation>이미 최신 버전입니다</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>새 버전이 있습니다</translation>
    </message>
    <message>
        <source>Unknown Server FW Ver</source>
        <translation>서버 펌웨어 버전을 알 수 없습니다</translation>
    </message>
    <message>
        <source>Unsupported camera model</source>
        <translation>지원되지 않는 카메라 모델</translation>
    </message>
    <message>
        <source>Unknown camera model</source>
        <translation>알 수 없는 카메라 모델</translation>
    </message>
    <message>
        <source>No file</source>
        <translation>파일 없음</translation>
    </message>
    <message>
        <source>Ready to go</source>
        <translation>준비 완료</translation>
    </message>
    <message>
        <source>File do no match</source>
        <translation>파일이 맞지 않습니다</translation>
    </message>
    <message>
        <source>Check failed</source>
        <translation>확인 실패</translation>
    </message>
    <message>
        <source>Failed to download auto update, please check your network connection and try again.</source>
        <translation>자동 업데이트를 내려받지 못했습니다. 네트워크 연결을 확인하고 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Firmware Folder</source>
        <translation>펌웨어 파일</translation>
    </message>
    <message>
        <source>Previous file is processing, please wait until the process is over and try again.</source>
        <translation>이전 파일을 처리하는 중입니다. 처리가 끝난 뒤 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Please close the warning dialog to continue the process.</source>
        <translation>처리를 계속하려면 경고 창을 닫으세요.</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>내려받는 중</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>처리 중</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Failed to analyze camera model</source>
        <translation>카메라 모델을 분석하지 못했습니다</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>내려받기 실패</translation>
    </message>
    <message>
        <source>Failed to unzip auto firmware file</source>
        <translation>자동 업데이트 펌웨어 파일의 압축을 풀지 못했습니다</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>업로드 실패</translation>
    </message>
    <message>
        <source>Upload Failed</source>
        <translation>업로드 실패</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>업로드 중</translation>
    </message>
    <message>
        <source>Upload completed</source>
        <translation>업로드 완료</translation>
    </message>
    <message>
        <source>FW update is in progress, please do not close the window.</source>
        <translation>펌웨어 업데이트 중입니다. 창을 닫지 마세요.</translation>
    </message>
    <message>
        <source>Choose FW file manually</source>
        <translation>펌웨어 파일 직접 선택</translation>
    </message>
    <message>
        <source>No download server is set. While Vantiro is not running, enter its address as DownloadUrl in the [Server] section of %1.</source>
        <translation>다운로드 서버가 설정되지 않았습니다. Vantiro가 실행되지 않은 상태에서 %1 파일의 [Server] 섹션에 DownloadUrl로 서버 주소를 입력하세요.</translation>
    </message>
</context>
<context>
    <name>DialogNDIGroupEdit</name>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Please enter group&apos;s name.</source>
        <translation>그룹 이름을 입력하세요.</translation>
    </message>
    <message>
        <source>already exits in the group list.</source>
        <translation>은(는) 이미 그룹 목록에 있습니다.</translation>
    </message>
</context>
<context>
    <name>DialogNDIGroupEditForm</name>
    <message>
        <source>NDI Group</source>
        <translation>NDI 그룹</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>비고</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogNDIManager</name>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>비고</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>그룹 삭제</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this group?
 Name: %1</source>
        <translation>이 그룹을 삭제하시겠습니까?
 이름: %1</translation>
    </message>
    <message>
        <source>Data is changed, please restart NDI Manager!</source>
        <translation>데이터가 바뀌었습니다. NDI 관리자를 다시 시작하세요!</translation>
    </message>
</context>
<context>
    <name>DialogNDIManagerForm</name>
    <message>
        <source>NDI Manager</source>
        <translation>NDI 관리자</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
</context>
<context>
    <name>DialogPTZControllerSetting</name>
    <message>
        <source>Camera Controller Setting</source>
        <translation>카메라 컨트롤러 설정</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>속도</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>테스트</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Open Port Failed!</source>
        <translation>포트를 열지 못했습니다!</translation>
    </message>
    <message>
        <source>Testing</source>
        <translation>테스트 중</translation>
    </message>
    <message>
        <source>Test time out.</source>
        <translation>테스트 시간이 초과되었습니다.</translation>
    </message>
    <message>
        <source>Test Failed!</source>
        <translation>테스트 실패!</translation>
    </message>
    <message>
        <source>Please check power, port and speed.</source>
        <translation>전원, 포트, 속도를 확인하세요.</translation>
    </message>
    <message>
        <source>Testing reply successfully.</source>
        <translation>테스트 응답을 받았습니다.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Port list is changed!</source>
        <translation>포트 목록이 바뀌었습니다!</translation>
    </message>
    <message>
        <source>Please reselect port.</source>
        <translation>포트를 다시 선택하세요.</translation>
    </message>
    <message>
        <source>Choose a port</source>
        <translation>포트를 선택하세요</translation>
    </message>
    <message>
        <source>Connect the camera controller; the list is read again when a port appears.</source>
        <translation>카메라 컨트롤러를 연결하세요. 포트가 나타나면 목록을 다시 읽습니다.</translation>
    </message>
    <message>
        <source>No serial port found.</source>
        <translation>직렬 포트를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Choose a speed</source>
        <translation>속도를 선택하세요</translation>
    </message>
    <message>
        <source>Permission denied: add this user to the group &quot;dialout&quot;, then log in again.</source>
        <translation>권한이 거부되었습니다: 이 사용자를 &quot;dialout&quot; 그룹에 추가한 뒤 다시 로그인하세요.</translation>
    </message>
</context>
<context>
    <name>DialogPTZControllerSettingForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QComboBox{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:4px;padding-left:10px;color:#ffffff;}
QComboBox:focus{border:1px solid #2f8fd8;}
QComboBox QAbstractItemView{background-color:#2b2b2b;color:#ffffff;selection-background-color:#2f8fd8;border:1px solid #4a4a4a;outline:none;}
QComboBox QAbstractItemView::item{min-height:34px;padding-left:10px;}
QTextBrowser{background-color:#313131;border:none;color:#ffffff;padding:10px;}
QPushButton{background-color:#2f8fd8;border:none;border-radius:4px;color:#ffffff;}
QPushButton:hover{background-color:#4aa3e6;}
QPushButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;padding-left:22px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera Controller Setting</source>
        <translation>카메라 컨트롤러 설정</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>속도</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>테스트</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QComboBox{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:3px;padding-left:6px;color:#ffffff;}
QComboBox:focus{border:1px solid #2f8fd8;}
QComboBox QAbstractItemView{background-color:#2b2b2b;color:#ffffff;selection-background-color:#2f8fd8;border:1px solid #4a4a4a;outline:none;}
QComboBox QAbstractItemView::item{min-height:22px;padding-left:6px;}
QTextBrowser{background-color:#313131;border:none;color:#ffffff;padding:6px;}
QPushButton{background-color:#2f8fd8;border:none;border-radius:3px;color:#ffffff;}
QPushButton:hover{background-color:#4aa3e6;}
QPushButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogRecordingFile</name>
    <message>
        <source>Folder</source>
        <translation>폴더</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>장치 이름</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Mac Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>Storage Size(GB)</source>
        <translation>저장 용량(GB)</translation>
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
        <source>Recording</source>
        <translation>녹화</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>%1 storage space can&apos;t be zero</source>
        <translation>%1의 저장 공간은 0일 수 없습니다</translation>
    </message>
    <message>
        <source>Please set recoridng folder!</source>
        <translation>녹화 폴더를 설정하세요!</translation>
    </message>
    <message>
        <source>Invalid folder path!</source>
        <translation>잘못된 폴더 경로입니다!</translation>
    </message>
    <message>
        <source>Insufficient storage space!
Recording can not enable!</source>
        <translation>저장 공간이 부족합니다!
녹화를 사용할 수 없습니다!</translation>
    </message>
    <message>
        <source>Allocate space is larger than capacity</source>
        <translation>할당한 공간이 용량보다 큽니다</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>Choose a folder for recordings first.</source>
        <translation>먼저 녹화 폴더를 선택하세요.</translation>
    </message>
</context>
<context>
    <name>DialogRecordingFileForm</name>
    <message>
        <source>Recording</source>
        <translation>녹화</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>폴더</translation>
    </message>
    <message>
        <source>Hard Disk Info. (GB)</source>
        <translation>하드 디스크 정보 (GB)</translation>
    </message>
    <message>
        <source>Capacity :</source>
        <translation>용량:</translation>
    </message>
    <message>
        <source>Used Space :</source>
        <translation>사용한 공간:</translation>
    </message>
    <message>
        <source>Free Space :</source>
        <translation>남은 공간:</translation>
    </message>
    <message>
        <source>Allocated Space :</source>
        <translation>할당된 공간:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogScheduling</name>
    <message>
        <source>Mon.</source>
        <translation>월</translation>
    </message>
    <message>
        <source>Tue.</source>
        <translation>화</translation>
    </message>
    <message>
        <source>Wed.</source>
        <translation>수</translation>
    </message>
    <message>
        <source>Thu.</source>
        <translation>목</translation>
    </message>
    <message>
        <source>Fri.</source>
        <translation>금</translation>
    </message>
    <message>
        <source>Sat.</source>
        <translation>토</translation>
    </message>
    <message>
        <source>Sun.</source>
        <translation>일</translation>
    </message>
    <message>
        <source>Every day</source>
        <translation>매일</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>반복</translation>
    </message>
    <message>
        <source>On Time</source>
        <translation>켜는 시간</translation>
    </message>
    <message>
        <source>Reboot Time</source>
        <translation>재시작 시간</translation>
    </message>
    <message>
        <source>Off Time</source>
        <translation>끄는 시간</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this schedule?</source>
        <translation>이 일정을 삭제하시겠습니까?</translation>
    </message>
</context>
<context>
    <name>DialogSchedulingForm</name>
    <message>
        <source>Scheduling</source>
        <translation>일정</translation>
    </message>
    <message>
        <source>Add Schedule</source>
        <translation>일정 추가</translation>
    </message>
</context>
<context>
    <name>DialogShowIPConflictMessage</name>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP 충돌</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>다시 표시 안 함</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>이 문제를 해결하려면</translation>
    </message>
    <message>
        <source>to fix this problem.</source>
        <translation>프로그램을 사용하세요.</translation>
    </message>
    <message>
        <source>All Devices</source>
        <translation>모든 장치</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>네트워크</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>There is no</source>
        <translation>다음 프로그램이 없습니다:</translation>
    </message>
</context>
<context>
    <name>DialogShowMessageForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}QTextEdit{border:none;color:#ffffff;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation>제목</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>메시지</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>이 메시지를 다시 표시 안 함</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#ffffff;padding:10px 15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#ffffff;padding:6px 9px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogShowYesNoMessageForm</name>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}QTextEdit{border:none;color:#ffffff;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-image: url(:/picture/Picture/1_bar.png);color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation>제목</translation>
    </message>
    <message>
        <source>QLabel{color:#ffffff;padding-left:15px;padding-right:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation>메시지</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogSortDeviceList</name>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>장치 이름</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Moving To</source>
        <translation>이동 위치</translation>
    </message>
    <message>
        <source>Manual Input</source>
        <translation>직접 입력</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Invalid Sequence</source>
        <translation>잘못된 순서</translation>
    </message>
</context>
<context>
    <name>DialogSortDeviceListForm</name>
    <message>
        <source>QWidget#DialogSortDeviceListForm{background-color:#1a1a1a;color:#FFFFFF;}QToolButton,QPushButton{border-radius:5px;background-color:#464646;color:#FFFFFF;}QToolButton:hover,QPushButton:hover{background-color:#595959;}QToolButton:pressed,QPushButton:pressed{background-color:#0599ff;}QToolButton:disabled,QPushButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QScrollArea{background-color:#1a1a1a;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#scrollAreaWidgetContents{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Device</source>
        <translation>장치 정렬</translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color:#1a1a1a;padding-left:25px;border-bottom:1px solid #313131;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;border:1px solid #222222;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color:#1a1a1a;padding-left:15px;border-bottom:1px solid #313131;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogSysNotiEmail</name>
    <message>
        <source>E-Mail</source>
        <translation>이메일</translation>
    </message>
    <message>
        <source>Invalid email format.</source>
        <translation>잘못된 이메일 형식입니다.</translation>
    </message>
    <message>
        <source>Sorry, a maximum of %1 recipients is allowed.</source>
        <translation>죄송합니다. 받는 사람은 최대 %1명까지 가능합니다.</translation>
    </message>
</context>
<context>
    <name>DialogSysNotiEmailForm</name>
    <message>
        <source>E-Mail Settings</source>
        <translation>이메일 설정</translation>
    </message>
    <message>
        <source>To</source>
        <translation>받는 사람</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotiModify</name>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Please at least select one condition.</source>
        <translation>조건을 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Please enter at least an email for notification.</source>
        <translation>알림을 받을 이메일을 하나 이상 입력하세요.</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>그룹을 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>장치를 하나 이상 선택하세요.</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>필터</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotiModifyForm</name>
    <message>
        <source>Add Device to be Notified</source>
        <translation>알림 대상 장치 추가</translation>
    </message>
    <message>
        <source>Conditions</source>
        <translation>조건</translation>
    </message>
    <message>
        <source>New firmware available</source>
        <translation>새 펌웨어 있음</translation>
    </message>
    <message>
        <source>Camera lost connection</source>
        <translation>카메라 연결 끊김</translation>
    </message>
    <message>
        <source>Send E-mail</source>
        <translation>이메일 보내기</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>장치 선택</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotification</name>
    <message>
        <source>Device</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this notification?</source>
        <translation>이 알림을 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>E-mail notices cannot be sent.</source>
        <translation>이메일 알림을 보낼 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotificationForm</name>
    <message>
        <source>System Notifications</source>
        <translation>시스템 알림</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
</context>
<context>
    <name>DialogWebEngine</name>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Loading error.</source>
        <translation>불러오기 오류입니다.</translation>
    </message>
    <message>
        <source>Are you sure to close the window</source>
        <translation>창을 닫으시겠습니까</translation>
    </message>
    <message>
        <source>Incorrect login account or password for the camera. Please go to &quot;Setup&quot;-&gt;&quot;Device&quot;-&gt;&quot;Edit&quot; and type the correct one, then try again. </source>
        <translation>카메라 로그인 계정 또는 비밀번호가 올바르지 않습니다. &quot;설정&quot;-&gt;&quot;장치&quot;-&gt;&quot;편집&quot;에서 올바르게 입력한 뒤 다시 시도하세요. </translation>
    </message>
</context>
<context>
    <name>DialogWebLogin</name>
    <message>
        <source>Username</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
</context>
<context>
    <name>DialogWebLoginForm</name>
    <message>
        <source>Login</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>EmailSetting</name>
    <message>
        <source>User E-Mail</source>
        <translation>사용자 이메일</translation>
    </message>
    <message>
        <source>Confirm your E-Mail</source>
        <translation>이메일 확인</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Error E-Mail format.</source>
        <translation>이메일 형식 오류입니다.</translation>
    </message>
    <message>
        <source>E-Mail is not matched.</source>
        <translation>이메일이 일치하지 않습니다.</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
</context>
<context>
    <name>EmailSettingForm</name>
    <message>
        <source>QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-Mail Setting</source>
        <translation>이메일 설정</translation>
    </message>
    <message>
        <source>QLabel{color:#ff5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-color:transparent;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:4px;padding-left:10px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:4px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:2px;padding-left:6px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:2px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ForgotPassword</name>
    <message>
        <source>E-Mail</source>
        <translation>이메일</translation>
    </message>
    <message>
        <source>Sending E-Mail ...</source>
        <translation>이메일 보내는 중...</translation>
    </message>
    <message>
        <source>Sending E-Mail</source>
        <translation>이메일 보내기</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>Your password has been sent.</source>
        <translation>비밀번호를 보냈습니다.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Error E-Mail format.</source>
        <translation>이메일 형식 오류입니다.</translation>
    </message>
    <message>
        <source>No such E-Mail.</source>
        <translation>이 이메일 주소를 사용하는 계정이 없습니다.</translation>
    </message>
    <message>
        <source>Send E-Mail Fail.</source>
        <translation>이메일을 보내지 못했습니다.</translation>
    </message>
    <message>
        <source>Update password to database Fail!</source>
        <translation>새 비밀번호를 저장하지 못했습니다.</translation>
    </message>
    <message>
        <source>Enter your e-mail to get a your password</source>
        <translation>비밀번호를 받을 이메일을 입력하세요</translation>
    </message>
</context>
<context>
    <name>ForgotPasswordForm</name>
    <message>
        <source>QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#bfbfbf;&quot;&gt;Enter your e-mail to get a your password&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#bfbfbf;&quot;&gt;비밀번호를 받을 이메일을 입력하세요&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-color:transparent;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>비밀번호를 잊으셨나요?</translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:4px;padding-left:10px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:4px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:2px;padding-left:6px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:2px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GroupStackedTable</name>
    <message>
        <source>Form</source>
        <translation>양식</translation>
    </message>
</context>
<context>
    <name>GroupTableFrame</name>
    <message>
        <source>Frame</source>
        <translation>프레임</translation>
    </message>
    <message>
        <source>All Devices</source>
        <translation>모든 장치</translation>
    </message>
</context>
<context>
    <name>MainPageSetupRequests</name>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>Need administrator permission</source>
        <translation>관리자 권한이 필요합니다</translation>
    </message>
    <message>
        <source>This device&apos;s IP is already existing.</source>
        <translation>이 장치의 IP 주소는 이미 사용 중입니다.</translation>
    </message>
    <message>
        <source>This device&apos;s hostname is already existing.</source>
        <translation>이 장치의 호스트 이름은 이미 사용 중입니다.</translation>
    </message>
    <message>
        <source>The number of devices in a group exceeds the maximum number supported</source>
        <translation>그룹의 장치 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (최대 %1).</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Your group name is already taken. Please choose another one.</source>
        <translation>이미 사용 중인 그룹 이름입니다. 다른 이름을 선택하세요.</translation>
    </message>
    <message>
        <source>Add group date Fail.</source>
        <translation>그룹을 추가하지 못했습니다.</translation>
    </message>
    <message>
        <source>Update group date Fail.</source>
        <translation>그룹을 변경하지 못했습니다.</translation>
    </message>
    <message>
        <source>Delete User date Fail.</source>
        <translation>사용자를 삭제하지 못했습니다.</translation>
    </message>
</context>
<context>
    <name>MicRecordingDialog</name>
    <message>
        <source>Audio recording and sending</source>
        <translation>오디오 녹음 및 전송 중</translation>
    </message>
</context>
<context>
    <name>MicRecordingDialogForm</name>
    <message>
        <source>QWidget#MicRecordingDialogForm{background-color:#1a1a1a;border:1px solid #0599ff;}QLabel{color:#ffffff;background:transparent;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio recording and sending</source>
        <translation>오디오 녹음 및 전송 중</translation>
    </message>
</context>
<context>
    <name>NdiGroupRules</name>
    <message>
        <source>All ungrouped NDI sources</source>
        <translation>그룹에 속하지 않은 모든 NDI 소스</translation>
    </message>
    <message>
        <source>Added by system!</source>
        <translation>시스템에서 추가함!</translation>
    </message>
</context>
<context>
    <name>PTZDevice</name>
    <message>
        <source>On</source>
        <translation>켜짐</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>대기</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>꺼짐</translation>
    </message>
</context>
<context>
    <name>RecordSettingDialogForm</name>
    <message>
        <source>QWidget#RecordSettingDialogForm{background-color:#1a1a1a;}RenderArea{background-color:#1a1a1a;}QLabel{color:#ffffff;background:transparent;}QComboBox{background-color:#333333;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;padding-left:8px;}QComboBox:disabled{color:#7a7a7a;}QComboBox QAbstractItemView{background-color:#333333;color:#ffffff;selection-background-color:#0599ff;outline:0px;}QSlider::groove:horizontal{height:6px;background:#5a5a5a;border-radius:3px;}QSlider::sub-page:horizontal{background:#0599ff;border-radius:3px;}QSlider::handle:horizontal{background:#ffffff;width:18px;margin:-6px 0;border-radius:9px;}QSlider::handle:horizontal:disabled{background:#7a7a7a;}QSlider::sub-page:horizontal:disabled{background:#5a5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic Setting</source>
        <translation>마이크 설정</translation>
    </message>
    <message>
        <source>MIC</source>
        <translation>마이크</translation>
    </message>
    <message>
        <source>QWidget#RecordSettingDialogForm{background-color:#1a1a1a;}RenderArea{background-color:#1a1a1a;}QLabel{color:#ffffff;background:transparent;}QComboBox{background-color:#333333;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;padding-left:8px;}QComboBox:disabled{color:#7a7a7a;}QComboBox QAbstractItemView{background-color:#333333;color:#ffffff;selection-background-color:#0599ff;outline:0px;}QSlider::groove:horizontal{height:4px;background:#5a5a5a;border-radius:2px;}QSlider::sub-page:horizontal{background:#0599ff;border-radius:2px;}QSlider::handle:horizontal{background:#ffffff;width:14px;margin:-5px 0;border-radius:7px;}QSlider::handle:horizontal:disabled{background:#7a7a7a;}QSlider::sub-page:horizontal:disabled{background:#5a5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;padding-left:16px;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingFileHandler</name>
    <message>
        <source>The recording quota cannot be kept in %1: another user could put another folder in its place (%2). Recordings go on there, but none is deleted.</source>
        <translation>%1에서는 녹화 용량 제한을 지킬 수 없습니다. 다른 사용자가 그 자리에 다른 폴더를 둘 수 있습니다(%2). 녹화는 계속되지만 아무것도 삭제되지 않습니다.</translation>
    </message>
    <message>
        <source>The recording quota cannot be kept in %1: other users may add files there that it would count (%2). Recordings go on there, but none is deleted.</source>
        <translation>%1에서는 녹화 용량 제한을 지킬 수 없습니다. 다른 사용자가 그곳에 용량에 포함될 파일을 추가할 수 있습니다(%2). 녹화는 계속되지만 아무것도 삭제되지 않습니다.</translation>
    </message>
</context>
<context>
    <name>SendEmail</name>
    <message>
        <source>Email subject</source>
        <translation>메일 제목</translation>
    </message>
    <message>
        <source>camera lost connection</source>
        <translation>카메라 연결 끊김</translation>
    </message>
    <message>
        <source>new firmware available</source>
        <translation>새 펌웨어 있음</translation>
    </message>
    <message>
        <source>MailRelayUrl in the [SystemNotification] section of %1 is not a valid https address. Correct it while Vantiro is not running.</source>
        <translation>%1 파일의 [SystemNotification] 섹션에 있는 MailRelayUrl이 올바른 https 주소가 아닙니다. Vantiro가 실행되지 않은 상태에서 수정하세요.</translation>
    </message>
    <message>
        <source>No mail relay is set. While Vantiro is not running, enter its https address as MailRelayUrl in the [SystemNotification] section of %1.</source>
        <translation>메일 릴레이가 설정되지 않았습니다. Vantiro가 실행되지 않은 상태에서 %1 파일의 [SystemNotification] 섹션에 MailRelayUrl로 https 주소를 입력하세요.</translation>
    </message>
</context>
<context>
    <name>SnapshotDialog</name>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>위치:</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>스냅샷</translation>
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
    <message>
        <source>background-color:#1a1a1a</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>정렬</translation>
    </message>
    <message>
        <source>NDI Manager</source>
        <translation>NDI 관리자</translation>
    </message>
    <message>
        <source>Go to Web</source>
        <translation>웹으로 이동</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>QTableWidget{color:#ffffff;background-color:#313131;border:none;selection-background-color:#004b7d;selection-color:#ffffff;}QTableWidget::item{border-bottom:1px solid #1a1a1a;padding-left:15px;}QTableWidget::item:selected{background-color:#004b7d;color:#ffffff;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#ffffff;background-color:transparent;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.1.1037.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLineEdit{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;padding-left:12px;border-radius:5px;}QLineEdit:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QToolButton{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;border-radius:5px;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QComboBox{border-radius:5px;background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;padding-left:15px;selection-background-color:#0599ff;}QComboBox:disabled{color:#787878;}QComboBox::drop-down{border:none;width:34px;}QComboBox::down-arrow{image:url(:/picture/Picture/arrow1_hover.png);margin-right:8px;}QComboBox::down-arrow:on{image:url(:/picture/Picture/arrow1_pressed.png);}QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;selection-background-color:#0599ff;outline:none;}QComboBox QAbstractItemView::item{min-height:31px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}QPushButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#0489e5;background-color:transparent;text-decoration:underline;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QComboBox{border-radius:5px;background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;padding-left:15px;selection-background-color:#0599ff;}QComboBox:disabled{color:#787878;}QComboBox::drop-down{border:none;width:22px;}QComboBox::down-arrow{image:url(:/picture720p/Picture_720p/arrow1_hover.png);margin-right:8px;}QComboBox::down-arrow:on{image:url(:/picture720p/Picture_720p/arrow1_pressed.png);}QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;selection-background-color:#0599ff;outline:none;}QComboBox QAbstractItemView::item{min-height:21px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add New</source>
        <translation>새로 추가</translation>
    </message>
    <message>
        <source>From Existing List</source>
        <translation>기존 목록에서</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 정보</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>카메라 모델</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>호스트 이름</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>비고</translation>
    </message>
    <message>
        <source>Unknown IP Info.</source>
        <translation>IP 정보를 알 수 없습니다.</translation>
    </message>
    <message>
        <source>Look up IP failed</source>
        <translation>IP 조회 실패</translation>
    </message>
    <message>
        <source>IP Conflict</source>
        <translation>IP 충돌</translation>
    </message>
    <message>
        <source>Unsupported Model Name</source>
        <translation>지원되지 않는 모델 이름</translation>
    </message>
    <message>
        <source>Incorrect Camera Account or Password</source>
        <translation>카메라 계정 또는 비밀번호가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Livestream unavailable. The current camera video mode doesn&apos;t support livestream.</source>
        <translation>라이브 스트림을 사용할 수 없습니다. 카메라의 현재 영상 모드는 라이브 스트림을 지원하지 않습니다.</translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error code</source>
        <translation>오류 코드</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>인증되지 않은 카메라 계정 또는 비밀번호</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>데이터베이스를 읽지 못했습니다.</translation>
    </message>
    <message>
        <source>The number of devices exceeds the maximum number supported</source>
        <translation>장치 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (최대 %1).</translation>
    </message>
    <message>
        <source>Add Device</source>
        <translation>장치 추가</translation>
    </message>
    <message>
        <source>Edit Device</source>
        <translation>장치 편집</translation>
    </message>
    <message>
        <source>Do you want to delete 
</source>
        <translation>삭제하시겠습니까?
</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>카메라 이름</translation>
    </message>
    <message>
        <source>Delete Camera</source>
        <translation>카메라 삭제</translation>
    </message>
    <message>
        <source>from Group</source>
        <translation>그룹에서</translation>
    </message>
    <message>
        <source>Update failed, please check your network connection and try again.</source>
        <translation>업데이트하지 못했습니다. 네트워크 연결을 확인하고 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Are you sure you want to adjust the resolution and reboot the software?</source>
        <translation>해상도를 조정하시겠습니까? 적용하기 위해 Vantiro가 로그아웃합니다.</translation>
    </message>
    <message>
        <source>No Camera Controller Setting!</source>
        <translation>카메라 컨트롤러가 설정되지 않았습니다.</translation>
    </message>
    <message>
        <source>Disable Camera Controller.</source>
        <translation>카메라 컨트롤러가 꺼졌습니다.</translation>
    </message>
    <message>
        <source>Open Camera Controller failed!</source>
        <translation>카메라 컨트롤러를 열지 못했습니다!</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>속도</translation>
    </message>
    <message>
        <source>Failed to parse supported camera list.</source>
        <translation>지원 카메라 목록을 분석하지 못했습니다.</translation>
    </message>
    <message>
        <source>Update successfully.</source>
        <translation>업데이트했습니다.</translation>
    </message>
    <message>
        <source>Failed to parse </source>
        <translation>다음 </translation>
    </message>
    <message>
        <source>Model!</source>
        <translation>모델을 분석하지 못했습니다!</translation>
    </message>
    <message>
        <source>File is not existed.</source>
        <translation>파일이 없습니다.</translation>
    </message>
    <message>
        <source>No program to open PDF files was found. The user manual is here:
%1</source>
        <translation>PDF 파일을 열 수 있는 프로그램을 찾지 못했습니다. 사용 설명서 위치:
%1</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>유형</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>이메일</translation>
    </message>
    <message>
        <source>Last Login</source>
        <translation>마지막 로그인</translation>
    </message>
    <message>
        <source>admin</source>
        <translation>관리자</translation>
    </message>
    <message>
        <source>user</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>삭제하시겠습니까?
</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Delete User</source>
        <translation>사용자 삭제</translation>
    </message>
    <message>
        <source>The number of users exceeds the maximum number supported</source>
        <translation>사용자 수가 지원되는 최대 개수를 넘습니다</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>사용자 추가</translation>
    </message>
    <message>
        <source>Edit User</source>
        <translation>사용자 편집</translation>
    </message>
    <message>
        <source>User Manual</source>
        <translation>사용 설명서</translation>
    </message>
    <message>
        <source>The 1920 x 1080 layout needs a screen area of at least %1 x %2; this screen offers %3 x %4. The 1280 x 720 layout is kept.</source>
        <translation>1920 x 1080 레이아웃에는 최소 %1 x %2의 화면 영역이 필요하지만 이 화면은 %3 x %4입니다. 1280 x 720 레이아웃을 유지합니다.</translation>
    </message>
    <message>
        <source>No download server is set. While Vantiro is not running, enter its address as DownloadUrl in the [Server] section of %1.</source>
        <translation>다운로드 서버가 설정되지 않았습니다. Vantiro가 실행되지 않은 상태에서 %1 파일의 [Server] 섹션에 DownloadUrl로 서버 주소를 입력하세요.</translation>
    </message>
    <message>
        <source>The user manual is missing and no service server is set to fetch it. While Vantiro is not running, enter its address as ServiceUrl in the [Server] section of %1.</source>
        <translation>사용 설명서가 없고 설명서를 내려받을 서비스 서버도 설정되지 않았습니다. Vantiro가 실행되지 않은 상태에서 %1 파일의 [Server] 섹션에 ServiceUrl로 서버 주소를 입력하세요.</translation>
    </message>
    <message>
        <source>QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;selection-background-color:#004b7d;selection-color:#ffffff;outline:none;}QComboBox QAbstractItemView::item{min-height:31px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;selection-background-color:#004b7d;selection-color:#ffffff;outline:none;}QComboBox QAbstractItemView::item{min-height:21px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied: add this user to the group &quot;dialout&quot;, then log in again.</source>
        <translation>권한이 거부되었습니다: 이 사용자를 &quot;dialout&quot; 그룹에 추가한 뒤 다시 로그인하세요.</translation>
    </message>
    <message>
        <source>Camera Controller port lost!</source>
        <translation>카메라 컨트롤러의 포트가 끊겼습니다!</translation>
    </message>
    <message>
        <source>The device was unplugged or closed.</source>
        <translation>장치가 분리되었거나 닫혔습니다.</translation>
    </message>
</context>
<context>
    <name>StackedWidgetView</name>
    <message>
        <source>QWidget#OneViewPage{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color: #282828;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CameraName1</source>
        <translation>CameraName1</translation>
    </message>
    <message>
        <source>border: 4px solid #1a1a1a;background-color: #313131;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:#4a4a4a;background-color: transparent;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>오프라인</translation>
    </message>
    <message>
        <source>border: 4px solid #0599ff;background-color: transparent;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#FourViewPage{background-color: #000000;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#page_4_channel{background-color: #282828;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>border: 1px solid #1a1a1a;background-color: #313131;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CameraName2</source>
        <translation>CameraName2</translation>
    </message>
    <message>
        <source>CameraName3</source>
        <translation>CameraName3</translation>
    </message>
    <message>
        <source>CameraName4</source>
        <translation>CameraName4</translation>
    </message>
    <message>
        <source>QWidget#page_4_full{background-color: #282828;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#SixteenViewPage{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#page_16_channel{background-color: #282828;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CameraName5</source>
        <translation>CameraName5</translation>
    </message>
    <message>
        <source>CameraName6</source>
        <translation>CameraName6</translation>
    </message>
    <message>
        <source>CameraName7</source>
        <translation>CameraName7</translation>
    </message>
    <message>
        <source>CameraName8</source>
        <translation>CameraName8</translation>
    </message>
    <message>
        <source>CameraName9</source>
        <translation>CameraName9</translation>
    </message>
    <message>
        <source>CameraName10</source>
        <translation>CameraName10</translation>
    </message>
    <message>
        <source>CameraName11</source>
        <translation>CameraName11</translation>
    </message>
    <message>
        <source>CameraName12</source>
        <translation>CameraName12</translation>
    </message>
    <message>
        <source>CameraName13</source>
        <translation>CameraName13</translation>
    </message>
    <message>
        <source>CameraName14</source>
        <translation>CameraName14</translation>
    </message>
    <message>
        <source>CameraName15</source>
        <translation>CameraName15</translation>
    </message>
    <message>
        <source>CameraName16</source>
        <translation>CameraName16</translation>
    </message>
    <message>
        <source>QWidget#page_16_full{background-color: #282828;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget#NDIViewPage{background-color: #1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation>꺼짐</translation>
    </message>
    <message>
        <source>Streaming Unavailable</source>
        <translation>스트리밍할 수 없음</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>연결 중...</translation>
    </message>
    <message>
        <source>Incorrect Camera Account or Password</source>
        <translation>카메라 계정 또는 비밀번호가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>인증되지 않은 카메라 계정 또는 비밀번호</translation>
    </message>
    <message>
        <source>Livestream unavailable, incorrect camera video mode</source>
        <translation>라이브 스트림 사용 불가, 카메라 영상 모드가 올바르지 않음</translation>
    </message>
    <message>
        <source>This model is not available for 4 and 16 Split Screen.</source>
        <translation>이 모델은 4분할 및 16분할 화면에서 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>Video refused for safety reasons</source>
        <translation>보안상의 이유로 영상이 거부되었습니다</translation>
    </message>
    <message>
        <source>No cameras in this group.</source>
        <translation>이 그룹에 카메라가 없습니다.</translation>
    </message>
    <message>
        <source>No shared memory left on this computer for the video</source>
        <translation>이 컴퓨터에 영상을 표시할 공유 메모리가 남아 있지 않습니다</translation>
    </message>
</context>
<context>
    <name>SystemNotification</name>
    <message>
        <source>Unable to send the email.</source>
        <translation>이메일을 보낼 수 없습니다.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
</context>
<context>
    <name>TargetListDialog</name>
    <message>
        <source>All</source>
        <translation>전체</translation>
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
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>필터:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>적용</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>검색</translation>
    </message>
</context>
<context>
    <name>TargetSection</name>
    <message>
        <source>Group Name</source>
        <translation>그룹 이름</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>장치 이름</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Mac Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>그룹</translation>
    </message>
</context>
<context>
    <name>Vantiro</name>
    <message>
        <source>Username</source>
        <translation>사용자 이름</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>The database cannot be opened, log-in is not possible.
%1
Folder: %2</source>
        <translation>데이터베이스를 열 수 없어 로그인할 수 없습니다.
%1
폴더: %2</translation>
    </message>
    <message>
        <source>User Data Collection</source>
        <translation>사용자 데이터 수집</translation>
    </message>
    <message>
        <source>Is user data collection allowed?</source>
        <translation>사용자 데이터 수집을 허용하시겠습니까?</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>허용</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>거부</translation>
    </message>
    <message>
        <source>Another user&apos;s entry stood at the place of the log folder
%1
and kept the logs from being written. It was moved aside to
%2
The logs are written to %1 again.</source>
        <translation>다른 사용자의 항목이 로그 폴더 위치를 차지하고 있었습니다.
%1
그래서 로그를 기록할 수 없었습니다. 이 항목을 다음 위치로 옮겼습니다.
%2
로그는 다시 %1에 기록됩니다.</translation>
    </message>
    <message>
        <source>Another user&apos;s entry stands at the place of the log folder
%1
No log is written: %2</source>
        <translation>다른 사용자의 항목이 로그 폴더 위치를 차지하고 있습니다.
%1
로그가 기록되지 않습니다: %2</translation>
    </message>
    <message>
        <source>The log folder
%1
cannot be reached. No log is written: %2</source>
        <translation>로그 폴더에 접근할 수 없습니다.
%1
로그가 기록되지 않습니다: %2</translation>
    </message>
    <message>
        <source>The database file had a second name that was not the program&apos;s (a hard link), so it could not be kept private. It was moved aside, as it was, to
%1
Its data stays there. A new database is used from now on.</source>
        <translation>데이터베이스 파일에 프로그램의 것이 아닌 두 번째 이름(하드 링크)이 있어 비공개로 유지할 수 없었습니다. 그대로 다음 위치로 옮겨졌습니다.
%1
데이터는 그곳에 남아 있습니다. 이제부터 새 데이터베이스를 사용합니다.</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>데이터베이스</translation>
    </message>
    <message>
        <source>Log files</source>
        <translation>로그 파일</translation>
    </message>
</context>
<context>
    <name>VantiroForm</name>
    <message>
        <source>QLabel{background-color:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #0e3a5f,stop:1 #2f8fd8);color:#ffffff;font-size:40px;font-weight:bold;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>QLabel{color:#ff5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User name or password is invalid</source>
        <translation>사용자 이름 또는 비밀번호가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>QLabel{background-color:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #0e3a5f,stop:1 #2f8fd8);color:#ffffff;font-size:24px;font-weight:bold;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{background-color:transparent;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot Password</source>
        <translation>비밀번호 찾기</translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:4px;padding-left:10px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:4px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QWidget{background-color:#1a1a1a;color:#ffffff;}
QLineEdit{background-color:#2b2b2b;border:1px solid #4a4a4a;border-radius:2px;padding-left:6px;color:#ffffff;}
QLineEdit:focus{border:1px solid #2f8fd8;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:2px;color:#ffffff;}
QToolButton:hover{background-color:#4aa3e6;}
QToolButton:focus{border-color:#ffffff;}
QToolButton:disabled{background-color:#3a3a3a;color:#8a8a8a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel{color:#4aa3e6;text-decoration:underline;border:1px solid transparent;}QLabel:focus{border-color:#ffffff;}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
