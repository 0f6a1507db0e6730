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
    <name>CgiCmdSession</name>
    <message>
        <source>Snapshot taken and saved successfully.</source>
        <translation>快照已擷取並儲存成功。</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Snapshot Error</source>
        <translation>快照錯誤</translation>
    </message>
    <message>
        <source>Failed to take or save the snapshot.</source>
        <translation>無法擷取或儲存快照。</translation>
    </message>
    <message>
        <source>Snapshot Success</source>
        <translation>快照已儲存</translation>
    </message>
    <message>
        <source>The snapshot was not saved: the snapshot folder %1 leads through a link or a folder that another user could have put there. Choose the folder again.</source>
        <translation>快照未儲存：快照資料夾 %1 的路徑上有其他使用者可能放置的連結或資料夾。請重新選擇資料夾。</translation>
    </message>
</context>
<context>
    <name>CruiseDialogUtil</name>
    <message>
        <source>Cruise</source>
        <translation>巡航</translation>
    </message>
    <message>
        <source>%1 has no cruise steps yet, so its cruise stays off.</source>
        <translation>%1 尚未設定巡航步驟，因此巡航維持關閉。</translation>
    </message>
    <message>
        <source>Add presets to go to with %1, then enable the cruise.</source>
        <translation>請按%1加入要前往的預設點，再啟用巡航。</translation>
    </message>
</context>
<context>
    <name>DeviceListFile</name>
    <message>
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>ErrorMsg</source>
        <translation>錯誤訊息</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Data formate Error</source>
        <translation>資料格式錯誤</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>連接埠格式錯誤。</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>主機名稱格式錯誤。</translation>
    </message>
    <message>
        <source>IPAddress format Error.</source>
        <translation>IP 位址格式錯誤。</translation>
    </message>
    <message>
        <source>Nothing was exported: the folder %1 leads through a link or a folder that another user could have put there.</source>
        <translation>未匯出任何內容：資料夾 %1 的路徑上有其他使用者可能放置的連結或資料夾。</translation>
    </message>
    <message>
        <source>The camera name is longer than %1 characters.</source>
        <translation>攝影機名稱超過 %1 個字元。</translation>
    </message>
    <message>
        <source>The camera account is longer than %1 characters.</source>
        <translation>攝影機帳號超過 %1 個字元。</translation>
    </message>
    <message>
        <source>The camera password is longer than %1 characters.</source>
        <translation>攝影機密碼超過 %1 個字元。</translation>
    </message>
    <message>
        <source>The remark is longer than %1 characters.</source>
        <translation>備註超過 %1 個字元。</translation>
    </message>
    <message>
        <source>The camera model is longer than %1 characters.</source>
        <translation>攝影機型號超過 %1 個字元。</translation>
    </message>
    <message>
        <source>The firmware version is longer than %1 characters.</source>
        <translation>韌體版本超過 %1 個字元。</translation>
    </message>
</context>
<context>
    <name>DeviceListTransfer</name>
    <message>
        <source>Export Device</source>
        <translation>匯出裝置</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Open file error.</source>
        <translation>開啟檔案錯誤。</translation>
    </message>
    <message>
        <source>Please reselect export folder.</source>
        <translation>請重新選擇匯出資料夾。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>匯出</translation>
    </message>
    <message>
        <source> Export file successful. 
</source>
        <translation> 匯出檔案成功。
</translation>
    </message>
    <message>
        <source>The file holds the cameras&apos; passwords. Keep it in a safe place.</source>
        <translation>此檔案包含攝影機的密碼，請妥善保存。</translation>
    </message>
    <message>
        <source>These cameras had &quot;|&quot; or line breaks in their texts; they were replaced by spaces. Check their passwords after an import:</source>
        <translation>以下攝影機的文字含有「|」或換行，已改為空格。匯入後請檢查其密碼：</translation>
    </message>
    <message>
        <source>Import Device</source>
        <translation>匯入裝置</translation>
    </message>
    <message>
        <source>Please reselect import file.</source>
        <translation>請重新選擇匯入檔案。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Parse file failed.</source>
        <translation>解析檔案失敗。</translation>
    </message>
    <message>
        <source>Current added device</source>
        <translation>目前已儲存的裝置</translation>
    </message>
    <message>
        <source>Current added group</source>
        <translation>目前已儲存的群組</translation>
    </message>
    <message>
        <source>Import Data</source>
        <translation>匯入資料</translation>
    </message>
    <message>
        <source>Import device</source>
        <translation>檔案中的裝置</translation>
    </message>
    <message>
        <source>Import group</source>
        <translation>檔案中的群組</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>匯入</translation>
    </message>
    <message>
        <source>The import devices exceed the maximum number</source>
        <translation>匯入的裝置超過上限</translation>
    </message>
    <message>
        <source>Or</source>
        <translation>或</translation>
    </message>
    <message>
        <source>The import groups exceed the maximum number</source>
        <translation>匯入的群組超過上限</translation>
    </message>
    <message>
        <source>Importing</source>
        <translation>匯入中</translation>
    </message>
    <message>
        <source>%1=[%2]
</source>
        <translation>%1：%2
</translation>
    </message>
    <message>
        <source>Import result: 
</source>
        <translation>匯入結果：
</translation>
    </message>
    <message>
        <source>Added device</source>
        <translation>已新增的裝置</translation>
    </message>
    <message>
        <source>Replaced device</source>
        <translation>已取代的裝置</translation>
    </message>
    <message>
        <source>Failed device</source>
        <translation>未匯入的裝置</translation>
    </message>
    <message>
        <source>Added group</source>
        <translation>已新增的群組</translation>
    </message>
    <message>
        <source>Merged group</source>
        <translation>已合併的群組</translation>
    </message>
    <message>
        <source>Failed group</source>
        <translation>未匯入的群組</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>刪除裝置</translation>
    </message>
    <message>
        <source>Delete group</source>
        <translation>刪除群組</translation>
    </message>
    <message>
        <source>Add group</source>
        <translation>新增群組</translation>
    </message>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>群組數量超過支援的上限</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>新增裝置</translation>
    </message>
    <message>
        <source>ErrorMsg</source>
        <translation>錯誤訊息</translation>
    </message>
    <message>
        <source>The number of devices exceeds the maximum number supported</source>
        <translation>裝置數量超過支援的上限</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>Update device</source>
        <translation>更新裝置</translation>
    </message>
    <message>
        <source>Add existing device</source>
        <translation>新增現有裝置</translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>群組名稱</translation>
    </message>
    <message>
        <source>The number of devices in a group exceeds the maximum number supported</source>
        <translation>群組內的裝置數量超過支援的上限</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>主機名稱</translation>
    </message>
    <message>
        <source>IP info.</source>
        <translation>IP 資訊</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 位址</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>攝影機型號</translation>
    </message>
    <message>
        <source>Camera Acccount</source>
        <translation>攝影機帳號</translation>
    </message>
    <message>
        <source>Camera Password</source>
        <translation>攝影機密碼</translation>
    </message>
    <message>
        <source> (same)</source>
        <translation> (相同)</translation>
    </message>
    <message>
        <source> (different)</source>
        <translation> (不同)</translation>
    </message>
    <message>
        <source>Device left out of group</source>
        <translation>未加入群組的裝置</translation>
    </message>
