#include "ui/print_document.h"

#include "storage/file_io.h"
#include "ui/export_names.h"
#include "ui/toolkit/dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace kivora {

using namespace toolkit;

void PrintOrSavePdf(QWidget* parent, const PrintJob& job, const QString& title)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(job.layout);
        printer.setDocName(job.docName);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(job.dialogName);
        if (!RunDialog(dialog))
            return;
        if (!job.paint(printer, printer.resolution()))
            MsgBox(parent, QStringLiteral("「%1」を印刷できませんでした。").arg(job.docName), kOkOnly | kExclamation,
                   title);
        return;
    }

    const QString path = SaveFileName(parent, job.pdfCaption, ExportFolder(QStandardPaths::DocumentsLocation),
                                      DatedFileName(job.pdfPrefix, QStringLiteral("pdf")),
                                      QStringLiteral("PDF ファイル (*.pdf)"));
    if (path.isEmpty())
        return;
    QByteArray pdf;
    QString reason;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(job.docName);
        writer.setCreator(QStringLiteral("Kivora"));
        writer.setResolution(300);
        writer.setPageLayout(job.layout);
        if (!job.paint(writer, writer.resolution()))
            reason = QStringLiteral("PDF を作れませんでした");
    }
    if (reason.isEmpty())
        reason = storage::WriteWholeFile(path, pdf).reason;
    if (!reason.isEmpty())
        MsgBox(
            parent,
            QStringLiteral("PDF「%1」を保存できませんでした。\n理由: %2").arg(QDir::toNativeSeparators(path), reason),
            kOkOnly | kExclamation, title);
}

} // namespace kivora
