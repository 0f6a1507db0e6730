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
    <name>CgiCmdSession</name>
    <message>
        <source>Snapshot Success</source>
        <translation>Snapshot Saved</translation>
    </message>
</context>
<context>
    <name>DeviceListFile</name>
    <message>
        <source>ErrorMsg</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Data formate Error</source>
        <translation>The data is not valid</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>The port is not valid.</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>The host name is not valid.</translation>
    </message>
    <message>
        <source>IPAddress format Error.</source>
        <translation>The IP address is not valid.</translation>
    </message>
</context>
<context>
    <name>DeviceListTransfer</name>
    <message>
        <source>Open file error.</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message>
        <source> Export file successful. 
</source>
        <translation> Exported. 
</translation>
    </message>
    <message>
        <source>Parse file failed.</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>Current added device</source>
        <translation>Devices stored now</translation>
    </message>
    <message>
        <source>Current added group</source>
        <translation>Groups stored now</translation>
    </message>
    <message>
        <source>Import device</source>
        <translation>Devices in the file</translation>
    </message>
    <message>
        <source>Import group</source>
        <translation>Groups in the file</translation>
    </message>
    <message>
        <source>The import devices exceed the maximum number</source>
        <translation>The imported devices exceed the maximum number</translation>
    </message>
    <message>
        <source>The import groups exceed the maximum number</source>
        <translation>The imported groups exceed the maximum number</translation>
    </message>
    <message>
        <source>Added device</source>
        <translation>Devices added</translation>
    </message>
    <message>
        <source>Replaced device</source>
        <translation>Devices replaced</translation>
    </message>
    <message>
        <source>Failed device</source>
        <translation>Devices not imported</translation>
    </message>
    <message>
        <source>Added group</source>
        <translation>Groups added</translation>
    </message>
    <message>
        <source>Merged group</source>
        <translation>Groups merged</translation>
    </message>
    <message>
        <source>Failed group</source>
        <translation>Groups not imported</translation>
    </message>
    <message>
        <source>Device left out of group</source>
        <translation>Devices left out of groups</translation>
    </message>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>The number of groups exceeds the maximum number supported</translation>
    </message>
    <message>
        <source>ErrorMsg</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Camera Acccount</source>
        <translation>Camera Account</translation>
    </message>
    <message>
        <source>%1=[%2]
</source>
        <translation>%1: %2.
</translation>
    </message>
</context>
<context>
    <name>DialogAboutPage</name>
    <message>
        <source>Changes to This Terms and Conditions</source>
        <translation>Changes to These Terms and Conditions</translation>
    </message>
