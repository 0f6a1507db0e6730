#include "DialogNDIGroupEdit.h"

DialogNDIGroupEdit::DialogNDIGroupEdit(QString name, QString remark, QWidget *parent, int editedUid)
    : QDialog(parent), name(std::move(name)), remark(std::move(remark)), editedUid(editedUid)
{
}

DialogNDIGroupEdit::~DialogNDIGroupEdit() = default;

void DialogNDIGroupEdit::setupFonts() {}

void DialogNDIGroupEdit::on_pushButtonOK_clicked()
{
    done(1);
}

void DialogNDIGroupEdit::on_pushButtonCancel_clicked()
{
    done(0);
}
