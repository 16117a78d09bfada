#pragma once
// Form1, the tool's one window.
//
// Map of the window (front to back):
//   Text1(0..5)  the six number boxes       Com1     add the draw (default button; Tag = modified flag)
//   Text2        tally count N               VScroll1 spinner inside Text2, 0..9999
//   List1        the history, one DrawRecord per item, oldest first (the one copy of it)
//   List2        hidden sorted list, sorts a new draw's numbers
//   Frame1       Img1 and LabAbout           LabLogo, Lab1 (Alt+T to Text2)
//   LabSta       status line                 ShpBase  hatched chart panel
//   ShpGraph, LabTotal, LabNo(0..42)         bar, count label, number label of each column
//
// From input to result: a keystroke in a number box passes the digit filter
// (Text1_KeyPress), the box is checked (Text1_Change), Com1 adds the draw
// (AddDraw) and RefreshGraph tallies the latest N records (core/tally) and
// moves the bars (DrawGraph, core/chart). The files are read in Form_Load
// and written in Form_Unload (storage/).

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/history.h"
#include "core/tally.h"
#include "ui/toolkit.h"

namespace kivora {

class NumberRow;
class StatisticsWindow;
struct DrawsRead;

struct AppInfo {
    QString title = QStringLiteral("Kivora");
    QString folder; // the data folder: where kvr.ini and kvr.dat are written
    QString copyright;
    QString seedFolder; // a file the data folder lacks is read from here (empty: nowhere)
};

class Form1 : public toolkit::Window {
public:
    explicit Form1(AppInfo app);
    ~Form1() override;

    // Controls, named as the handlers use them (and as objectName: Text1_0 ..
    // Text1_5, LabNo_0 .. LabNo_42, ...). They belong to the window.
    toolkit::ListBox* List2;
    toolkit::VScrollBar* VScroll1;
    toolkit::Frame* Frame1;
    toolkit::Image* Img1;
    toolkit::Label* LabAbout;
    toolkit::TextBox* Text2;
    toolkit::ListBox* List1;
    toolkit::CommandButton* Com1;
    toolkit::TextBox* Text1[kNumbersPerDraw];
    toolkit::ControlArray<toolkit::Shape> ShpGraph;
    toolkit::Label* LabSta;
    toolkit::ControlArray<toolkit::Label> LabTotal;
    toolkit::Label* LabLogo;
    toolkit::ControlArray<toolkit::Label> LabNo;
    toolkit::Label* Lab1;
    toolkit::Shape* ShpBase;
    toolkit::Menu mMenu;
    toolkit::Menu mChartMenu; // right-click on the chart panel

    // Beyond the classic window, each invisible until asked for
    // (form1_access.cpp, form1_transfer.cpp).
    // The chart column under a point of the window, -1 for none: the strip
    // of the column's bar, count label, number label and the space above.
    int ColumnAt(int x, int y) const;
    // The tooltip of column k (0..42), as it stands now.
    QString ColumnTip(int column) const;
    // "07: 5回": what assistive technology reads for column k.
    QString ColumnSpoken(int column) const;
    // Offers the draws read from a text for adding (one question), adds them on Yes.
    void OfferDraws(const DrawsRead& read);
    // Reads the clipboard's draws in the background, then offers them.
    void PasteDraws();
    // A paste or drop is being read (one at a time), or its question is open.
    bool Importing() const { return import_ && import_->Running(); }
    // The status line and the chart panel as shown, at the device pixel ratio.
    QImage ChartImage();
    // The help window (form1_help.cpp): F1 opens it, or raises the one open.
    void ShowHelp();
    QWidget* HelpWindow() const { return help_; }
    // The status line and the chart on paper, or in a PDF where there is no
    // printer (form1_print.cpp).
    void PrintChart();

    // The history's two edits.
    void AddDraw();
    void DeleteSelectedDraw();
    // The selected record's six numbers, corrected in a dialog (form1_edit.cpp).
    void CorrectSelectedDraw();
    // The statistics window, opened or brought to the front (form1_statistics.cpp).
    void ShowStatistics();
    void RecountStatistics(); // with the chart, while the window is open
    // Every edit of the history is one step of these (form1_edit.cpp); the
    // modified flag says whether the stack stands where the file does.
    QUndoStack& HistoryEdits() { return edits_; }
    void UndoEdit();
    void RedoEdit();
    // Why a number box refused a number (form1_access.cpp).
    static QString RefusedNote(std::int32_t number, int heldBy);
    // Tally of the latest N draws, status line and chart.
    void RefreshGraph();
    void BuildGraph();
    void DrawGraph(const TallyTable& table);

    bool Modified() const { return !Com1->Tag().empty(); }
    // Writes kvr.dat from the history as the close does; false with the
    // reason in *error.
    bool SaveHistory(QString* error);