</context>
<context>
    <name>DialogAboutPageForm</name>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro, its documentation and its pictures are the intellectual property of Braxel Corporation and are protected by copyright law and international treaties. The program is licensed to you, not sold.&lt;/p&gt; &lt;p&gt;Third-party software. Parts of this program use the following software, each under its own licence:&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5, under the GNU Lesser General Public License version 3 (LGPL 3). The program uses the Qt libraries of the system, which can be replaced by other builds of the same version.&lt;/li&gt; &lt;li&gt;Libraries of the FFmpeg project (libavformat, libavcodec, libavutil, libswscale and libswresample), under the GNU Lesser General Public License version 2.1 (LGPL 2.1), as the system provides them.&lt;/li&gt; &lt;li&gt;7-Zip: the system&apos;s 7za program, run as a program of its own, under the GNU Lesser General Public License version 2.1 and the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libyuv, under the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libjpeg-turbo, under its BSD-style licences (the modified 3-clause BSD licence and the licence of the Independent JPEG Group).&lt;/li&gt; &lt;li&gt;zlib, under the zlib licence.&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;The source code and the licence texts of these parts are available from their projects and from the distribution that installed them.&lt;/p&gt; &lt;p&gt;Warning: this program is protected by copyright law and international treaties. Unauthorised reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible under the law.&lt;/p&gt; &lt;p&gt;Braxel, Vantiro and Lumavex are trademarks of Braxel Corporation. All other product and company names are trademarks or registered trademarks of their respective holders.&lt;/p&gt; &lt;p&gt;Terms &amp;amp; Conditions&lt;/p&gt; &lt;p&gt;By installing or using this program you agree to these terms. You may use the program to manage, watch and control the cameras and sources that you are entitled to operate.&lt;/p&gt; &lt;p&gt;Accounts. You are responsible for the accounts of the program and of your cameras, and for keeping their passwords secret. Exported device lists hold the log-in accounts and passwords of your cameras in plain text: keep such files in a safe place and delete them when they are no longer needed.&lt;/p&gt; &lt;p&gt;Usage statistics. The program sends usage statistics only when you have agreed to it, and you can withdraw that agreement at any time. They are not anonymous: each event names this computer by its host name. The Privacy Policy on the System page of Setup says what is sent and where.&lt;/p&gt; &lt;p&gt;No warranty. The program is provided &quot;as is&quot;, without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement.&lt;/p&gt; &lt;p&gt;Limitation of liability. To the extent permitted by law, Braxel Corporation is not liable for any damage arising from the use of the program or from the inability to use it, including lost recordings and interrupted operation.&lt;/p&gt; &lt;p&gt;Changes to This Terms and Conditions&lt;/p&gt; &lt;p&gt;Braxel Corporation may update these terms from time to time. The current version is published at &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;; changes take effect when they are published there.&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body&gt; &lt;p&gt;Vantiro&lt;/p&gt; &lt;p&gt;Vantiro, its documentation and its pictures are the intellectual property of Braxel Corporation and are protected by copyright law and international treaties. The program is licensed to you, not sold.&lt;/p&gt; &lt;p&gt;Third-party software. Parts of this program use the following software, each under its own licence:&lt;/p&gt; &lt;ul&gt; &lt;li&gt;Qt 5, under the GNU Lesser General Public License version 3 (LGPL 3). The program uses the Qt libraries of the system, which can be replaced by other builds of the same version.&lt;/li&gt; &lt;li&gt;Libraries of the FFmpeg project (libavformat, libavcodec, libavutil, libswscale and libswresample), under the GNU Lesser General Public License version 2.1 (LGPL 2.1), as the system provides them.&lt;/li&gt; &lt;li&gt;7-Zip: the system&apos;s 7za program, run as a program of its own, under the GNU Lesser General Public License version 2.1 and the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libyuv, under the BSD 3-clause licence.&lt;/li&gt; &lt;li&gt;libjpeg-turbo, under its BSD-style licences (the modified 3-clause BSD licence and the licence of the Independent JPEG Group).&lt;/li&gt; &lt;li&gt;zlib, under the zlib licence.&lt;/li&gt; &lt;/ul&gt; &lt;p&gt;The source code and the licence texts of these parts are available from their projects and from the distribution that installed them.&lt;/p&gt; &lt;p&gt;Warning: this program is protected by copyright law and international treaties. Unauthorised reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible under the law.&lt;/p&gt; &lt;p&gt;Braxel, Vantiro and Lumavex are trademarks of Braxel Corporation. All other product and company names are trademarks or registered trademarks of their respective holders.&lt;/p&gt; &lt;p&gt;Terms &amp;amp; Conditions&lt;/p&gt; &lt;p&gt;By installing or using this program you agree to these terms. You may use the program to manage, watch and control the cameras and sources that you are entitled to operate.&lt;/p&gt; &lt;p&gt;Accounts. You are responsible for the accounts of the program and of your cameras, and for keeping their passwords secret. Exported device lists hold the log-in accounts and passwords of your cameras in plain text: keep such files in a safe place and delete them when they are no longer needed.&lt;/p&gt; &lt;p&gt;Usage statistics. The program sends usage statistics only when you have agreed to it, and you can withdraw that agreement at any time. They are not anonymous: each event names this computer by its host name. The Privacy Policy on the System page of Setup says what is sent and where.&lt;/p&gt; &lt;p&gt;No warranty. The program is provided &quot;as is&quot;, without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement.&lt;/p&gt; &lt;p&gt;Limitation of liability. To the extent permitted by law, Braxel Corporation is not liable for any damage arising from the use of the program or from the inability to use it, including lost recordings and interrupted operation.&lt;/p&gt; &lt;p&gt;Changes to These Terms and Conditions&lt;/p&gt; &lt;p&gt;Braxel Corporation may update these terms from time to time. The current version is published at &lt;a href=&quot;https://www.braxel.example/&quot;&gt;www.braxel.example&lt;/a&gt;; changes take effect when they are published there.&lt;/p&gt; &lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>DialogDeviceControlSchedule</name>
    <message>
        <source>Please at least select one schedule.</source>
        <translation>Select at least one day.</translation>
    </message>
    <message>
        <source>Please at least select one request.(On/Off)</source>
        <translation>Select at least one of On Time, Off Time and Reboot Time.</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>Select at least one group.</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>Select at least one device.</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Reminder</translation>
    </message>
</context>
<context>
    <name>DialogFactoryRest</name>
    <message>
        <source>Prohibit to reset the camera with IP conflict.</source>
        <translation>A camera with an IP conflict cannot be reset.</translation>
    </message>
