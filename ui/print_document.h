#pragma once
// Printing a document of the window's: through the print dialog where the
// system has a printer; otherwise into a PDF whose name a save dialog asks,
// made in memory and written as the other exports are (an earlier PDF of
// that name stays whole unless the new one reached the disk).

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace kivora {

struct PrintJob {
    QString docName;    // the printer's and the PDF's title
    QString dialogName; // the print dialog's title
    QString pdfCaption; // the save dialog's title
    QString pdfPrefix;  // the proposed PDF's name before its date
    QPageLayout layout;
    // Paints the document on the device, at its resolution; false when it
    // could not be painted.
    std::function<bool(QPagedPaintDevice& device, int resolution)> paint;
};

// Messages are titled `title`.
void PrintOrSavePdf(QWidget* parent, const PrintJob& job, const QString& title);

} // namespace kivora
