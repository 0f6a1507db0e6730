#include "DialogAboutPage.h"

#include <AppLog.h>
#include <Util.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {
std::atomic<int> created{0};
}

DialogAboutPage::DialogAboutPage(QWidget *parent) : QDialog(parent)
{
    ++created;
    setObjectName(QStringLiteral("DialogAboutPage"));
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("QDialog{background-color:#262626;} QLabel{color:#ffffff;}"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("Vantiro"), this);
    auto *version = new QLabel(tr("Version %1").arg(Util::versionText()), this);
    version->setObjectName(QStringLiteral("labelVersion"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    Util util;
    const double s = Util::getAppScale();
    util.setLanguageFont(name, 18 * s);
    util.setLanguageFont(version, 12 * s);
    util.setLanguageFont(close, 12 * s);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addWidget(close, 0, Qt::AlignCenter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(int(420 * s), int(220 * s));
    appLog(7, QStringLiteral("DialogAboutPage::DialogAboutPage"));
}

DialogAboutPage::~DialogAboutPage() = default;

int DialogAboutPage::createdCount()
{
    return created;
}