</context>
<context>
    <name>DialogMainPage</name>
    <message>
        <source>Prohibit to reset unsupported camera.</source>
        <translation>An unsupported camera cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot unsupported camera.</source>
        <translation>An unsupported camera cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset unknown IP Info. camera.</source>
        <translation>A camera with unknown IP info cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot unknown IP Info. camera.</source>
        <translation>A camera with unknown IP info cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset offline camera.</source>
        <translation>An offline camera cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot offline camera.</source>
        <translation>An offline camera cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset standby camera.</source>
        <translation>A camera on standby cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot standby camera.</source>
        <translation>A camera on standby cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset uploading camera.</source>
        <translation>A camera receiving firmware cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot uploading camera.</source>
        <translation>A camera receiving firmware cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera received upload within six minutes.</source>
        <translation>A camera that received firmware in the last six minutes cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera received upload within six minutes.</source>
        <translation>A camera that received firmware in the last six minutes cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to reset the camera is not on.</source>
        <translation>A camera that is not on cannot be reset.</translation>
    </message>
    <message>
        <source>Prohibit to reboot the camera is not on.</source>
        <translation>A camera that is not on cannot be rebooted.</translation>
    </message>
    <message>
        <source>Prohibit to turn off unsupported camera.</source>
        <translation>An unsupported camera cannot be turned off.</translation>
    </message>
    <message>
        <source>Prohibit to turn on unsupported camera.</source>
        <translation>An unsupported camera cannot be turned on.</translation>
    </message>
    <message>
        <source>Prohibit to turn off unknown IP Info. camera.</source>
        <translation>A camera with unknown IP info cannot be turned off.</translation>
    </message>
    <message>
        <source>Prohibit to turn on unknown IP Info. camera.</source>
        <translation>A camera with unknown IP info cannot be turned on.</translation>
    </message>
    <message>
        <source>No preset num</source>
        <translation>No preset number</translation>
    </message>
    <message>
        <source>ErrorFolderPath</source>
        <translation>The recording folder cannot be written to.</translation>
    </message>
    <message>
        <source>InsufficientSpace</source>
        <translation>There is not enough free space for recordings.</translation>
    </message>
    <message>
        <source>Sorry, this model doesn&apos;t support
audioing and sending.</source>
        <translation>Sorry, this model doesn&apos;t support
audio recording and sending.</translation>
    </message>
    <message>
        <source>FW upload success</source>
        <translation>FW uploaded</translation>
    </message>
    <message>
        <source>FW upload fail</source>
        <translation>FW upload failed</translation>
    </message>
    <message>
        <source>reboot fail</source>
        <translation>reboot failed</translation>
    </message>
    <message>
        <source>successed</source>
        <translation>succeeded</translation>
    </message>
    <message>
        <source>Please close another possible application that is connecting VISCA and restart Vantiro.</source>
        <translation>Close any other program that may be using VISCA, then restart Vantiro.</translation>
    </message>
</context>
<context>
    <name>DialogModifyDevice</name>
    <message>
        <source>IPAddress format Error.</source>
        <translation>The IP address is not valid.</translation>
    </message>
    <message>
        <source>Hostname format Error.</source>
        <translation>The host name is not valid.</translation>
    </message>
    <message>
        <source>Port format Error.</source>
        <translation>The port is not valid.</translation>
    </message>
</context>
<context>
    <name>DialogModifyGroup</name>
    <message>
        <source>The number of group exceeds the maximum number supported</source>
        <translation>The number of groups exceeds the maximum number supported</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>Are you sure you want to delete 
</translation>
    </message>
</context>
<context>
    <name>DialogModifyUser</name>
    <message>
        <source>Find account error</source>
        <translation>The account could not be found.</translation>
    </message>
    <message>
        <source>E-Mail format Error.</source>
        <translation>The e-mail address is not valid.</translation>
    </message>
    <message>
        <source>E-Mail has already existed.</source>
        <translation>This e-mail address is already in use.</translation>
    </message>
    <message>
        <source>Password is not matched.</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>UserName has already existed.</source>
        <translation>This user name is already taken.</translation>
    </message>
</context>
<context>
    <name>DialogMultiFirmwareUpdate</name>
    <message>
        <source>Firmware Folder</source>
        <translation>Firmware File</translation>
    </message>
    <message>
        <source>Prohibit to update unsupported camera</source>
        <translation>Unsupported cameras cannot be updated</translation>
    </message>
    <message>
        <source>Failed to dowload auto cfg</source>
        <translation>Could not download the firmware list</translation>
    </message>
    <message>
        <source>Failed to parse auto cfg</source>
        <translation>Could not read the firmware list</translation>
    </message>
    <message>
        <source>File do no match</source>
        <translation>File does not match</translation>
    </message>
    <message>
        <source>Previous file is processing, please wait until the process is over and try again.</source>
        <translation>The previous file is still being checked, please wait until the check is over and try again.</translation>
    </message>
</context>
<context>
    <name>DialogNDIGroupEdit</name>
    <message>
        <source>already exits in the group list.</source>
        <translation>already exists in the group list.</translation>
    </message>
