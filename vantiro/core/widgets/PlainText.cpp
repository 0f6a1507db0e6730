#include "PlainText.h"

#include <QLabel>
#include <QTextDocument>

QLabel *newPlainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void plainFormLabels(QWidget *form)
{
    if (!form)
        return;
    QList<QLabel *> labels = form->findChildren<QLabel *>();
    if (auto *own = qobject_cast<QLabel *>(form))
        labels.prepend(own);
    for (QLabel *label : qAsConst(labels)) {
        // A camera's or a user's name goes later into a label the form left
        // blank or filled with a placeholder: guessing would draw its markup.
        if (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))
            label->setTextFormat(Qt::PlainText);
    }
}
