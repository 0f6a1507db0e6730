<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>DialogBindMedicalInfo</name>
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
        <source>Warning Remind</source>
        <translation>경고 알림</translation>
    </message>
    <message>
        <source>Binding Setting</source>
        <translation>연동 설정</translation>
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
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Save medical setting failed!</source>
        <translation>의료 설정을 저장하지 못했습니다!</translation>
    </message>
    <message>
        <source>Update medical data failed!</source>
        <translation>의료 데이터를 업데이트하지 못했습니다!</translation>
    </message>
</context>
<context>
    <name>DialogBindMedicalInfoForm</name>
    <message>
        <source>Medical Setting</source>
        <translation>의료 설정</translation>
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
        <source>Warning Remind</source>
        <translation>경고 알림</translation>
    </message>
    <message>
        <source>Binding Setting</source>
        <translation>연동 설정</translation>
    </message>
</context>
<context>
    <name>DialogBindSetting</name>
    <message>
        <source>Select</source>
        <translation>선택</translation>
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
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Save binding setting failed!</source>
        <translation>연동 설정을 저장하지 못했습니다!</translation>
    </message>
</context>
<context>
    <name>DialogBindSettingForm</name>
    <message>
        <source>Binding Setting</source>
        <translation>연동 설정</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>구역</translation>
    </message>
    <message>
        <source>Bed</source>
        <translation>병상</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>DialogShowMessageForm</name>
    <message>
        <source>Title</source>
        <translation>제목</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>메시지</translation>
    </message>
    <message>
        <source>CheckBox</source>
        <translation>확인란</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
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
        <translation>의료 데이터를 업데이트하지 못했습니다!</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>구역</translation>
    </message>
    <message>
        <source>Bed</source>
        <translation>병상</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>Anamnesis</source>
        <translation>병력</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