</context>
<context>
    <name>DialogAboutPage</name>
    <message>
        <source>Terms &amp; Conditions</source>
        <translation>條款與條件</translation>
    </message>
    <message>
        <source>Changes to This Terms and Conditions</source>
        <translation>本條款與條件的變更</translation>
    </message>
</context>
<context>
    <name>DialogAboutPageForm</name>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>Copyright © 2024 Braxel Corporation. All rights reserved.</source>
        <translation>Copyright © 2024 Braxel Corporation. 版權所有。</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro, its documentation and its pictures are the intellectual property of Braxel Corporation and are protected by copyright law and international treaties. The program is licensed to you, not sold.&lt;/p&gt; &lt;p&gt;Third-party software. Parts of this program use the following software, each under its own licence:&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5, under the GNU Lesser General Public License version 3 (LGPL 3). The program uses the Qt libraries of the system, which can be replaced by other builds of the same version.&lt;/li&gt; &lt;li&gt;Libraries of the FFmpeg project (libavformat, libavcodec, libavutil, libswscale and libswresample), under the GNU Lesser General Public License version 2.1 (LGPL 2.1), as the system provides them.&lt;/li&gt; &lt;li&gt;7-Zip: the system&apos;s 7za program, run as a program of its own, under the GNU Lesser General Public License version 2.1 and the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libyuv, under the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libjpeg-turbo, under its BSD-style licences (the modified 3-clause BSD licence and the licence of the Independent JPEG Group).&lt;/li&gt; &lt;li&gt;zlib, under the zlib licence.&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;The source code and the licence texts of these parts are available from their projects and from the distribution that installed them.&lt;/p&gt; &lt;p&gt;Warning: this program is protected by copyright law and international treaties. Unauthorised reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible under the law.&lt;/p&gt; &lt;p&gt;Braxel, Vantiro and Lumavex are trademarks of Braxel Corporation. All other product and company names are trademarks or registered trademarks of their respective holders.&lt;/p&gt; &lt;p&gt;Terms &amp;amp; Conditions&lt;/p&gt; &lt;p&gt;By installing or using this program you agree to these terms. You may use the program to manage, watch and control the cameras and sources that you are entitled to operate.&lt;/p&gt; &lt;p&gt;Accounts. You are responsible for the accounts of the program and of your cameras, and for keeping their passwords secret. Exported device lists hold the log-in accounts and passwords of your cameras in plain text: keep such files in a safe place and delete them when they are no longer needed.&lt;/p&gt; &lt;p&gt;Usage statistics. The program sends usage statistics only when you have agreed to it, and you can withdraw that agreement at any time. They are not anonymous: each event names this computer by its host name. The Privacy Policy on the System page of Setup says what is sent and where.&lt;/p&gt; &lt;p&gt;No warranty. The program is provided &quot;as is&quot;, without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement.&lt;/p&gt; &lt;p&gt;Limitation of liability. To the extent permitted by law, Braxel Corporation is not liable for any damage arising from the use of the program or from the inability to use it, including lost recordings and interrupted operation.&lt;/p&gt; &lt;p&gt;Changes to This Terms and Conditions&lt;/p&gt; &lt;p&gt;Braxel Corporation may update these terms from time to time. The current version is published at &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;; changes take effect when they are published there.&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro 及其文件與圖片均為 Braxel Corporation 的智慧財產，受著作權法及國際條約保護。本程式僅授權您使用，並非出售。&lt;/p&gt; &lt;p&gt;第三方軟體。本程式的部分功能使用下列軟體，各依其授權條款：&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5，依 GNU 寬通用公共授權條款第 3 版 (LGPL 3)。本程式使用系統的 Qt 函式庫，可替換為同版本的其他建置。&lt;/li&gt; &lt;li&gt;FFmpeg 專案的函式庫 (libavformat、libavcodec、libavutil、libswscale 與 libswresample)，依 GNU 寬通用公共授權條款第 2.1 版 (LGPL 2.1)，由系統提供。&lt;/li&gt; &lt;li&gt;7-Zip：系統的 7za 程式，以獨立程式執行，依 GNU 寬通用公共授權條款第 2.1 版及 BSD 3 條款授權。&lt;/li&gt; &lt;li&gt;libyuv，依 BSD 3 條款授權。&lt;/li&gt; &lt;li&gt;libjpeg-turbo，依其 BSD 類授權 (修改版 BSD 3 條款授權及 Independent JPEG Group 授權)。&lt;/li&gt; &lt;li&gt;zlib，依 zlib 授權。&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;上述部分的原始碼與授權條款全文可自其專案及安裝它們的發行版取得。&lt;/p&gt; &lt;p&gt;警告：本程式受著作權法及國際條約保護。未經授權重製或散布本程式或其任何部分，可能導致嚴重的民事及刑事處罰，並將在法律允許的最大範圍內受到追訴。&lt;/p&gt; &lt;p&gt;Braxel、Vantiro 與 Lumavex 為 Braxel Corporation 的商標。其他所有產品與公司名稱均為其各自所有者的商標或註冊商標。&lt;/p&gt; &lt;p&gt;條款與條件&lt;/p&gt; &lt;p&gt;安裝或使用本程式即表示您同意這些條款。您可使用本程式管理、觀看及控制您有權操作的攝影機與來源。&lt;/p&gt; &lt;p&gt;帳號。您須負責本程式及攝影機的帳號，並對其密碼保密。匯出的裝置清單以明文保存攝影機的登入帳號與密碼：請將這類檔案存放於安全處，不再需要時請刪除。&lt;/p&gt; &lt;p&gt;使用統計。只有在您同意後，本程式才會傳送使用統計資料，您可隨時撤回同意。這些統計並非匿名：每一筆事件都以主機名稱指出這部電腦。設定的系統頁面上的隱私權政策說明傳送哪些資料、傳送到哪裡。&lt;/p&gt; &lt;p&gt;不提供保證。本程式依「現狀」提供，不提供任何明示或默示的保證，包括適售性、特定用途適用性及不侵權的保證。&lt;/p&gt; &lt;p&gt;責任限制。在法律允許的範圍內，Braxel Corporation 對於因使用或無法使用本程式所造成的任何損害，包括遺失的錄影及中斷的作業，概不負責。&lt;/p&gt; &lt;p&gt;本條款與條件的變更&lt;/p&gt; &lt;p&gt;Braxel Corporation 可能不時更新這些條款。目前版本公布於 &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;；變更自公布時起生效。&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>DialogAddGroupDevice</name>
    <message>
        <source>Add existing device</source>
        <translation>新增現有裝置</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 位址</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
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
        <translation>新增現有裝置</translation>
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
        <translation>取消</translation>
    </message>
    <message>
        <source>QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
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
        <translation>項目</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>攝影機型號</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>已新增</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>自動搜尋</translation>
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
        <translation>自動搜尋</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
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
        <translation>重新整理</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>DialogCruiseManagement</name>
    <message>
        <source>Device Name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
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
        <source>the ••• button in its row</source>
        <translation>該列的「•••」按鈕</translation>
    </message>
