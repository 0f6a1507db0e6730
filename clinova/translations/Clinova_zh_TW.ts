<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>DialogBindMedicalInfo</name>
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
        <source>Warning Remind</source>
        <translation>警示提醒</translation>
    </message>
    <message>
        <source>Binding Setting</source>
        <translation>綁定設定</translation>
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
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Save medical setting failed!</source>
        <translation>儲存醫療設定失敗！</translation>
    </message>
    <message>
        <source>Update medical data failed!</source>
        <translation>更新醫療資料失敗！</translation>
    </message>
</context>
<context>
    <name>DialogBindMedicalInfoForm</name>
    <message>
        <source>Medical Setting</source>
        <translation>醫療設定</translation>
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
        <source>Warning Remind</source>
        <translation>警示提醒</translation>
    </message>
    <message>
        <source>Binding Setting</source>
        <translation>綁定設定</translation>
    </message>
</context>
<context>
    <name>DialogBindSetting</name>
    <message>
        <source>Select</source>
        <translation>選擇</translation>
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
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Save binding setting failed!</source>
        <translation>儲存綁定設定失敗！</translation>
    </message>
</context>
<context>
    <name>DialogBindSettingForm</name>
    <message>
        <source>Binding Setting</source>
        <translation>綁定設定</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>區域</translation>
    </message>
    <message>
        <source>Bed</source>
        <translation>床位</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>DialogShowMessageForm</name>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>CheckBox</source>
        <translation>核取方塊</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>OrvenaDLLObject</name>
    <message>
        <source>Orvena</source>
        <translation>Orvena</translation>
    </message>
    <message>
        <source>Update medical data failed!</source>
        <translation>更新醫療資料失敗！</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>區域</translation>
    </message>
    <message>
        <source>Bed</source>
        <translation>床位</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Anamnesis</source>
        <translation>病史</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
