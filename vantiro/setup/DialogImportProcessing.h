#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;

// The import's progress: "Importing" with turning dots and the current step
// ("Add device: 3/12 ") below. Window-modal, without a close button.
class DialogImportProcessing : public QDialog
{
    Q_OBJECT

public:
    explicit DialogImportProcessing(QWidget *parent = nullptr);
    ~DialogImportProcessing() override;

    void startProcessing(const QString &title, const QString &message);
    void setMessageText(const QString &text);
    QString shownText() const;
    // The dots' interval (1000 ms; tests shorten it).
    void setDotInterval(int ms) { timer.setInterval(ms); }

public slots:
    void handleProcessTimeOut();

private:
    void updateMessage();

    QLabel *labelTitleText = nullptr;
    QLabel *labelMessageText = nullptr;
    QTimer timer;
    QString message;
    QString stepText;
    int dotCount = 0;
};
