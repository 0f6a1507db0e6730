/*
 * Each constructor here raises its class's counter, so a counter that stays at 0 shows that no
 * object of the host's class was made.
 */
#include "HostLookalikes.h"

// TemplateUtil moves this to 1001 when it creates an instance and back to 1000 when the last
// holder releases it.
int instObjCnt = 1000;

int DialogShowMessage::constructed = 0;
int CustComboBox::constructed = 0;
int OrvenaDLLObject::constructed = 0;

DialogShowMessage::DialogShowMessage(QWidget *parent) : QDialog(parent)
{
    ++constructed;
}

void DialogShowMessage::setTitleText(const QString &text)
{
    setWindowTitle(text);
}

void DialogShowMessage::setMessageText(const QString &text)
{
    setToolTip(text);
}

CustComboBox::CustComboBox(QWidget *parent) : QComboBox(parent)
{
    ++constructed;
}

OrvenaDLLObject::OrvenaDLLObject(QObject *parent) : QObject(parent)
{
    ++constructed;
}

template class TemplateUtil<OrvenaDLLObject>;
