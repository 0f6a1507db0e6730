// A web page saved, or printed into a PDF file, by the path given; printed
// into bytes handed back, it writes nothing (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QPageLayout>
#include <QWebEnginePage>

void keep(QWebEnginePage &page, const QString &path)
{
    page.printToPdf(path); // expect: QWebEnginePage::printToPdf in keep
    page.printToPdf(path, QPageLayout()); // expect: QWebEnginePage::printToPdf
    page.save(path); // expect: QWebEnginePage::save
    page.save(path, QWebEngineDownloadItem::SingleHtmlSaveFormat); // expect: QWebEnginePage::save
    page.printToPdf([](const QByteArray &pdf) { (void)pdf; });
    page.toHtml([](const QString &html) { (void)html; });
}