</context>
<context>
    <name>OrvenaSQLServerHandler</name>
    <message>
        <source>Connect Orvena SQL Server failed!</source>
        <translation>連線 Orvena SQL Server 失敗！</translation>
    </message>
    <message>
        <source>No data exist!</source>
        <translation>沒有資料！</translation>
    </message>
    <message>
        <source>Execute SQL failed!</source>
        <translation>執行 SQL 失敗！</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>data time</source>
        <translation>資料時間</translation>
    </message>
    <message>
        <source>op id</source>
        <translation>操作者 ID</translation>
    </message>
    <message>
        <source>patient id</source>
        <translation>病患 ID</translation>
    </message>
    <message>
        <source>id source</source>
        <translation>ID 來源</translation>
    </message>
    <message>
        <source>location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>save type</source>
        <translation>儲存類型</translation>
    </message>
    <message>
        <source>vip ip</source>
        <translation>VIP IP 位址</translation>
    </message>
    <message>
        <source>serialnum</source>
        <translation>序號</translation>
    </message>
    <message>
        <source>O2 equipment</source>
        <translation>氧氣設備</translation>
    </message>
    <message>
        <source>Ventilation type</source>
        <translation>通氣類型</translation>
    </message>
    <message>
        <source>Tidal Volume Set</source>
        <translation>潮氣容積設定</translation>
    </message>
    <message>
        <source>Tidal Volume monitor</source>
        <translation>潮氣容積監測</translation>
    </message>
    <message>
        <source>Ventilation Rate Set</source>
        <translation>通氣頻率設定</translation>
    </message>
    <message>
        <source>Ventilation Rate monitor</source>
        <translation>通氣頻率監測</translation>
    </message>
    <message>
        <source>Inspiratory Time</source>
        <translation>吸氣時間</translation>
    </message>
    <message>
        <source>I:E ratio</source>
        <translation>吸呼比</translation>
    </message>
    <message>
        <source>Flow</source>
        <translation>流量</translation>
    </message>
    <message>
        <source>Minute Volume set</source>
        <translation>每分鐘通氣量設定</translation>
    </message>
    <message>
        <source>Minute Volume total</source>
        <translation>每分鐘通氣量總計</translation>
    </message>
    <message>
        <source>Peak Pressure</source>
        <translation>尖峰壓力</translation>
    </message>
    <message>
        <source>Plateau Pressure</source>
        <translation>高原壓力</translation>
    </message>
    <message>
        <source>Mean Pressure</source>
        <translation>平均壓力</translation>
    </message>
    <message>
        <source>Peep pressure</source>
        <translation>PEEP 壓力</translation>
    </message>
    <message>
        <source>Pressure PS</source>
        <translation>壓力支持 PS</translation>
    </message>
    <message>
        <source>Pressure PC</source>
        <translation>壓力控制 PC</translation>
    </message>
    <message>
        <source>E sense</source>
        <translation>呼氣觸發</translation>
    </message>
    <message>
        <source>rise time</source>
        <translation>上升時間</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>溫度</translation>
    </message>
    <message>
        <source>FiO2%</source>
        <translation>FiO2%</translation>
    </message>
    <message>
        <source>Low M.V alarm</source>
        <translation>低每分鐘通氣量警報</translation>
    </message>
    <message>
        <source>Paw alarm</source>
        <translation>氣道壓力警報</translation>
    </message>
    <message>
        <source>sensitivity pressure</source>
        <translation>壓力敏感度</translation>
    </message>
    <message>
        <source>sensitivity flow</source>
        <translation>流量敏感度</translation>
    </message>
    <message>
        <source>Pressure High</source>
        <translation>高壓</translation>
    </message>
    <message>
        <source>Pressure Low</source>
        <translation>低壓</translation>
    </message>
    <message>
        <source>Time High</source>
        <translation>高壓時間</translation>
    </message>
    <message>
        <source>Time Low</source>
        <translation>低壓時間</translation>
    </message>
    <message>
        <source>PH</source>
        <translation>PH</translation>
    </message>
    <message>
        <source>PaCO2</source>
        <translation>PaCO2</translation>
    </message>
    <message>
        <source>PaO2</source>
        <translation>PaO2</translation>
    </message>
    <message>
        <source>SaO2</source>
        <translation>SaO2</translation>
    </message>
    <message>
        <source>HCO3</source>
        <translation>HCO3</translation>
    </message>
    <message>
        <source>BE</source>
        <translation>BE</translation>
    </message>
    <message>
        <source>PAaDO2</source>
        <translation>PAaDO2</translation>
    </message>
    <message>
        <source>Shunt</source>
        <translation>分流</translation>
    </message>
    <message>
        <source>Spo2</source>
        <translation>Spo2</translation>
    </message>
    <message>
        <source>EndTidalCO2</source>
        <translation>潮氣末二氧化碳</translation>
    </message>
    <message>
        <source>Respiratory rate</source>
        <translation>呼吸頻率</translation>
    </message>
    <message>
        <source>ET Size</source>
        <translation>氣管內管尺寸</translation>
    </message>
    <message>
        <source>ET Mark</source>
        <translation>氣管內管刻度</translation>
    </message>
    <message>
        <source>Cuff Pressure cmH2O ml</source>
        <translation>氣囊壓力 cmH2O ml</translation>
    </message>
    <message>
        <source>Breath Sound</source>
        <translation>呼吸音</translation>
    </message>
    <message>
        <source>PR</source>
        <translation>PR</translation>
    </message>
    <message>
        <source>BP SYS mmhg</source>
        <translation>收縮壓 mmhg</translation>
    </message>
    <message>
        <source>BP DIA mmhg</source>
        <translation>舒張壓 mmhg</translation>
    </message>
    <message>
        <source>Humidifier set</source>
        <translation>潮濕器設定</translation>
    </message>
    <message>
        <source>Humidifier temp.</source>
        <translation>潮濕器溫度</translation>
    </message>
    <message>
        <source>FiO2 analyzer</source>
        <translation>FiO2 分析儀</translation>
    </message>
    <message>
        <source>Pulse Oximeter</source>
        <translation>脈搏血氧儀</translation>
    </message>
    <message>
        <source>Minute ventilation</source>
        <translation>每分鐘通氣量</translation>
    </message>
    <message>
        <source>Max Pi</source>
        <translation>最大吸氣壓</translation>
    </message>
    <message>
        <source>Max Pe</source>
        <translation>最大吐氣壓</translation>
    </message>
    <message>
        <source>Index of rapid, shallow breathing</source>
        <translation>淺快呼吸指數</translation>
    </message>
    <message>
        <source>CVP</source>
        <translation>CVP</translation>
    </message>
    <message>
        <source>Con&apos;s level E.M.V</source>
        <translation>意識程度 E.M.V</translation>
    </message>
    <message>
        <source>pAaO2</source>
        <translation>pAaO2</translation>
    </message>
    <message>
        <source>realtime data</source>
        <translation>即時資料</translation>
    </message>
    <message>
        <source>alarm message</source>
        <translation>警報訊息</translation>
    </message>
    <message>
        <source>alarm settings</source>
        <translation>警報設定</translation>
    </message>
    <message>
        <source>monitor data</source>
        <translation>監測資料</translation>
    </message>
    <message>
        <source>text message</source>
        <translation>文字訊息</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>mv settings</source>
        <translation>呼吸器設定</translation>
    </message>
    <message>
        <source>extends</source>
        <translation>延伸資料</translation>
    </message>
    <message>
        <source>measure data</source>
        <translation>量測資料</translation>
    </message>
    <message>
        <source>extendItems</source>
        <translation>延伸項目</translation>
    </message>
    <message>
        <source>status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>import datetime</source>
        <translation>匯入時間</translation>
    </message>
    <message>
        <source>upload time</source>
        <translation>上傳時間</translation>
    </message>
    <message>
        <source>update time</source>
        <translation>更新時間</translation>
    </message>
    <message>
        <source>log</source>
        <translation>紀錄</translation>
    </message>
    <message>
        <source>central message</source>
        <translation>中央訊息</translation>
    </message>
</context>
</TS>