</context>
<context>
    <name>DialogNDIManager</name>
    <message>
        <source>Data is changed, please restart NDI Manager!</source>
        <translation>The data has changed, please restart NDI Manager!</translation>
    </message>
</context>
<context>
    <name>DialogPTZControllerSetting</name>
    <message>
        <source>Test time out.</source>
        <translation>The test timed out.</translation>
    </message>
    <message>
        <source>Testing reply successfully.</source>
        <translation>Test answered successfully.</translation>
    </message>
    <message>
        <source>Port list is changed!</source>
        <translation>The port list has changed!</translation>
    </message>
</context>
<context>
    <name>DialogRecordingFile</name>
    <message>
        <source>Mac Address</source>
        <translation>MAC Address</translation>
    </message>
    <message>
        <source>Please set recoridng folder!</source>
        <translation>Please set the recording folder!</translation>
    </message>
    <message>
        <source>Insufficient storage space!
Recording can not enable!</source>
        <translation>Insufficient storage space!
Recording cannot be enabled!</translation>
    </message>
    <message>
        <source>Allocate space is larger than capacity</source>
        <translation>The allocated space is larger than the capacity</translation>
    </message>
</context>
<context>
    <name>DialogSystemNotiModify</name>
    <message>
        <source>Please at least select one condition.</source>
        <translation>Select at least one condition.</translation>
    </message>
    <message>
        <source>Please enter at least an email for notification.</source>
        <translation>Enter at least one e-mail address to notify.</translation>
    </message>
    <message>
        <source>Please at least select one group.</source>
        <translation>Select at least one group.</translation>
    </message>
    <message>
        <source>Please at least select one device.</source>
        <translation>Select at least one device.</translation>
    </message>
</context>
<context>
    <name>DialogWebEngine</name>
    <message>
        <source>Are you sure to close the window</source>
        <translation>Are you sure you want to close the window</translation>
    </message>
</context>
<context>
    <name>EmailSetting</name>
    <message>
        <source>Error E-Mail format.</source>
        <translation>The e-mail address is not valid.</translation>
    </message>
    <message>
        <source>E-Mail is not matched.</source>
        <translation>The e-mail addresses do not match.</translation>
    </message>
</context>
<context>
    <name>ForgotPassword</name>
    <message>
        <source>Error E-Mail format.</source>
        <translation>The e-mail address is not valid.</translation>
    </message>
    <message>
        <source>Send E-Mail Fail.</source>
        <translation>The e-mail could not be sent.</translation>
    </message>
    <message>
        <source>Update password to database Fail!</source>
        <translation>The new password could not be stored.</translation>
    </message>
    <message>
        <source>Enter your e-mail to get a your password</source>
        <translation>Enter your e-mail to get your password</translation>
    </message>
    <message>
        <source>No such E-Mail.</source>
        <translation>No account has this e-mail address.</translation>
    </message>
</context>
<context>
    <name>ForgotPasswordForm</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#bfbfbf;&quot;&gt;Enter your e-mail to get a your password&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#bfbfbf;&quot;&gt;Enter your e-mail to get your password&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>MainPageSetupRequests</name>
    <message>
        <source>This device&apos;s IP is already existing.</source>
        <translation>This device&apos;s IP address is already in use.</translation>
    </message>
    <message>
        <source>This device&apos;s hostname is already existing.</source>
        <translation>This device&apos;s host name is already in use.</translation>
    </message>
    <message>
        <source>Add group date Fail.</source>
        <translation>The group could not be added.</translation>
    </message>
    <message>
        <source>Update group date Fail.</source>
        <translation>The group could not be changed.</translation>
    </message>
    <message>
        <source>Delete User date Fail.</source>
        <translation>The user could not be deleted.</translation>
    </message>
</context>
<context>
    <name>StackedWidgetSetup</name>
    <message>
        <source>Update successfully.</source>
        <translation>Updated successfully.</translation>
    </message>
    <message>
        <source>File is not existed.</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>Are you sure to delete 
</source>
        <translation>Are you sure you want to delete 
</translation>
    </message>
    <message>
        <source>Are you sure you want to adjust the resolution and reboot the software?</source>
        <translation>Are you sure you want to adjust the resolution? Vantiro logs out to apply it.</translation>
    </message>
    <message>
        <source>No Camera Controller Setting!</source>
        <translation>The camera controller is not set up.</translation>
    </message>
    <message>
        <source>Disable Camera Controller.</source>
        <translation>The camera controller is switched off.</translation>
    </message>
    <message>
        <source>Open Camera Controller failed!</source>
        <translation>The camera controller could not be opened.</translation>
    </message>
    <message>
        <source>admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>user</source>
        <translation>User</translation>
    </message>
</context>
<context>
    <name>TargetSection</name>
    <message>
        <source>Mac Address</source>
        <translation>MAC Address</translation>
    </message>
</context>
</TS>
