#pragma once

#include <QComboBox>

// The camera selector: the program's combo-box look, and signals when its
// pop-up shows and hides.
class CameraComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CameraComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

signals:
    void isShowPopup();
    void isHidePopup();
};
