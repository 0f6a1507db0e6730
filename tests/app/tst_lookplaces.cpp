// The places of the look that were fixed one by one, offscreen in both layouts
// with the dark theme installed as the log-in window installs it: the log-in
// window's icons, the address row of the device dialog, file choosers readable
// whatever window opens them, the About title band, the rule editor after
// "All", the import's result, the export's message, the sixteen layout with
// fewer cameras and the NDI manager's rows (the theme's controls:
// tst_lookcontrols; what depends on the screen's size: tst_lookscreen).
#include "LookCatalogue.h"
#include "LookChecks.h"
#include <ShownWords.h>

#include <CameraLabel.h>
#include <StackedWidgetView.h>
#include <ViewTestKit.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using namespace LookChecks;
using LookCatalogue::Shown;

class TstLookPlaces : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY2(LookCatalogue::useProgramFont(), qPrintable(appFamily())); }

    // Beside the fields: drawn shapes on a clear ground filling their labels,
    // not plain coloured squares. The log-in window shows a person and a
    // padlock, the first log-in's e-mail dialog an envelope and an envelope
    // with a tick, the forgotten-password dialog an envelope with a question
    // mark.
    void fieldIcons_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("log-in") << QStringLiteral("login") << QByteArray("labelUserName")
                                << QByteArray("labelPassword");
        QTest::newRow("e-mail") << QStringLiteral("emailSetting") << QByteArray("labelEmailSettingPic1")
                                << QByteArray("labelEmailSettingPic2");
        QTest::newRow("forgotten password") << QStringLiteral("forgotPassword") << QByteArray("label")
                                            << QByteArray();
    }
    void fieldIcons()
    {
        QFETCH(QString, window);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        Shown shown(window);
        QVERIFY(shown.widget());
        QList<QImage> pictures;
        for (const QByteArray &name : {first, second}) {
            if (name.isEmpty())
                continue;
            auto *label = shown.child<QLabel>(name.constData());
            QVERIFY2(label, name.constData());
            QVERIFY2(!label->pixmap(Qt::ReturnByValue).isNull(), name.constData());
            const QImage picture = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(picture.size(), label->size());
            int clear = 0;
            int blue = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    clear += qAlpha(p) == 0 ? 1 : 0;
                    blue += qAlpha(p) >= 200 && qBlue(p) > 150 && qRed(p) < 120 ? 1 : 0;
                }
            }
            const int all = picture.width() * picture.height();
            QVERIFY2(clear > all / 5 && blue > all / 5, qPrintable(QStringLiteral("%1: %2 clear, %3 blue of %4")
                                                                        .arg(QLatin1String(name))
                                                                        .arg(clear)
                                                                        .arg(blue)
                                                                        .arg(all)));
            pictures << picture;
        }
        if (pictures.size() == 2)
            QVERIFY(pictures[0] != pictures[1]);
        if (window == QLatin1String("login")) {
            // The padlock's keyhole: clear pixels inside its body, below the middle.
            const QImage &lock = pictures[1];
            QCOMPARE(qAlpha(lock.pixel(lock.width() / 2, lock.height() * 5 / 8)), 0);
            QCOMPARE(qAlpha(lock.pixel(lock.width() / 4, lock.height() * 5 / 8)), 255);
        } else {
            // Each envelope has its mark cut out of a solid body: clear pixels
            // inside the body's outline, which is solid at its lower corners.
            for (const QImage &envelope : pictures) {
                const int w = envelope.width();
                const int h = envelope.height();
                QCOMPARE(qAlpha(envelope.pixel(w / 8, h * 5 / 8)), 255);
                int cut = 0;
                for (int y = h / 4; y < h * 3 / 4; ++y)
                    for (int x = w / 4; x < w * 3 / 4; ++x)
                        cut += qAlpha(envelope.pixel(x, y)) < 128 ? 1 : 0;
                QVERIFY2(cut > 0, "no mark inside the envelope");
            }
        }
        if (window == QLatin1String("forgotPassword")) {
            // The question mark's dot: clear, with solid body on both sides,
            // and not the e-mail dialog's envelope.
            const QImage &question = pictures[0];
            const int w = question.width();
            const int h = question.height();
            QVERIFY(qAlpha(question.pixel(w / 2, h * 99 / 144)) < 128);
            QCOMPARE(qAlpha(question.pixel(w * 3 / 8, h * 99 / 144)), 255);
            QCOMPARE(qAlpha(question.pixel(w * 5 / 8, h * 99 / 144)), 255);
            QFETCH_GLOBAL(int, resolution);
            const QImage mail(resolution == 1080 ? QStringLiteral(":/picture/Picture/login_mail.png")
                                                 : QStringLiteral(":/picture720p/Picture_720p/login_mail.png"));
            QVERIFY(!mail.isNull());
            QVERIFY(mail.convertToFormat(QImage::Format_ARGB32) != question);
        }
    }

    // The IP / Hostname choice keeps a gap above the address field.
    void addressRow()
    {
        QFETCH_GLOBAL(int, resolution);
        Shown shown(QStringLiteral("deviceAdd"), resolution);
        QVERIFY(shown.widget());
        auto *ip = shown.child<QRadioButton>("radioIP");
        auto *address = shown.child<QLineEdit>("lineEditCameraIP");
        QVERIFY(ip && address);
        const int gap = address->mapTo(shown.widget(), QPoint(0, 0)).y() -
                        ip->mapTo(shown.widget(), QPoint(0, ip->height())).y();
        QVERIFY2(gap >= (resolution == 1080 ? 8 : 5), qPrintable(QString::number(gap)));
    }

    // The chooser's labels and buttons are light on its dark ground although
    // the window that opened it makes its own texts dark.
    void fileChooser()
    {
        Shown shown(QStringLiteral("fileChooser"));
        QVERIFY(shown.widget());
        auto *chooser = qobject_cast<QFileDialog *>(shown.widget());
        QVERIFY(chooser);
        QVERIFY(chooser->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(chooser->palette().color(QPalette::Window).lightness(), QColor(0x1a, 0x1a, 0x1a).lightness());
        int labels = 0;
        for (QLabel *label : chooser->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            QVERIFY2(label->palette().color(QPalette::WindowText).lightness() >= 200,
                     qPrintable(label->text()));
            ++labels;
        }
        QVERIFY(labels >= 2);
        int buttons = 0;
        for (QPushButton *button : chooser->findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            const QImage image = button->grab().toImage();
            QVERIFY2(lightPixels(image, image.rect(), 200) >= 10, qPrintable(button->text()));
            ++buttons;
        }
        QVERIFY(buttons >= 2);
        // The list's size, type and date texts show whole.
        auto *list = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list && list->isVisible());
        QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
        const QFontMetrics metrics(list->font());
        const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        // The folder model fills sizes and dates from a thread of its own, late
        // on a busy machine: the columns follow them.
        int cells = 0;
        QString cut;
        auto allFit = [&] {
            cells = 0;
            cut.clear();
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                for (int column = 1; column < list->model()->columnCount(list->rootIndex()); ++column) {
                    if (list->isColumnHidden(column))
                        continue;
                    const QString text = list->model()->index(row, column, list->rootIndex()).data().toString();
                    const int need = metrics.horizontalAdvance(text) + margin;
                    if (need > list->columnWidth(column) && cut.isEmpty())
                        cut = QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(need).arg(
                            list->columnWidth(column));
                    ++cells;
                }
            }
            return cut.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(allFit(), qPrintable(cut), 10000);
        QVERIFY(cells >= 3);
    }

    // The title band runs the whole width of the About window.
    void aboutTitleBand()
    {
        Shown shown(QStringLiteral("about"));
        QVERIFY(shown.widget());
        auto *title = shown.child<QLabel>("labelTitle");
        QVERIFY(title);
        QCOMPARE(title->width(), shown.widget()->width());
        const QImage image = title->grab().toImage();
        const int y = image.height() / 2;
        const QRgb left = image.pixel(2, y);
        const QRgb right = image.pixel(image.width() - 3, y);
        QVERIFY2(lightness(right) > lightness(qRgb(0x1a, 0x1a, 0x1a)) + 8,
                 qPrintable(QColor(right).name()));
        QVERIFY2(qAbs(lightness(left) - lightness(right)) <= 4,
                 qPrintable(QColor(left).name() + QLatin1Char(' ') + QColor(right).name()));
    }

    // With "All" the remaining rows stay together at the top, the buttons at
    // the bottom, and the editor covers its list.
    void ruleEditorAll()
    {
        Shown shown(QStringLiteral("ruleEditorAll"));
        QVERIFY(shown.widget());
        QWidget *editor = shown.window.above;
        QVERIFY(editor);
        QVERIFY(editor->width() >= shown.widget()->width());
        QVERIFY(editor->height() >= shown.widget()->height());
        auto *firmware = shown.child<QWidget>("checkBox_Firmware");
        auto *all = shown.child<QRadioButton>("rbtnAll");
        auto *save = shown.child<QWidget>("btnSave");
        QVERIFY(firmware && all && save);
        QVERIFY(all->isChecked());
        auto *layout = editor->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"));
        QVERIFY(layout);
        const int spacing = layout->spacing();
        // Conditions, line, target row: one spacing apart (give or take the
        // rows' own heights), not spread over the free height.
        const QPoint radioTop = all->mapTo(editor, QPoint(0, 0));
        const QPoint conditionsTop = firmware->mapTo(editor, QPoint(0, 0));
        const int gridToRadio = radioTop.y() - conditionsTop.y();
        QVERIFY2(gridToRadio <= 4 * (firmware->height() + spacing) + spacing,
                 qPrintable(QString::number(gridToRadio)));
        const int radioToSave = save->mapTo(editor, QPoint(0, 0)).y() - radioTop.y();
        QVERIFY2(radioToSave > editor->height() / 3, qPrintable(QString::number(radioToSave)));
    }

    // The import's result shows every line without scrolling.
    void importResult()
    {
        Shown shown(QStringLiteral("importResult"));
        QVERIFY(shown.widget());
        auto *area = shown.child<QScrollArea>("scrollArea_2");
        auto *label = shown.child<QLabel>("labelMessageText");
        QVERIFY(area && label);
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
        QVERIFY(label->height() <= area->viewport()->height());
        QVERIFY2(labelProblem(label).isEmpty(), qPrintable(labelProblem(label)));
        QVERIFY(label->text().count(QLatin1Char('\n')) >= 9);
    }

    // The export's message keeps a margin on both sides and shows the path.
    void exportDone()
    {
        QFETCH_GLOBAL(int, resolution);
        const int margin = resolution == 1080 ? 15 : 9;
        Shown shown(QStringLiteral("exportDone"), resolution);
        QVERIFY(shown.widget());
        auto *label = shown.child<QLabel>("labelMessageText");
        QVERIFY(label);
        QVERIFY(label->contentsRect().left() >= margin);
        QVERIFY(label->width() - label->contentsRect().right() - 1 >= margin);
        QVERIFY(shownWords(label->text())
                    .contains(QDir::toNativeSeparators(LookCatalogue::exportedPath()).section('/', -1)));
        QVERIFY2(labelProblem(label).isEmpty(), qPrintable(labelProblem(label)));
    }

    // "Public" and five groups of the operator's: the manager shows five rows
    // whole and the sixth by its scroll bar, a row at a time, never a row in
    // part.
    void ndiManagerRows()
    {
        Shown shown(QStringLiteral("ndiManager"));
        QVERIFY(shown.widget());
        auto *table = shown.child<QTableWidget>("tableWidgetGroup");
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 6);
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QTRY_COMPARE(wholeRows(table), 5);
        QScrollBar *bar = table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        for (;;) {
            const QStringList cut = cutRows(table);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("at %1: ").arg(bar->value()) + cut.join("; ")));
            if (bar->value() == bar->maximum())
                break;
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        QCOMPARE(wholeRows(table), 5);
    }

    // Five cameras in the sixteen layout are five tiles of the grid: the empty
    // cells keep blank tiles, every tile is the same size and about 16:9.
    void sixteenWithFewCameras()
    {
        Shown shown(QStringLiteral("sixteenView"));
        QVERIFY(shown.widget());
        auto *view = shown.widget()->findChild<StackedWidgetView *>();
        QVERIFY(view);
        const QList<CameraLabel *> tiles = view->viewForm().sixteenCameraLabels;
        QCOMPARE(tiles.size(), 16);
        QTRY_VERIFY(tiles.at(4)->isVisible() && tiles.at(4)->cameraItem() && !tiles.at(5)->cameraItem());
        // Rows and columns share the page's pixels: a pixel of difference.
        const QSize size = tiles.first()->size();
        for (CameraLabel *tile : tiles) {
            QVERIFY2(qAbs(tile->width() - size.width()) <= 1 && qAbs(tile->height() - size.height()) <= 1,
                     qPrintable(tile->objectName()));
        }
        // Row by row: the last empty cell sits in the bottom right.
        QVERIFY(tiles.at(15)->geometry().top() > tiles.at(11)->geometry().bottom());
        QVERIFY(tiles.at(15)->geometry().left() > tiles.at(14)->geometry().right());
        const double ratio = double(size.width()) / size.height();
        QVERIFY2(ratio > 16.0 / 9 * 0.9 && ratio < 16.0 / 9 * 1.1, qPrintable(QString::number(ratio)));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookPlaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookplaces.moc"