    // A termination signal (SIGTERM, SIGHUP, SIGINT) arrived: nobody may be
    // there to answer, so the settings and any unsaved draws are saved
    // without a question, then the program ends (status 1 when the draws
    // could not be saved).
    void EndOnSignal();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;
    void Form_SessionEnd(bool mayAsk, int& cancel) override;
    void Form_MouseUp(int button, int shift, float x, float y) override;
    void Form_OLEDragDrop(const QStringList& paths) override;
    QString Form_ToolTipText(int x, int y, QRect& area) override;

private:
    // Construction steps (form1_layout.cpp).
    void CreateWindowFrame();
    void CreateControls();
    void StackWindowedControls();
    void SetTabOrder();
    void CreateMenus();
    void ConnectHandlers();
    void ConnectEditing();    // form1_edit.cpp
    void ConnectStatistics(); // form1_statistics.cpp
    void ConnectHelp();       // form1_help.cpp

    // Handlers.
    void Com1_Click();
    void Text1_Change(int index);
    void Text1_KeyDown(int index, int keyCode, int shift);
    void Text1_KeyPress(int index, int& keyAscii);
    void Text1_LostFocus(int index);
    void Text2_Change();
    void Text2_KeyDown(int keyCode, int shift);
    void Text2_KeyPress(int& keyAscii);
    void VScroll1_Change();
    void List1_KeyUp(int keyCode, int shift);
    void List1_MouseUp(int button, int shift, float x, float y);
    void sMenu_Click(int index);
    void ShowDeleteMenu(int button);
    void List1_KeyDown(int keyCode, int shift);
    void mChartMenu_Click(int index);
    void SaveChartPicture();
    void CopyChartPicture();
    void SaveHistoryCsv();
    // Runs read off the event loop (its failure, when set, is told as one of
    // the named file), then offers what it read.
    using DrawReader = std::function<DrawsRead(const toolkit::WorkProgress& progress, QString* failure)>;
    void ImportDraws(const QString& file, DrawReader read);
    void List1_DblClick();
    void List1_EditKeyDown(int keyCode, int shift);

    // One record as the history holds it: the numbers the tally reads and,
    // for a line that is not in the tool's own form, its own text (empty:
    // made from the numbers).
    struct HistoryItem {
        DrawNumbers numbers;
        std::string text;
        bool operator==(const HistoryItem&) const = default;
    };
    class HistoryEdit; // form1_edit.cpp
    // Replaces the `count` records from `from` on by `items` as one step
    // that can be undone, and selects selectAfter. Either the same number
    // of records, or the records up to the end of the history.
    void EditHistory(int from, int count, std::vector<HistoryItem> items, int selectAfter);
    void ReplaceHistoryItems(int from, int count, const std::vector<HistoryItem>& items);
    std::vector<HistoryItem> HistoryItemsFrom(int from, int count = -1) const;
    // Appends draws read from a text (an import) as one step.
    void AppendDraws(const std::vector<DrawNumbers>& draws);

    // Names and descriptions for assistive technology, and the chart's
    // announcements after a tally (form1_access.cpp).
    static void InstallAccessibleFactory();
    void NameControlsForAccessibility();
    void AnnounceTally();
    // Tooltips on the boxes and the list, the empty list's hint, and why a
    // number was refused (form1_access.cpp).
    void DescribeControls();
    void TellRefused(int index, std::int32_t number, int heldBy);

    // The first-start placement: centred, 128 twips above the middle.
    void CentreWindow();

    // The count labels' font for a count of that many digits: their own
    // where it fits the column, else one narrowed to fit (made once).
    const QFont& CountFont(int digits);

    // The files.
    bool SaveFiles(bool mayTell);
    void LoadSettings();
    bool SaveSettings(QString* error);
    bool LoadHistory();
    RecordAt HistoryRecords() const; // the items of List1, read in place
    QString SettingsPath() const;
    QString HistoryPath() const;
    QString PathToRead(const QString& name) const;
    // A save of the named file that was cut short left a temporary file:
    // offer a finished one that is newer than the file, remove one the file
    // holds or one that may be cut short.
    void RecoverInterruptedSave(const QString& name);
    void ForgetReplacedFiles();

    AppInfo app_;
    std::unique_ptr<NumberRow> row_; // the rules of Text1(0..5) and Com1
    QUndoStack edits_;
    // What the tally reads of every item of List1 (TallyNumbersOf), in step
    // with it: the recount reads these, not the texts.
    std::vector<DrawNumbers> draws_;
    // The files that recovered leftovers replaced, kept as copies until the
    // files hold every line they held.
    struct KeptFile {
        QString name;
        QString path;
        QByteArray bytes;
    };
    std::vector<KeptFile> keptFiles_;
    bool loading_ = true;                           // Load has not finished: the files are only partly read
    std::array<QString, kHighestNumber> announced_; // the column texts last told to assistive technology
    QFont countFont_;                               // the count labels' own font
    QChar widestDigit_;                             // in that font
    int countDigitsThatFit_ = 0;                    // in a column, in that font
    std::map<int, QFont> narrowCountFonts_;         // by number of digits
    QString announcedStatus_;
    bool countChanging_ = false;                      // the tally-count box or its spinner asked for the tally
    QTimer announceSettled_;                          // the chart is told once the count has settled
    std::unique_ptr<toolkit::BackgroundWork> import_; // the paste or drop read last
    QPointer<StatisticsWindow> statistics_;           // open while it is shown
    QPointer<QWidget> help_;                          // the help window while it is open
};

} // namespace kivora
