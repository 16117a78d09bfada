/*
 * Implements PrinterCode on Qt Print Support and hands out one shared, stateless instance,
 * directly or through an exported C function when built as a module.
 */
#include "ui/printer_code.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace kivora {

namespace {

class QtPrinterCode final : public PrinterCode {
public:
    bool HasPrinter() const override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

    std::unique_ptr<QPagedPaintDevice> MakePrinter(const QPageLayout& layout, const QString& docName) const override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(layout);
        printer->setDocName(docName);
        return printer;
    }

    // The cast is unchecked, so the device must be a QPrinter, as MakePrinter returns.
    int Resolution(QPagedPaintDevice& printer) const override { return static_cast<QPrinter&>(printer).resolution(); }

    std::unique_ptr<QDialog> MakeDialog(QPagedPaintDevice& printer, QWidget* parent) const override
    {
        // The dialog keeps a pointer to the printer, which must outlive it.
        return std::make_unique<QPrintDialog>(&static_cast<QPrinter&>(printer), parent);
    }
};

} // namespace

const PrinterCode& PrinterCodeItself()
{
    static const QtPrinterCode code;
    return code;
}

} // namespace kivora

#ifdef KIVORA_PRINTER_MODULE
// C linkage keeps the name unmangled, to match the "kivora_printer" ThePrinterCode asks for.
extern "C" Q_DECL_EXPORT const kivora::PrinterCode* kivora_printer()
{
    return &kivora::PrinterCodeItself();
}
#endif