</context>
<context>
    <name>OrvenaSQLServerHandler</name>
    <message>
        <source>Connect Orvena SQL Server failed!</source>
        <translation>Orvena SQL Server에 연결하지 못했습니다!</translation>
    </message>
    <message>
        <source>No data exist!</source>
        <translation>데이터가 없습니다!</translation>
    </message>
    <message>
        <source>Execute SQL failed!</source>
        <translation>SQL을 실행하지 못했습니다!</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>data time</source>
        <translation>데이터 시간</translation>
    </message>
    <message>
        <source>op id</source>
        <translation>작업자 ID</translation>
    </message>
    <message>
        <source>patient id</source>
        <translation>환자 ID</translation>
    </message>
    <message>
        <source>id source</source>
        <translation>ID 출처</translation>
    </message>
    <message>
        <source>location</source>
        <translation>위치</translation>
    </message>
    <message>
        <source>device</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>save type</source>
        <translation>저장 유형</translation>
    </message>
    <message>
        <source>vip ip</source>
        <translation>VIP IP 주소</translation>
    </message>
    <message>
        <source>serialnum</source>
        <translation>일련번호</translation>
    </message>
    <message>
        <source>O2 equipment</source>
        <translation>산소 장비</translation>
    </message>
    <message>
        <source>Ventilation type</source>
        <translation>환기 유형</translation>
    </message>
    <message>
        <source>Tidal Volume Set</source>
        <translation>일회 호흡량 설정</translation>
    </message>
    <message>
        <source>Tidal Volume monitor</source>
        <translation>일회 호흡량 측정</translation>
    </message>
    <message>
        <source>Ventilation Rate Set</source>
        <translation>환기 횟수 설정</translation>
    </message>
    <message>
        <source>Ventilation Rate monitor</source>
        <translation>환기 횟수 측정</translation>
    </message>
    <message>
        <source>Inspiratory Time</source>
        <translation>흡기 시간</translation>
    </message>
    <message>
        <source>I:E ratio</source>
        <translation>I:E 비율</translation>
    </message>
    <message>
        <source>Flow</source>
        <translation>유량</translation>
    </message>
    <message>
        <source>Minute Volume set</source>
        <translation>분당 환기량 설정</translation>
    </message>
    <message>
        <source>Minute Volume total</source>
        <translation>분당 환기량 합계</translation>
    </message>
    <message>
        <source>Peak Pressure</source>
        <translation>최고 압력</translation>
    </message>
    <message>
        <source>Plateau Pressure</source>
        <translation>플래토 압력</translation>
    </message>
    <message>
        <source>Mean Pressure</source>
        <translation>평균 압력</translation>
    </message>
    <message>
        <source>Peep pressure</source>
        <translation>PEEP 압력</translation>
    </message>
    <message>
        <source>Pressure PS</source>
        <translation>압력 지지 PS</translation>
    </message>
    <message>
        <source>Pressure PC</source>
        <translation>압력 조절 PC</translation>
    </message>
    <message>
        <source>E sense</source>
        <translation>호기 감지</translation>
    </message>
    <message>
        <source>rise time</source>
        <translation>상승 시간</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>온도</translation>
    </message>
    <message>
        <source>FiO2%</source>
        <translation>FiO2%</translation>
    </message>
    <message>
        <source>Low M.V alarm</source>
        <translation>낮은 분당 환기량 경보</translation>
    </message>
    <message>
        <source>Paw alarm</source>
        <translation>기도압 경보</translation>
    </message>
    <message>
        <source>sensitivity pressure</source>
        <translation>압력 감도</translation>
    </message>
    <message>
        <source>sensitivity flow</source>
        <translation>유량 감도</translation>
    </message>
    <message>
        <source>Pressure High</source>
        <translation>고압</translation>
    </message>
    <message>
        <source>Pressure Low</source>
        <translation>저압</translation>
    </message>
    <message>
        <source>Time High</source>
        <translation>고압 시간</translation>
    </message>
    <message>
        <source>Time Low</source>
        <translation>저압 시간</translation>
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
        <translation>션트</translation>
    </message>
    <message>
        <source>Spo2</source>
        <translation>Spo2</translation>
    </message>
    <message>
        <source>EndTidalCO2</source>
        <translation>호기말 이산화탄소</translation>
    </message>
    <message>
        <source>Respiratory rate</source>
        <translation>호흡수</translation>
    </message>
    <message>
        <source>ET Size</source>
        <translation>기관내관 크기</translation>
    </message>
    <message>
        <source>ET Mark</source>
        <translation>기관내관 눈금</translation>
    </message>
    <message>
        <source>Cuff Pressure cmH2O ml</source>
        <translation>커프 압력 cmH2O ml</translation>
    </message>
    <message>
        <source>Breath Sound</source>
        <translation>호흡음</translation>
    </message>
    <message>
        <source>PR</source>
        <translation>PR</translation>
    </message>
    <message>
        <source>BP SYS mmhg</source>
        <translation>수축기 혈압 mmhg</translation>
    </message>
    <message>
        <source>BP DIA mmhg</source>
        <translation>이완기 혈압 mmhg</translation>
    </message>
    <message>
        <source>Humidifier set</source>
        <translation>가습기 설정</translation>
    </message>
    <message>
        <source>Humidifier temp.</source>
        <translation>가습기 온도</translation>
    </message>
    <message>
        <source>FiO2 analyzer</source>
        <translation>FiO2 분석기</translation>
    </message>
    <message>
        <source>Pulse Oximeter</source>
        <translation>맥박 산소측정기</translation>
    </message>
    <message>
        <source>Minute ventilation</source>
        <translation>분당 환기량</translation>
    </message>
    <message>
        <source>Max Pi</source>
        <translation>최대 흡기압</translation>
    </message>
    <message>
        <source>Max Pe</source>
        <translation>최대 호기압</translation>
    </message>
    <message>
        <source>Index of rapid, shallow breathing</source>
        <translation>빠르고 얕은 호흡 지수</translation>
    </message>
    <message>
        <source>CVP</source>
        <translation>CVP</translation>
    </message>
    <message>
        <source>Con&apos;s level E.M.V</source>
        <translation>의식 수준 E.M.V</translation>
    </message>
    <message>
        <source>pAaO2</source>
        <translation>pAaO2</translation>
    </message>
    <message>
        <source>realtime data</source>
        <translation>실시간 데이터</translation>
    </message>
    <message>
        <source>alarm message</source>
        <translation>경보 메시지</translation>
    </message>
    <message>
        <source>alarm settings</source>
        <translation>경보 설정</translation>
    </message>
    <message>
        <source>monitor data</source>
        <translation>측정 데이터</translation>
    </message>
    <message>
        <source>text message</source>
        <translation>문자 메시지</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>mv settings</source>
        <translation>인공호흡기 설정</translation>
    </message>
    <message>
        <source>extends</source>
        <translation>추가 데이터</translation>
    </message>
    <message>
        <source>measure data</source>
        <translation>측정값</translation>
    </message>
    <message>
        <source>extendItems</source>
        <translation>추가 항목</translation>
    </message>
    <message>
        <source>status</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>import datetime</source>
        <translation>가져온 시간</translation>
    </message>
    <message>
        <source>upload time</source>
        <translation>업로드 시간</translation>
    </message>
    <message>
        <source>update time</source>
        <translation>업데이트 시간</translation>
    </message>
    <message>
        <source>log</source>
        <translation>기록</translation>
    </message>
    <message>
        <source>central message</source>
        <translation>중앙 메시지</translation>
    </message>
</context>
</TS>
