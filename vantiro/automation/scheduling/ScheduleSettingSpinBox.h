#pragma once

#include <QSpinBox>

// The hour or minute field of the schedule editor: always two digits ("07",
// "23"), by a "0" prefix below 10. The editor's form creates it by class name
// "ScheduleSettingSpinBox"; range and alignment come from the form.
class ScheduleSettingSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit ScheduleSettingSpinBox(QWidget *parent = nullptr);
    ~ScheduleSettingSpinBox() override;

    // Registers the class with the form loader (once; safe to call often).
    static void registerWithLoader();

public slots:
    void setZero(int value);
};
