#pragma once
// The printer and its dialog. They need Qt Print Support, whose loading cost
// every start before its first paint: on Linux they are a module, loaded at
// the first print (see the top CMakeLists.txt); elsewhere they are linked in.

#include <QPageLayout>
#include <QString>

#include <memory>

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace kivora {

class PrinterCode {
public:
    // Whether the system has a printer to print on.
    virtual bool HasPrinter() const = 0;
    // A printer at its high resolution, set up for `layout` and the document's name.
    virtual std::unique_ptr<QPagedPaintDevice> MakePrinter(const QPageLayout& layout, const QString& docName) const = 0;
    // The dots per inch `printer` (one MakePrinter made) paints at.
    virtual int Resolution(QPagedPaintDevice& printer) const = 0;
    // The print dialog of `printer`.
    virtual std::unique_ptr<QDialog> MakeDialog(QPagedPaintDevice& printer, QWidget* parent) const = 0;

protected:
    ~PrinterCode() = default;
};

// The code, loaded on the first call; null (the reason on standard error)
// when the module cannot be loaded.
const PrinterCode* ThePrinterCode();

// What the module (or the program, where it is linked in) holds.
const PrinterCode& PrinterCodeItself();

} // namespace kivora
