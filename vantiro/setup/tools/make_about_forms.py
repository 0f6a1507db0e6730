#!/usr/bin/env python3
"""Writes the two forms of the About dialog (forms/DialogAboutPage.ui and
forms/DialogAboutPage_720p.ui) from one tree and two tables of sizes: the
720 values are the layout's own, not two thirds of the 1080 ones.

Run from anywhere: python3 vantiro/setup/tools/make_about_forms.py
"""
import argparse
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, '..', 'forms')

LAYOUTS = {
    'DialogAboutPage.ui': dict(
        width=655, height=588, title_height=45,
        title_sheet='QLabel{background-image:url(:/picture/Picture/1_bar.png);'
                    'background-repeat:repeat-x;color:#ffffff;padding-left:25px;}',
        panel_margins=(50, 20, 50, 0), panel=(500, 400), browser_margins=(0, 20, 0, 20),
        link_margins=(0, 20, 0, 0), rights_margins=(0, 16, 0, 17), fonts=(12, 14, 12, 11)),
    'DialogAboutPage_720p.ui': dict(
        width=415, height=400, title_height=30,
        title_sheet='QLabel{border-image:url(:/picture720p/Picture_720p/dialog_bar.png);'
                    'color:#ffffff;padding-left:15px;}',
        panel_margins=(32, 12, 32, 0), panel=(351, 286), browser_margins=(0, 20, 0, 20),
        link_margins=(0, 10, 0, 0), rights_margins=(0, 9, 0, 11), fonts=(8, 9, 7, 6)),
}

SITE = 'https://www.braxel.example/'

DOCUMENT = f'''<html><head><meta name="qrichtext" content="1" /></head><body>
<p>Vantiro</p>
<p>Vantiro, its documentation and its pictures are the intellectual property of Braxel Corporation and are
protected by copyright law and international treaties. The program is licensed to you, not sold.</p>
<p>Third-party software. Parts of this program use the following software, each under its own licence:</p>
<ul>
<li>Qt 5, under the GNU Lesser General Public License version 3 (LGPL 3). The program uses the Qt libraries
of the system, which can be replaced by other builds of the same version.</li>
<li>Libraries of the FFmpeg project (libavformat, libavcodec, libavutil, libswscale and libswresample),
under the GNU Lesser General Public License version 2.1 (LGPL 2.1), as the system provides them.</li>
<li>7-Zip: the system's 7za program, run as a program of its own, under the GNU Lesser General Public
License version 2.1 and the BSD 3-clause licence.</li>
<li>libyuv, under the BSD 3-clause licence.</li>
<li>libjpeg-turbo, under its BSD-style licences (the modified 3-clause BSD licence and the licence of the
Independent JPEG Group).</li>
<li>zlib, under the zlib licence.</li>
</ul>
<p>The source code and the licence texts of these parts are available from their projects and from the
distribution that installed them.</p>
<p>Warning: this program is protected by copyright law and international treaties. Unauthorised reproduction
or distribution of this program, or of any part of it, may result in severe civil and criminal penalties,
and will be prosecuted to the maximum extent possible under the law.</p>
<p>Braxel, Vantiro and Lumavex are trademarks of Braxel Corporation. All other product and company names
are trademarks or registered trademarks of their respective holders.</p>
<p>Terms &amp; Conditions</p>
<p>By installing or using this program you agree to these terms. You may use the program to manage, watch
and control the cameras and sources that you are entitled to operate.</p>
<p>Accounts. You are responsible for the accounts of the program and of your cameras, and for keeping their
passwords secret. Exported device lists hold the log-in accounts and passwords of your cameras in plain text:
keep such files in a safe place and delete them when they are no longer needed.</p>
<p>Usage statistics. The program sends usage statistics only when you have agreed to it, and you can
withdraw that agreement at any time. They are not anonymous: each event names this computer by its host name.
The Privacy Policy on the System page of Setup says what is sent and where.</p>
<p>No warranty. The program is provided "as is", without warranty of any kind, express or implied, including
the warranties of merchantability, fitness for a particular purpose and non-infringement.</p>
<p>Limitation of liability. To the extent permitted by law, Braxel Corporation is not liable for any damage
arising from the use of the program or from the inability to use it, including lost recordings and
interrupted operation.</p>
<p>Changes to This Terms and Conditions</p>
<p>Braxel Corporation may update these terms from time to time. The current version is published at
<a href="{SITE}">www.braxel.example</a>; changes take effect when they are published there.</p>
</body></html>'''

# One line: line breaks inside the form's string would not read as spaces.
DOCUMENT = ' '.join(DOCUMENT.split('\n'))

LINK = (f'<a href="{SITE}"><span style=" text-decoration: underline; color:#2199eb;">'
        'www.braxel.example</span></a>')
RIGHTS = 'Copyright \u00a9 2024 Braxel Corporation. All rights reserved.'


def margins(values, indent):
    names = ('leftMargin', 'topMargin', 'rightMargin', 'bottomMargin')
    pad = ' ' * indent
    return ''.join(f'{pad}<property name="{n}"><number>{v}</number></property>\n' for n, v in zip(names, values))


