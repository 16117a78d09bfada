/*
 * Sends a print job to a printer through its dialog or, where none can be used, paints the same
 * job into a PDF file. ThePrinterCode supplies the printer support or null, and PrintOrSavePdf
 * picks the route from that and from HasPrinter. Both routes run job.paint within the call, so the
 * job may refer to the caller's locals.
 */
#include "ui/print_document.h"

#include "storage/file_io.h"
#include "ui/export_names.h"
#include "ui/printer_code.h"
#include "ui/toolkit/dialogs.h"

#ifdef KIVORA_PRINTER_MODULE_NAME
#include "storage/program_module.h"
#endif

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QPdfWriter>
#include <QStandardPaths>

namespace kivora {

using namespace toolkit;

const PrinterCode* ThePrinterCode()
{
#ifdef KIVORA_PRINTER_MODULE_NAME
    // A local static is set once, so a null from a failed load is kept too and later calls do not
    // try again.
    static const PrinterCode* const code = storage::ProgramModuleCode<PrinterCode>(
        QStringLiteral(KIVORA_PRINTER_MODULE_NAME), "kivora_printer");
    return code;
#else
    return &PrinterCodeItself();
#endif
}

void PrintOrSavePdf(QWidget* parent, const PrintJob& job, const QString& title)
{
    // Without the printer's code (a module missing) the PDF is offered, as where there is no printer.
    const PrinterCode* printers = ThePrinterCode();
    if (printers && printers->HasPrinter()) {
        const std::unique_ptr<QPagedPaintDevice> printer = printers->MakePrinter(job.layout, job.docName);
        const std::unique_ptr<QDialog> dialog = printers->MakeDialog(*printer, parent);
        dialog->setWindowTitle(job.dialogName);
        // Cancelling ends the whole call; the PDF route is not offered instead.
        if (!RunDialog(*dialog))
            return;
        if (!job.paint(*printer, printers->Resolution(*printer)))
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
        // The inner block destroys the writer, then the buffer under it, before pdf is read.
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
    // A failed paint skips the write, so nothing reaches path.
    if (reason.isEmpty())
        reason = storage::WriteWholeFile(path, pdf).reason;
    if (!reason.isEmpty())
        MsgBox(
            parent,
            QStringLiteral("PDF「%1」を保存できませんでした。\n理由: %2").arg(QDir::toNativeSeparators(path), reason),
            kOkOnly | kExclamation, title);
}

} // namespace kivora