</context>
<context>
    <name>DialogCruiseManagementForm</name>
    <message>
        <source>Cruise Management</source>
        <translation>巡航管理</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogCruiseSetting</name>
    <message>
        <source>Go to</source>
        <translation>前往</translation>
    </message>
    <message>
        <source>Stay time(s)</source>
        <translation>停留時間(秒)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>DialogCruiseSettingForm</name>
    <message>
        <source>Cruise Setting</source>
        <translation>巡航設定</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogDeviceControlSchedule</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Please at least select one schedule.</source>
        <translation>請至少選擇一天。</translation>
    </message>
    <message>
        <source>Please at least select one request.(On/Off)</source>
        <translation>請至少選擇開機時間、關機時間和重新開機時間其中一項。</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>請至少選擇一個群組。</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>請至少選擇一台裝置。</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提醒</translation>
    </message>
    <message>
        <source>Make sure all devices are connected via ethernet cable in order to power on.</source>
        <translation>請確認所有裝置都以網路線連接，才能開機。</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>篩選</translation>
    </message>
</context>
<context>
    <name>DialogDeviceControlScheduleForm</name>
    <message>
        <source>Device Control Schedule</source>
        <translation>裝置控制排程</translation>
    </message>
    <message>
        <source>Repeat:</source>
        <translation>重複：</translation>
    </message>
    <message>
        <source>Every Day</source>
        <translation>每天</translation>
    </message>
    <message>
        <source>Mon.</source>
        <translation>週一</translation>
    </message>
    <message>
        <source>Tue.</source>
        <translation>週二</translation>
    </message>
    <message>
        <source>Wed.</source>
        <translation>週三</translation>
    </message>
    <message>
        <source>Thu.</source>
        <translation>週四</translation>
    </message>
    <message>
        <source>Fri.</source>
        <translation>週五</translation>
    </message>
    <message>
        <source>Sat.</source>
        <translation>週六</translation>
    </message>
    <message>
        <source>Sun.</source>
        <translation>週日</translation>
    </message>
    <message>
        <source>HR</source>
        <translation>時</translation>
    </message>
    <message>
        <source>MIN</source>
        <translation>分</translation>
    </message>
    <message>
        <source>On Time</source>
        <translation>開機時間</translation>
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
        <translation>重新開機時間</translation>
    </message>
    <message>
        <source>Off Time</source>
        <translation>關機時間</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>選擇裝置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogFactoryRest</name>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Account or password is not correct</source>
        <translation>帳號或密碼不正確</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera with IP conflict.</source>
        <translation>IP 衝突的攝影機不可重設。</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>攝影機名稱</translation>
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
        <translation>恢復原廠設定</translation>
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
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Please enter your group name.</source>
        <translation>請輸入群組名稱。</translation>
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
        <translation>新增群組</translation>
    </message>
    <message>
        <source>QLabel{background-color:#0f0f0f;color:#ffffff;padding-left:25px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>群組名稱</translation>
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
        <translation>確定</translation>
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
        <translation>全部刪除並匯入</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The accounts of type User also lose the cameras and groups given to them: they see no camera until they are given the imported ones under Setup → User.</source>
        <translation>類型為「使用者」的帳號也會失去已指派給它們的攝影機和群組：在「設定 → 使用者」中指派匯入的攝影機之前，這些帳號看不到任何攝影機。</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all? The original data cannot be recovered after Delete All. Continue?</source>
        <translation>確定要全部刪除嗎？全部刪除後將無法復原原有資料。要繼續嗎？</translation>
    </message>
</context>
<context>
    <name>DialogImportConfiguration</name>
    <message>
        <source>Import Configuration</source>
        <translation>匯入設定</translation>
    </message>
    <message>
        <source>Replace existing data with imported data</source>
        <translation>以匯入的資料取代現有資料</translation>
    </message>
    <message>
        <source>Append imported data</source>
        <translation>加入匯入的資料</translation>
    </message>
    <message>
        <source>Do this for all conflicts</source>
        <translation>所有衝突都套用此選項</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>匯入設定</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace existing data with imported data</source>
        <translation>以匯入的資料取代現有資料</translation>
    </message>
    <message>
        <source>Append imported data</source>
        <translation>加入匯入的資料</translation>
    </message>
    <message>
        <source>Do this for all conflicts</source>
        <translation>所有衝突都套用此選項</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>匯入</translation>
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
        <translation>全部刪除並匯入</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>匯入</translation>
    </message>
    <message>
        <source>Importing...</source>
        <translation>匯入中...</translation>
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
        <translation>匯入</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing...</source>
        <translation>匯入中...</translation>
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
        <translation>關於</translation>
    </message>
    <message>
        <source>QPushButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}QPushButton:disabled{background-color:#464646;color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>登出</translation>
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
        <translation>攝影機</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single view</source>
        <translation>單一畫面</translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Four views</source>
        <translation>四分割畫面</translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sixteen views</source>
        <translation>十六分割畫面</translation>
    </message>
    <message>
        <source>background-color:#464646;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic</source>
        <translation>麥克風</translation>
    </message>
    <message>
        <source>Hold to talk</source>
        <translation>按住說話</translation>
    </message>
    <message>
        <source>Mic Setting</source>
        <translation>麥克風設定</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>靜音</translation>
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
        <translation>快照</translation>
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
        <translation>水平 / 垂直速度</translation>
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
        <translation>放大 / 縮小</translation>
    </message>
    <message>
        <source>Focus Far / Near</source>
        <translation>對焦 遠 / 近</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>QWidget#widget_PresetPoint{background-color:#262626;border-radius:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>預設點</translation>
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
        <translation>儲存至</translation>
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
        <translation>儲存</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>前往</translation>
    </message>
    <message>
        <source>Cruise</source>
        <translation>巡航</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>QWidget#widget_TrackingControl{background-color:#262626;border-radius:6px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tracking Control</source>
        <translation>追蹤控制</translation>
    </message>
    <message>
        <source>Tracking</source>
        <translation>追蹤</translation>
    </message>
    <message>
        <source>On</source>
        <translation>開</translation>
    </message>
    <message>
        <source>QRadioButton{color:#ffffff;background-color:transparent;}QRadioButton:disabled{color:#787878;}QRadioButton::indicator{width:14px;height:14px;border-radius:8px;border:2px solid #8c8c8c;background-color:#313131;}QRadioButton::indicator:checked{border-color:#0599ff;background-color:#0599ff;}QRadioButton::indicator:disabled{border-color:#464646;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation>關</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Presenter</source>
        <translation>講者</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>區域</translation>
    </message>
    <message>
        <source>Hybrid</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>Auto Zoom</source>
        <translation>自動變焦</translation>
    </message>
    <message>
        <source>◎</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click Track</source>
        <translation>點選追蹤</translation>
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
        <translation>裝置</translation>
    </message>
    <message>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系統</translation>
    </message>
    <message>
        <source>QWidget#ManagementPage{background-color:#1a1a1a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>錄影</translation>
    </message>
    <message>
        <source>System Notifications</source>
        <translation>系統通知</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>韌體更新</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{background-color:#464646;color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scheduling</source>
        <translation>排程</translation>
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
        <source>Setup</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Management</source>
        <translation>管理</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>FW uploading</source>
        <translation>韌體上傳中</translation>
    </message>
    <message>
        <source>FW upload success</source>
        <translation>韌體上傳成功</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>待機</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 資訊</translation>
    </message>
    <message>
        <source>FW Ver.</source>
        <translation>韌體版本</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>恢復原廠設定</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重新開機</translation>
    </message>
    <message>
        <source>On/Off</source>
        <translation>開/關</translation>
    </message>
    <message>
        <source>FW upload fail</source>
        <translation>韌體上傳失敗</translation>
    </message>
    <message>
        <source>Prohibit to reset unsupported camera.</source>
        <translation>不支援的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot unsupported camera.</source>
        <translation>不支援的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset unknown IP Info. camera.</source>
        <translation>IP 資訊不明的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot unknown IP Info. camera.</source>
        <translation>IP 資訊不明的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset offline camera.</source>
        <translation>離線的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot offline camera.</source>
        <translation>離線的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset standby camera.</source>
        <translation>待機中的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot standby camera.</source>
        <translation>待機中的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset uploading camera.</source>
        <translation>正在上傳韌體的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot uploading camera.</source>
        <translation>正在上傳韌體的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera received upload within six minutes.</source>
        <translation>六分鐘內剛完成韌體上傳的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera received upload within six minutes.</source>
        <translation>六分鐘內剛完成韌體上傳的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera is not on.</source>
        <translation>未開機的攝影機不可恢復原廠設定。</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera is not on.</source>
        <translation>未開機的攝影機不可重新開機。</translation>
    </message>
    <message>
        <source>Prohibit to turn off unsupported camera.</source>
        <translation>不支援的攝影機不可關機。</translation>
    </message>
    <message>
        <source>Prohibit to turn on unsupported camera.</source>
        <translation>不支援的攝影機不可開機。</translation>
    </message>
    <message>
        <source>Prohibit to turn off unknown IP Info. camera.</source>
        <translation>IP 資訊不明的攝影機不可關機。</translation>
    </message>
    <message>
        <source>Prohibit to turn on unknown IP Info. camera.</source>
        <translation>IP 資訊不明的攝影機不可開機。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Need administrator permission</source>
        <translation>需要管理員權限</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>恢復原廠設定</translation>
    </message>
    <message>
        <source>Are you sure you want to restart your camera?</source>
        <translation>確定要重新啟動攝影機嗎？</translation>
    </message>
    <message>
        <source>Are you sure you want to turn off the camera</source>
        <translation>確定要關閉攝影機嗎</translation>
    </message>
    <message>
        <source>Are you sure you want to turn on the camera</source>
        <translation>確定要開啟攝影機嗎</translation>
    </message>
    <message>
        <source>reboot fail</source>
        <translation>重新開機失敗</translation>
    </message>
    <message>
        <source>rebooted successfully!</source>
        <translation>已成功重新開機！</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>factory reset</source>
        <translation>恢復原廠設定</translation>
    </message>
    <message>
        <source>successed</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>VISCA connection failed.</source>
        <translation>VISCA 連線失敗。</translation>
    </message>
    <message>
        <source>Incorrect network interface</source>
        <translation>網路介面不正確</translation>
    </message>
    <message>
        <source>Please close another possible application that is connecting VISCA and restart Vantiro.</source>
        <translation>請關閉其他可能正在連線 VISCA 的應用程式，然後重新啟動 Vantiro。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>No preset num</source>
        <translation>沒有預設點編號</translation>
    </message>
    <message>
        <source>Invalid value!</source>
        <translation>數值無效！</translation>
    </message>
    <message>
        <source>4/16 Split Screen Mode doesn&apos;t support Click Track.</source>
        <translation>4/16 分割畫面模式不支援點選追蹤。</translation>
    </message>
    <message>
        <source>ErrorFolderPath</source>
        <translation>無法寫入錄影資料夾。</translation>
    </message>
    <message>
        <source>InsufficientSpace</source>
        <translation>可用空間不足以錄影。</translation>
    </message>
    <message>
        <source>Sorry, this model doesn&apos;t support
audioing and sending.</source>
        <translation>抱歉，此型號不支援
錄音與傳送。</translation>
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
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Preset %1 saved.</source>
        <translation>預設點 %1 已儲存。</translation>
    </message>
    <message>
        <source>the %1 button</source>
        <translation>「%1」按鈕</translation>
    </message>
    <message>
        <source>There is no preset %1. Presets are numbered 0 to 255.</source>
        <translation>沒有預設點 %1。預設點的編號為 0 到 255。</translation>
    </message>
    <message>
        <source>An NDI source cannot take snapshots: a snapshot is taken by the camera&apos;s own web interface.</source>
        <translation>NDI 來源無法拍攝快照：快照是由攝影機本身的網頁介面拍攝的。</translation>
    </message>
    <message>
        <source>The microphone could not be opened; nothing was sent to the camera.</source>
        <translation>無法開啟麥克風，未傳送任何聲音到攝影機。</translation>
    </message>
    <message>
        <source>No sound came from the microphone; nothing was sent to the camera.</source>
        <translation>麥克風沒有傳來任何聲音，未傳送任何聲音到攝影機。</translation>
    </message>
    <message>
        <source>The microphone stopped; nothing more is sent to the camera.</source>
        <translation>麥克風已停止，不會再傳送聲音到攝影機。</translation>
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
        <translation>警告</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>IPAddress format Error.</source>
        <translation>IP 位址格式錯誤。</translation>
    </message>
    <message>
        <source>Please enter device&apos;s hostname.</source>
        <translation>請輸入裝置的主機名稱。</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>主機名稱格式錯誤。</translation>
    </message>
    <message>
        <source>Please enter device&apos;s name.</source>
        <translation>請輸入裝置名稱。</translation>
    </message>
    <message>
        <source>Please enter device&apos;s port.</source>
        <translation>請輸入裝置的連接埠。</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>連接埠格式錯誤。</translation>
    </message>
    <message>
        <source>Please enter device&apos;s account and password.</source>
        <translation>請輸入裝置的帳號與密碼。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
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
        <translation>新增裝置</translation>
    </message>
    <message>
        <source>PTZ Camera</source>
        <translation>PTZ 攝影機</translation>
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
        <translation>自動搜尋</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Camera Address</source>
        <translation>攝影機位址</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>主機名稱</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Camera Account</source>
        <translation>攝影機帳號</translation>
    </message>
    <message>
        <source>Camera Password</source>
        <translation>攝影機密碼</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>備註</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogModifyGroup</name>
    <message>
        <source>Index</source>
        <translation>索引</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>群組數量超過支援的上限</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (上限 %1)。</translation>
    </message>
    <message>
        <source>Add Group</source>
        <translation>新增群組</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>Edit Group</source>
        <translation>編輯群組</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>確定要刪除嗎？
</translation>
    </message>
    <message>
        <source>Group ID</source>
        <translation>群組 ID</translation>
    </message>
    <message>
        <source>Group Name</source>
        <translation>群組名稱</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>刪除群組</translation>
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
        <translation>群組清單</translation>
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
        <translation>新增</translation>
    </message>
    <message>
        <source>QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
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
        <translation>管理員</translation>
    </message>
    <message>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Find account error</source>
        <translation>找不到帳號。</translation>
    </message>
    <message>
        <source>Please enter user name.</source>
        <translation>請輸入使用者名稱。</translation>
    </message>
    <message>
        <source>Please enter password.</source>
        <translation>請輸入密碼。</translation>
    </message>
    <message>
        <source>E-Mail format Error.</source>
        <translation>電子郵件格式錯誤。</translation>
    </message>
    <message>
        <source>E-Mail has already existed.</source>
        <translation>此電子郵件地址已被使用。</translation>
    </message>
    <message>
        <source>Password is not matched.</source>
        <translation>密碼不相符。</translation>
    </message>
    <message>
        <source>UserName has already existed.</source>
        <translation>此使用者名稱已被使用。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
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
        <translation>新增使用者</translation>
    </message>
    <message>
        <source>color:#FFFFFF;background-color:#1a1a1a;padding-left:25px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>color:#FFFFFF;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Confirm Password</source>
        <translation>確認密碼</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>QTableWidget{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;border:none;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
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
        <translation>韌體更新</translation>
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
        <translation>自動更新</translation>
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
        <translation>開始</translation>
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
        <translation>伺服器</translation>
    </message>
    <message>
        <source>FW Ver.</source>
        <translation>韌體版本</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型號</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 資訊</translation>
    </message>
    <message>
        <source>FW File Availability</source>
        <translation>韌體檔案可用性</translation>
    </message>
    <message>
        <source>FW Update Status</source>
        <translation>韌體更新狀態</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>檢查中</translation>
    </message>
    <message>
        <source>Update prohibited within 6 minutes of the last update.</source>
        <translation>上次更新後 6 分鐘內不可再更新。</translation>
    </message>
    <message>
        <source>Unknown IP Info.</source>
        <translation>IP 資訊不明。</translation>
    </message>
    <message>
        <source>Look up IP failed.</source>
        <translation>查詢 IP 失敗。</translation>
    </message>
    <message>
        <source>IP Conflict.</source>
        <translation>IP 衝突。</translation>
    </message>
    <message>
        <source>Camera is offline or IP changed.</source>
        <translation>攝影機離線或 IP 已變更。</translation>
    </message>
    <message>
        <source>Prohibit to update unsupported camera</source>
        <translation>不支援的攝影機不可更新</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>攝影機帳號或密碼未經授權</translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error code</source>
        <translation>錯誤碼</translation>
    </message>
    <message>
        <source>Incorrect camera account or password</source>
        <translation>攝影機帳號或密碼不正確</translation>
    </message>
    <message>
        <source>Failed to open firmware file</source>
        <translation>無法開啟韌體檔案</translation>
    </message>
    <message>
        <source>Failed to unzip firmware file</source>
        <translation>無法解壓縮韌體檔案</translation>
    </message>
    <message>
        <source>This firmware file doesn&apos;t support the camera model</source>
        <translation>此韌體檔案不支援該攝影機型號</translation>
    </message>
    <message>
        <source>File available</source>
        <translation>檔案可用</translation>
    </message>
    <message>
        <source>No firmware file selected</source>
        <translation>未選擇韌體檔案</translation>
    </message>
    <message>
        <source>Analyzing firmware file</source>
        <translation>正在分析韌體檔案</translation>
    </message>
    <message>
        <source>Failed to dowload auto cfg</source>
        <translation>無法下載韌體清單</translation>
    </message>
    <message>
        <source>Failed to parse auto cfg</source>
        <translation>無法讀取韌體清單</translation>
    </message>
    <message>
        <source>Failed to recognize camera FW ver</source>
        <translation>無法辨識攝影機韌體版本</translation>
    </message>
    <message>
        <source>Failed to recognize camera model</source>
        <translation>無法辨識攝影機型號</translation>
    </message>
    <message>
        <source>You already have the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>有新版本可用</translation>
    </message>
    <message>
        <source>Unknown Server FW Ver</source>
        <translation>伺服器韌體版本不明</translation>
    </message>
    <message>
        <source>Unsupported camera model</source>
        <translation>不支援的攝影機型號</translation>
    </message>
    <message>
        <source>Unknown camera model</source>
        <translation>不明的攝影機型號</translation>
    </message>
    <message>
        <source>No file</source>
        <translation>沒有檔案</translation>
    </message>
    <message>
        <source>Ready to go</source>
        <translation>準備就緒</translation>
    </message>
    <message>
        <source>File do no match</source>
        <translation>檔案不相符</translation>
    </message>
    <message>
        <source>Check failed</source>
        <translation>檢查失敗</translation>
    </message>
    <message>
        <source>Failed to download auto update, please check your network connection and try again.</source>
        <translation>無法下載自動更新，請檢查網路連線後再試一次。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Firmware Folder</source>
        <translation>韌體檔案</translation>
    </message>
    <message>
        <source>Previous file is processing, please wait until the process is over and try again.</source>
        <translation>前一個檔案仍在處理中，請等處理完成後再試一次。</translation>
    </message>
    <message>
        <source>Please close the warning dialog to continue the process.</source>
        <translation>請關閉警告視窗以繼續處理。</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>下載中</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>處理中</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Failed to analyze camera model</source>
        <translation>無法分析攝影機型號</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下載失敗</translation>
    </message>
    <message>
        <source>Failed to unzip auto firmware file</source>
        <translation>無法解壓縮自動更新韌體檔案</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>上傳失敗</translation>
    </message>
    <message>
        <source>Upload Failed</source>
        <translation>上傳失敗</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>上傳中</translation>
    </message>
    <message>
        <source>Upload completed</source>
        <translation>上傳完成</translation>
    </message>
    <message>
        <source>FW update is in progress, please do not close the window.</source>
        <translation>韌體更新中，請勿關閉視窗。</translation>
    </message>
    <message>
        <source>Choose FW file manually</source>
        <translation>手動選擇韌體檔案</translation>
    </message>
    <message>
        <source>No download server is set. While Vantiro is not running, enter its address as DownloadUrl in the [Server] section of %1.</source>
        <translation>尚未設定下載伺服器。請在 Vantiro 未執行時，於 %1 的 [Server] 區段中，將其位址填入 DownloadUrl。</translation>
    </message>
</context>
<context>
    <name>DialogNDIGroupEdit</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Please enter group&apos;s name.</source>
        <translation>請輸入群組名稱。</translation>
    </message>
    <message>
        <source>already exits in the group list.</source>
        <translation>已存在於群組清單中。</translation>
    </message>
</context>
<context>
    <name>DialogNDIGroupEditForm</name>
    <message>
        <source>NDI Group</source>
        <translation>NDI 群組</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>備註</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogNDIManager</name>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>備註</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>刪除群組</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this group?
 Name: %1</source>
        <translation>確定要刪除此群組嗎？
 名稱：%1</translation>
    </message>
    <message>
        <source>Data is changed, please restart NDI Manager!</source>
        <translation>資料已變更，請重新啟動 NDI 管理員！</translation>
    </message>
</context>
<context>
    <name>DialogNDIManagerForm</name>
    <message>
        <source>NDI Manager</source>
        <translation>NDI 管理員</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
</context>
<context>
    <name>DialogPTZControllerSetting</name>
    <message>
        <source>Camera Controller Setting</source>
        <translation>攝影機控制器設定</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>測試</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Open Port Failed!</source>
        <translation>開啟連接埠失敗！</translation>
    </message>
    <message>
        <source>Testing</source>
        <translation>測試中</translation>
    </message>
    <message>
        <source>Test time out.</source>
        <translation>測試逾時。</translation>
    </message>
    <message>
        <source>Test Failed!</source>
        <translation>測試失敗！</translation>
    </message>
    <message>
        <source>Please check power, port and speed.</source>
        <translation>請檢查電源、連接埠與速度。</translation>
    </message>
    <message>
        <source>Testing reply successfully.</source>
        <translation>測試回應成功。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Port list is changed!</source>
        <translation>連接埠清單已變更！</translation>
    </message>
    <message>
        <source>Please reselect port.</source>
        <translation>請重新選擇連接埠。</translation>
    </message>
    <message>
        <source>Choose a port</source>
        <translation>請選擇連接埠</translation>
    </message>
    <message>
        <source>Connect the camera controller; the list is read again when a port appears.</source>
        <translation>請連接攝影機控制器；偵測到連接埠時會重新讀取清單。</translation>
    </message>
    <message>
        <source>No serial port found.</source>
        <translation>找不到序列埠。</translation>
    </message>
    <message>
        <source>Choose a speed</source>
        <translation>請選擇速度</translation>
    </message>
    <message>
        <source>Permission denied: add this user to the group &quot;dialout&quot;, then log in again.</source>
        <translation>權限遭拒：請將此使用者加入「dialout」群組，然後重新登入。</translation>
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
        <translation>攝影機控制器設定</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>測試</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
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
        <translation>資料夾</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Mac Address</source>
        <translation>MAC 位址</translation>
    </message>
    <message>
        <source>Storage Size(GB)</source>
        <translation>儲存容量(GB)</translation>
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
        <source>Recording</source>
        <translation>錄影</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>%1 storage space can&apos;t be zero</source>
        <translation>%1 的儲存空間不可為零</translation>
    </message>
    <message>
        <source>Please set recoridng folder!</source>
        <translation>請設定錄影資料夾！</translation>
    </message>
    <message>
        <source>Invalid folder path!</source>
        <translation>資料夾路徑無效！</translation>
    </message>
    <message>
        <source>Insufficient storage space!
Recording can not enable!</source>
        <translation>儲存空間不足！
無法啟用錄影！</translation>
    </message>
    <message>
        <source>Allocate space is larger than capacity</source>
        <translation>配置的空間大於容量</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>Choose a folder for recordings first.</source>
        <translation>請先選擇錄影資料夾。</translation>
    </message>
</context>
<context>
    <name>DialogRecordingFileForm</name>
    <message>
        <source>Recording</source>
        <translation>錄影</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>資料夾</translation>
    </message>
    <message>
        <source>Hard Disk Info. (GB)</source>
        <translation>硬碟資訊 (GB)</translation>
    </message>
    <message>
        <source>Capacity :</source>
        <translation>容量：</translation>
    </message>
    <message>
        <source>Used Space :</source>
        <translation>已使用空間：</translation>
    </message>
    <message>
        <source>Free Space :</source>
        <translation>可用空間：</translation>
    </message>
    <message>
        <source>Allocated Space :</source>
        <translation>已配置空間：</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogScheduling</name>
    <message>
        <source>Mon.</source>
        <translation>週一</translation>
    </message>
    <message>
        <source>Tue.</source>
        <translation>週二</translation>
    </message>
    <message>
        <source>Wed.</source>
        <translation>週三</translation>
    </message>
    <message>
        <source>Thu.</source>
        <translation>週四</translation>
    </message>
    <message>
        <source>Fri.</source>
        <translation>週五</translation>
    </message>
    <message>
        <source>Sat.</source>
        <translation>週六</translation>
    </message>
    <message>
        <source>Sun.</source>
        <translation>週日</translation>
    </message>
    <message>
        <source>Every day</source>
        <translation>每天</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>重複</translation>
    </message>
    <message>
        <source>On Time</source>
        <translation>開機時間</translation>
    </message>
    <message>
        <source>Reboot Time</source>
        <translation>重新開機時間</translation>
    </message>
    <message>
        <source>Off Time</source>
        <translation>關機時間</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>啟用</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this schedule?</source>
        <translation>確定要刪除此排程嗎？</translation>
    </message>
</context>
<context>
    <name>DialogSchedulingForm</name>
    <message>
        <source>Scheduling</source>
        <translation>排程</translation>
    </message>
    <message>
        <source>Add Schedule</source>
        <translation>新增排程</translation>
    </message>
</context>
<context>
    <name>DialogShowIPConflictMessage</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP 衝突</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>不再顯示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>請使用</translation>
    </message>
    <message>
        <source>to fix this problem.</source>
        <translation>修正此問題。</translation>
    </message>
    <message>
        <source>All Devices</source>
        <translation>所有裝置</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>網路</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>There is no</source>
        <translation>找不到</translation>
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
        <translation>標題</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>不再顯示此訊息</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>標題</translation>
    </message>
    <message>
        <source>QLabel{color:#ffffff;padding-left:15px;padding-right:15px;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>項目</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Moving To</source>
        <translation>移至</translation>
    </message>
    <message>
        <source>Manual Input</source>
        <translation>手動輸入</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Invalid Sequence</source>
        <translation>順序無效</translation>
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
        <translation>排序裝置</translation>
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
        <translation>儲存</translation>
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
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Invalid email format.</source>
        <translation>電子郵件格式無效。</translation>
    </message>
    <message>
        <source>Sorry, a maximum of %1 recipients is allowed.</source>
        <translation>抱歉，最多只能有 %1 位收件者。</translation>
    </message>
</context>
<context>
    <name>DialogSysNotiEmailForm</name>
    <message>
        <source>E-Mail Settings</source>
        <translation>電子郵件設定</translation>
    </message>
    <message>
        <source>To</source>
        <translation>收件者</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotiModify</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Please at least select one condition.</source>
        <translation>請至少選擇一個條件。</translation>
    </message>
    <message>
        <source>Please enter at least an email for notification.</source>
        <translation>請至少輸入一個通知用的電子郵件。</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>請至少選擇一個群組。</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>請至少選擇一台裝置。</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>篩選</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotiModifyForm</name>
    <message>
        <source>Add Device to be Notified</source>
        <translation>新增要通知的裝置</translation>
    </message>
    <message>
        <source>Conditions</source>
        <translation>條件</translation>
    </message>
    <message>
        <source>New firmware available</source>
        <translation>有新韌體可用</translation>
    </message>
    <message>
        <source>Camera lost connection</source>
        <translation>攝影機失去連線</translation>
    </message>
    <message>
        <source>Send E-mail</source>
        <translation>傳送電子郵件</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>選擇裝置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotification</name>
    <message>
        <source>Device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>啟用</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this notification?</source>
        <translation>確定要刪除此通知嗎？</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>E-mail notices cannot be sent.</source>
        <translation>無法傳送電子郵件通知。</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotificationForm</name>
    <message>
        <source>System Notifications</source>
        <translation>系統通知</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
</context>
<context>
    <name>DialogWebEngine</name>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Loading error.</source>
        <translation>載入錯誤。</translation>
    </message>
    <message>
        <source>Are you sure to close the window</source>
        <translation>確定要關閉視窗嗎</translation>
    </message>
    <message>
        <source>Incorrect login account or password for the camera. Please go to &quot;Setup&quot;-&gt;&quot;Device&quot;-&gt;&quot;Edit&quot; and type the correct one, then try again. </source>
        <translation>攝影機的登入帳號或密碼不正確。請至「設定」-&gt;「裝置」-&gt;「編輯」輸入正確的帳號密碼後再試一次。 </translation>
    </message>
</context>
<context>
    <name>DialogWebLogin</name>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
</context>
<context>
    <name>DialogWebLoginForm</name>
    <message>
        <source>Login</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>EmailSetting</name>
    <message>
        <source>User E-Mail</source>
        <translation>使用者電子郵件</translation>
    </message>
    <message>
        <source>Confirm your E-Mail</source>
        <translation>確認電子郵件</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error E-Mail format.</source>
        <translation>電子郵件格式錯誤。</translation>
    </message>
    <message>
        <source>E-Mail is not matched.</source>
        <translation>電子郵件不相符。</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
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
        <translation>電子郵件設定</translation>
    </message>
    <message>
        <source>QLabel{color:#ff5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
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
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Sending E-Mail ...</source>
        <translation>正在傳送電子郵件...</translation>
    </message>
    <message>
        <source>Sending E-Mail</source>
        <translation>傳送電子郵件</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Your password has been sent.</source>
        <translation>已寄出您的密碼。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Error E-Mail format.</source>
        <translation>電子郵件格式錯誤。</translation>
    </message>
    <message>
        <source>No such E-Mail.</source>
        <translation>沒有帳號使用此電子郵件地址。</translation>
    </message>
    <message>
        <source>Send E-Mail Fail.</source>
        <translation>傳送電子郵件失敗。</translation>
    </message>
    <message>
        <source>Update password to database Fail!</source>
        <translation>無法儲存新密碼。</translation>
    </message>
    <message>
        <source>Enter your e-mail to get a your password</source>
        <translation>輸入您的電子郵件以取得密碼</translation>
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
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#bfbfbf;&quot;&gt;輸入您的電子郵件以取得密碼&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>忘記密碼？</translation>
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
        <translation>表單</translation>
    </message>
</context>
<context>
    <name>GroupTableFrame</name>
    <message>
        <source>Frame</source>
        <translation>框架</translation>
    </message>
    <message>
        <source>All Devices</source>
        <translation>所有裝置</translation>
    </message>
</context>
<context>
    <name>MainPageSetupRequests</name>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>Need administrator permission</source>
        <translation>需要管理員權限</translation>
    </message>
    <message>
        <source>This device&apos;s IP is already existing.</source>
        <translation>此裝置的 IP 位址已被使用。</translation>
    </message>
    <message>
        <source>This device&apos;s hostname is already existing.</source>
        <translation>此裝置的主機名稱已被使用。</translation>
    </message>
    <message>
        <source>The number of devices in a group exceeds the maximum number supported</source>
        <translation>群組內的裝置數量超過支援的上限</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (上限 %1)。</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Your group name is already taken. Please choose another one.</source>
        <translation>此群組名稱已被使用，請選擇其他名稱。</translation>
    </message>
    <message>
        <source>Add group date Fail.</source>
        <translation>無法新增群組。</translation>
    </message>
    <message>
        <source>Update group date Fail.</source>
        <translation>無法變更群組。</translation>
    </message>
    <message>
        <source>Delete User date Fail.</source>
        <translation>無法刪除使用者。</translation>
    </message>
</context>
<context>
    <name>MicRecordingDialog</name>
    <message>
        <source>Audio recording and sending</source>
        <translation>錄音與傳送中</translation>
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
        <translation>錄音與傳送中</translation>
    </message>
</context>
<context>
    <name>NdiGroupRules</name>
    <message>
        <source>All ungrouped NDI sources</source>
        <translation>所有未分組的 NDI 來源</translation>
    </message>
    <message>
        <source>Added by system!</source>
        <translation>由系統新增！</translation>
    </message>
</context>
<context>
    <name>PTZDevice</name>
    <message>
        <source>On</source>
        <translation>開</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>待機</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>關</translation>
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
        <translation>麥克風設定</translation>
    </message>
    <message>
        <source>MIC</source>
        <translation>麥克風</translation>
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
        <translation>無法在 %1 維持錄影配額：其他使用者可能以另一個資料夾取代它（%2）。錄影會繼續，但不會刪除任何錄影。</translation>
    </message>
    <message>
        <source>The recording quota cannot be kept in %1: other users may add files there that it would count (%2). Recordings go on there, but none is deleted.</source>
        <translation>無法在 %1 維持錄影配額：其他使用者可以在那裡加入會被計入配額的檔案（%2）。錄影會繼續，但不會刪除任何錄影。</translation>
    </message>
</context>
<context>
    <name>SendEmail</name>
    <message>
        <source>Email subject</source>
        <translation>郵件主旨</translation>
    </message>
    <message>
        <source>camera lost connection</source>
        <translation>攝影機失去連線</translation>
    </message>
    <message>
        <source>new firmware available</source>
        <translation>有新韌體可用</translation>
    </message>
    <message>
        <source>MailRelayUrl in the [SystemNotification] section of %1 is not a valid https address. Correct it while Vantiro is not running.</source>
        <translation>%1 的 [SystemNotification] 區段中的 MailRelayUrl 不是有效的 https 位址。請在 Vantiro 未執行時修正。</translation>
    </message>
    <message>
        <source>No mail relay is set. While Vantiro is not running, enter its https address as MailRelayUrl in the [SystemNotification] section of %1.</source>
        <translation>尚未設定郵件轉送伺服器。請在 Vantiro 未執行時，於 %1 的 [SystemNotification] 區段中，將其 https 位址填入 MailRelayUrl。</translation>
    </message>
</context>
<context>
    <name>SnapshotDialog</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>快照</translation>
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
        <translation>群組</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>NDI Manager</source>
        <translation>NDI 管理員</translation>
    </message>
    <message>
        <source>Go to Web</source>
        <translation>前往網頁</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>匯入</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>匯出</translation>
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
        <translation>新增</translation>
    </message>
    <message>
        <source>From Existing List</source>
        <translation>從現有清單</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>IP Info.</source>
        <translation>IP 資訊</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>攝影機型號</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>主機名稱</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>備註</translation>
    </message>
    <message>
        <source>Unknown IP Info.</source>
        <translation>IP 資訊不明。</translation>
    </message>
    <message>
        <source>Look up IP failed</source>
        <translation>查詢 IP 失敗</translation>
    </message>
    <message>
        <source>IP Conflict</source>
        <translation>IP 衝突</translation>
    </message>
    <message>
        <source>Unsupported Model Name</source>
        <translation>不支援的型號名稱</translation>
    </message>
    <message>
        <source>Incorrect Camera Account or Password</source>
        <translation>攝影機帳號或密碼不正確</translation>
    </message>
    <message>
        <source>Livestream unavailable. The current camera video mode doesn&apos;t support livestream.</source>
        <translation>無法直播。攝影機目前的視訊模式不支援直播。</translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error code</source>
        <translation>錯誤碼</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>攝影機帳號或密碼未經授權</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Fetch database error.</source>
        <translation>讀取資料庫錯誤。</translation>
    </message>
    <message>
        <source>The number of devices exceeds the maximum number supported</source>
        <translation>裝置數量超過支援的上限</translation>
    </message>
    <message>
        <source> (max. %1).</source>
        <translation> (上限 %1)。</translation>
    </message>
    <message>
        <source>Add Device</source>
        <translation>新增裝置</translation>
    </message>
    <message>
        <source>Edit Device</source>
        <translation>編輯裝置</translation>
    </message>
    <message>
        <source>Do you want to delete 
</source>
        <translation>確定要刪除嗎？
</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>攝影機名稱</translation>
    </message>
    <message>
        <source>Delete Camera</source>
        <translation>刪除攝影機</translation>
    </message>
    <message>
        <source>from Group</source>
        <translation>從群組</translation>
    </message>
    <message>
        <source>Update failed, please check your network connection and try again.</source>
        <translation>更新失敗，請檢查網路連線後再試一次。</translation>
    </message>
    <message>
        <source>Are you sure you want to adjust the resolution and reboot the software?</source>
        <translation>確定要調整解析度嗎？Vantiro 會登出以套用新的解析度。</translation>
    </message>
    <message>
        <source>No Camera Controller Setting!</source>
        <translation>尚未設定攝影機控制器。</translation>
    </message>
    <message>
        <source>Disable Camera Controller.</source>
        <translation>已停用攝影機控制器。</translation>
    </message>
    <message>
        <source>Open Camera Controller failed!</source>
        <translation>開啟攝影機控制器失敗！</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Failed to parse supported camera list.</source>
        <translation>無法解析支援的攝影機清單。</translation>
    </message>
    <message>
        <source>Update successfully.</source>
        <translation>更新成功。</translation>
    </message>
    <message>
        <source>Failed to parse </source>
        <translation>無法解析</translation>
    </message>
    <message>
        <source>Model!</source>
        <translation>型號！</translation>
    </message>
    <message>
        <source>File is not existed.</source>
        <translation>檔案不存在。</translation>
    </message>
    <message>
        <source>No program to open PDF files was found. The user manual is here:
%1</source>
        <translation>找不到可開啟 PDF 檔案的程式。使用手冊位於：
%1</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Last Login</source>
        <translation>上次登入</translation>
    </message>
    <message>
        <source>admin</source>
        <translation>管理員</translation>
    </message>
    <message>
        <source>user</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>確定要刪除嗎？
</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Delete User</source>
        <translation>刪除使用者</translation>
    </message>
    <message>
        <source>The number of users exceeds the maximum number supported</source>
        <translation>使用者數量超過支援的上限</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>新增使用者</translation>
    </message>
    <message>
        <source>Edit User</source>
        <translation>編輯使用者</translation>
    </message>
    <message>
        <source>User Manual</source>
        <translation>使用手冊</translation>
    </message>
    <message>
        <source>The 1920 x 1080 layout needs a screen area of at least %1 x %2; this screen offers %3 x %4. The 1280 x 720 layout is kept.</source>
        <translation>1920 x 1080 的版面需要至少 %1 x %2 的螢幕區域；此螢幕僅有 %3 x %4。將保留 1280 x 720 的版面。</translation>
    </message>
    <message>
        <source>No download server is set. While Vantiro is not running, enter its address as DownloadUrl in the [Server] section of %1.</source>
        <translation>尚未設定下載伺服器。請在 Vantiro 未執行時，於 %1 的 [Server] 區段中，將其位址填入 DownloadUrl。</translation>
    </message>
    <message>
        <source>The user manual is missing and no service server is set to fetch it. While Vantiro is not running, enter its address as ServiceUrl in the [Server] section of %1.</source>
        <translation>找不到使用手冊，且尚未設定可下載手冊的服務伺服器。請在 Vantiro 未執行時，於 %1 的 [Server] 區段中，將其位址填入 ServiceUrl。</translation>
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
        <translation>權限遭拒：請將此使用者加入「dialout」群組，然後重新登入。</translation>
    </message>
    <message>
        <source>Camera Controller port lost!</source>
        <translation>攝影機控制器的連接埠已中斷！</translation>
    </message>
    <message>
        <source>The device was unplugged or closed.</source>
        <translation>裝置已被拔除或關閉。</translation>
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
        <translation>離線</translation>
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
        <translation>關</translation>
    </message>
    <message>
        <source>Streaming Unavailable</source>
        <translation>無法串流</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>連線中...</translation>
    </message>
    <message>
        <source>Incorrect Camera Account or Password</source>
        <translation>攝影機帳號或密碼不正確</translation>
    </message>
    <message>
        <source>Unauthorized camera account or password</source>
        <translation>攝影機帳號或密碼未經授權</translation>
    </message>
    <message>
        <source>Livestream unavailable, incorrect camera video mode</source>
        <translation>無法直播，攝影機視訊模式不正確</translation>
    </message>
    <message>
        <source>This model is not available for 4 and 16 Split Screen.</source>
        <translation>此型號不支援 4 與 16 分割畫面。</translation>
    </message>
    <message>
        <source>Video refused for safety reasons</source>
        <translation>基於安全考量，已拒絕此視訊</translation>
    </message>
    <message>
        <source>No cameras in this group.</source>
        <translation>此群組中沒有攝影機。</translation>
    </message>
    <message>
        <source>No shared memory left on this computer for the video</source>
        <translation>此電腦已無可用的共享記憶體來顯示視訊</translation>
    </message>
</context>
<context>
    <name>SystemNotification</name>
    <message>
        <source>Unable to send the email.</source>
        <translation>無法傳送電子郵件。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
</context>
<context>
    <name>TargetListDialog</name>
    <message>
        <source>All</source>
        <translation>全部</translation>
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
        <source>Edit</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>篩選：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
</context>
<context>
    <name>TargetSection</name>
    <message>
        <source>Group Name</source>
        <translation>群組名稱</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Mac Address</source>
        <translation>MAC 位址</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>群組</translation>
    </message>
</context>
<context>
    <name>Vantiro</name>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>The database cannot be opened, log-in is not possible.
%1
Folder: %2</source>
        <translation>無法開啟資料庫，無法登入。
%1
資料夾：%2</translation>
    </message>
    <message>
        <source>User Data Collection</source>
        <translation>使用者資料收集</translation>
    </message>
    <message>
        <source>Is user data collection allowed?</source>
        <translation>是否允許收集使用者資料？</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>允許</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>拒絕</translation>
    </message>
    <message>
        <source>Another user&apos;s entry stood at the place of the log folder
%1
and kept the logs from being written. It was moved aside to
%2
The logs are written to %1 again.</source>
        <translation>另一位使用者的項目佔用了記錄資料夾的位置
%1
使記錄無法寫入。它已被移到
%2
記錄將再次寫入 %1。</translation>
    </message>
    <message>
        <source>Another user&apos;s entry stands at the place of the log folder
%1
No log is written: %2</source>
        <translation>另一位使用者的項目佔用了記錄資料夾的位置
%1
不會寫入任何記錄：%2</translation>
    </message>
    <message>
        <source>The log folder
%1
cannot be reached. No log is written: %2</source>
        <translation>無法到達記錄資料夾
%1
不會寫入任何記錄：%2</translation>
    </message>
    <message>
        <source>The database file had a second name that was not the program&apos;s (a hard link), so it could not be kept private. It was moved aside, as it was, to
%1
Its data stays there. A new database is used from now on.</source>
        <translation>資料庫檔案有一個不屬於本程式的第二個名稱（硬連結），因此無法保持其私密。它已原樣移至
%1
其資料保留在該處。從現在起使用新的資料庫。</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>資料庫</translation>
    </message>
    <message>
        <source>Log files</source>
        <translation>記錄檔</translation>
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
        <translation>登入</translation>
    </message>
    <message>
        <source>QLabel{color:#ff5a5a;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User name or password is invalid</source>
        <translation>使用者名稱或密碼無效</translation>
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
        <translation>忘記密碼</translation>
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