def size(name, w, h, indent):
    pad = ' ' * indent
    return f'{pad}<property name="{name}"><size><width>{w}</width><height>{h}</height></size></property>\n'


def font(size, indent):
    return ' ' * indent + f'<property name="font"><font><pointsize>{size}</pointsize></font></property>\n'


def form(v):
    # The sizes the dialog gives its fonts, so that the form's size hint at
    # load time is that of the finished window.
    body, title, link, rights = v['fonts']
    w, h = v['width'], v['height']
    pw, ph = v['panel']
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>DialogAboutPageForm</class>
 <widget class="QWidget" name="DialogAboutPageForm">
  <property name="geometry"><rect><x>0</x><y>0</y><width>{w}</width><height>{h}</height></rect></property>
{size("minimumSize", w, h, 2)}  <property name="styleSheet"><string notr="true">QWidget{{background-color:#1a1a1a;}}</string></property>
  <layout class="QVBoxLayout" name="verticalLayout">
   <property name="spacing"><number>0</number></property>
{margins((0, 0, 0, 0), 3)}   <item>
    <widget class="QScrollArea" name="scrollArea">
     <property name="frameShape"><enum>QFrame::NoFrame</enum></property>
     <property name="widgetResizable"><bool>true</bool></property>
     <widget class="QWidget" name="scrollAreaWidgetContents">
      <layout class="QVBoxLayout" name="verticalLayout_2">
       <property name="spacing"><number>0</number></property>
{margins((0, 0, 0, 0), 7)}       <item>
        <widget class="QLabel" name="labelTitle">
{font(title, 9)}{size("minimumSize", 0, v["title_height"], 9)}{size("maximumSize", 16777215, v["title_height"], 9)}         <property name="styleSheet"><string notr="true">{escape(v["title_sheet"])}</string></property>
         <property name="text"><string>About</string></property>
        </widget>
       </item>
       <item>
        <layout class="QVBoxLayout" name="verticalLayout_4">
         <property name="spacing"><number>0</number></property>
{margins(v["panel_margins"], 9)}         <item>
          <widget class="QWidget" name="widget" native="true">
{size("minimumSize", pw, ph, 11)}           <property name="styleSheet"><string notr="true">QWidget{{background-color:#313131;}}</string></property>
           <layout class="QVBoxLayout" name="verticalLayout_3">
            <property name="spacing"><number>0</number></property>
{margins(v["browser_margins"], 12)}            <item>
             <widget class="QTextBrowser" name="textBrowser">
{font(body, 14)}              <property name="styleSheet"><string notr="true">QTextBrowser{{color:#ffffff;background-color:#313131;border:none;}}</string></property>
              <property name="frameShape"><enum>QFrame::NoFrame</enum></property>
              <property name="horizontalScrollBarPolicy"><enum>Qt::ScrollBarAlwaysOff</enum></property>
              <property name="html"><string>{escape(DOCUMENT)}</string></property>
              <property name="openExternalLinks"><bool>true</bool></property>
             </widget>
            </item>
           </layout>
          </widget>
         </item>
        </layout>
       </item>
       <item>
        <layout class="QHBoxLayout" name="horizontalLayout">
         <property name="spacing"><number>0</number></property>
{margins(v["link_margins"], 9)}         <item>
          <widget class="QLabel" name="labelBraxelDotCom">
{font(link, 11)}           <property name="styleSheet"><string notr="true">QLabel{{color:#1ea5ff;}}</string></property>
           <property name="text"><string notr="true">{escape(LINK)}</string></property>
           <property name="textFormat"><enum>Qt::RichText</enum></property>
           <property name="alignment"><set>Qt::AlignCenter</set></property>
           <property name="openExternalLinks"><bool>true</bool></property>
          </widget>
         </item>
        </layout>
       </item>
       <item>
        <layout class="QHBoxLayout" name="horizontalLayout_2">
         <property name="spacing"><number>0</number></property>
{margins(v["rights_margins"], 9)}         <item>
          <widget class="QLabel" name="labelBraxelRight">
{font(rights, 11)}           <property name="sizePolicy"><sizepolicy hsizetype="Ignored" vsizetype="Preferred"><horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>
           <property name="styleSheet"><string notr="true">QLabel{{color:#8c8c8c;}}</string></property>
           <property name="text"><string>{escape(RIGHTS)}</string></property>
           <property name="alignment"><set>Qt::AlignCenter</set></property>
           <property name="wordWrap"><bool>true</bool></property>
          </widget>
         </item>
        </layout>
       </item>
      </layout>
     </widget>
    </widget>
   </item>
  </layout>
 </widget>
 <resources/>
 <connections/>
</ui>
'''


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, values in LAYOUTS.items():
        with open(os.path.join(folder, name), 'w', encoding='utf-8') as out:
            out.write(form(values))


if __name__ == '__main__':
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--out', default=FORMS, help='folder to write the forms into (default: forms/)')
    main(parser.parse_args().out)
