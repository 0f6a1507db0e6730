/*
 * Pads the displayed number to two digits by changing the prefix on value changes, and makes the
 * class known to the form loader.
 */
#include "ScheduleSettingSpinBox.h"

#include <AppUiLoader.h>

ScheduleSettingSpinBox::ScheduleSettingSpinBox(QWidget *parent) : QSpinBox(parent)
{
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &ScheduleSettingSpinBox::setZero);
}

ScheduleSettingSpinBox::~ScheduleSettingSpinBox() = default;

void ScheduleSettingSpinBox::registerWithLoader()
{
    static const bool done = [] {
        AppUiLoader::registerClass<ScheduleSettingSpinBox>(QStringLiteral("ScheduleSettingSpinBox"));
        return true;
    }();
    Q_UNUSED(done)
}

void ScheduleSettingSpinBox::setZero(int value)
{
    // 9 shows as "09" and 10 as "10"; the prefix is display only, so value() stays the plain
    // number.
    setPrefix(value > 9 ? QString() : QStringLiteral("0"));
}
