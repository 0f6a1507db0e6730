#pragma once

#include <QComboBox>

// A combo box whose pop-up can open above, left or right of it, and which
// announces when its pop-up shows and hides.
class CustComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Where the pop-up opens.
    enum PopupPosition
    {
        PopupAbove = 0,
        PopupLeft = 1,
        PopupRight = 2,
        PopupDefault = 3
    };

    explicit CustComboBox(QWidget *parent = nullptr);

    void setPopupPosition(int position) { popupPosition = position; }
    int getPopupPosition() const { return popupPosition; }
    void setShowText(bool on) { showText = on; }
    void setShowSelection(bool on) { showSelection = on; }
    // The sheet, plus rules that hide the text or the selection as set above.
    void setComboStyleSheet(const QString &sheet);

    void showPopup() override;
    void hidePopup() override;

signals:
    void isShowPopup();
    void isHidePopup();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int popupPosition = PopupDefault;
    bool showText = true;
    bool showSelection = true;
};
