// Form1's event handlers and the routines they run.

#include "ui/form1.h"

#include "core/chart.h"
#include "core/history.h"
#include "core/runtime.h"
#include "storage/file_io.h"
#include "storage/history_file.h"
#include "storage/interrupted_save.h"
#include "storage/settings_file.h"
#include "ui/number_row.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QScopedValueRollback>

#include <algorithm>
#include <memory>

namespace kivora {

using namespace toolkit;

namespace {

const QString kVersionMessage = QStringLiteral(
    "設定ファイルのバージョンが違います。\r\n安全のため設定を初期化します。");
const QString kSaveQuestion = QStringLiteral("更新内容をデータファイルに保存しますか？");

std::string StdText(const TextBox* box)
{
    return box->Text().toStdString();
}

// Element i of a chart array, a copy of element 0 at its column's left,
// brought to the front and shown.
template <typename Control>
Control& LoadColumnElement(ControlArray<Control>& array, int i, std::int32_t left)
{
    array.Load(i);
    Control& element = array[i];
    element.setObjectName(array[0].objectName().chopped(1) + QString::number(i)); // "LabNo_0" -> "LabNo_7"
    element.SetLeft(left);
    element.ZOrder();
    element.SetVisible(true);
    return element;
}

} // namespace

// ---- Life cycle ----

void Form1::Form_Load()
{
    // The about text, made here from the design captions of the window
    // ("Version 1.01") and of LabAbout (the web address without its "h",
    // form1_layout.cpp) and from the program's title and copyright (AppInfo).
    LabAbout->SetCaption(app_.title + QStringLiteral("  ") + Caption() + QStringLiteral("\r\n") + app_.copyright
                         + QStringLiteral("\r\nh") + LabAbout->Caption());
    SetCaption(app_.title);
    Img1->SetPicture(windowIcon().pixmap(32, 32));

    CentreWindow();
    RecoverInterruptedSave(storage::kSettingsFileName);
    RecoverInterruptedSave(storage::kHistoryFileName);
    if (Ended())
        return; // a termination signal came while a question was open
    LoadSettings();
    KeepOnAScreen(); // a position saved on a larger screen, a monitor that is gone, another scale
    const bool historyRead = LoadHistory();
    loading_ = false;
    if (!historyRead) {
        End(1); // an unreadable history must never be overwritten
        return;
    }
    BuildGraph();
}

void Form1::Form_Activate()
{
    RefreshGraph();
}

void Form1::Form_QueryUnload(int& cancel, int /*unloadMode*/)
{
    if (!Modified())
        return;
    switch (MsgBox(this, kSaveQuestion, kYesNoCancel | kQuestion, app_.title)) {
    case kCancel: cancel = -1; break;
    case kNo: Com1->SetTag(""); break;
    default: break; // Yes: the history is written in Unload
    }
}

void Form1::Form_Unload(int& cancel)
{
    SetVisible(false);
    if (!SaveFiles(/*mayTell=*/true)) {
        // Every draw is still listed: the user can close again to retry, or answer No.
        SetVisible(true);
        cancel = -1;
        return;
    }
    ForgetReplacedFiles();
}

void Form1::Form_SessionEnd(bool mayAsk, int& cancel)
{
    // With someone to answer, the close question; without, the draws are
    // saved, since dropping them silently is never right.
    if (mayAsk) {
        Form_QueryUnload(cancel, kAppWindows);
        if (cancel)
            return;
    }
    if (SaveFiles(mayAsk))
        edits_.setClean(); // the file now holds the list: a later close need not ask
    else if (mayAsk)
        cancel = -1; // the logoff waits while the user sees to the folder
}

void Form1::EndOnSignal()
{
    if (loading_) {
        // A message box of the start is open. Nothing was typed yet, and
        // saving now would write settings that are not yet read: end only.
        End();
        QCoreApplication::exit(0);
        return;
    }
    EndSession(/*mayAsk=*/false);
    SetVisible(false);
    const bool saved = !Modified();
    if (saved)
        ForgetReplacedFiles();
    QCoreApplication::exit(saved ? 0 : 1);
}

// Writes the settings (in the normal window state) and, when modified, the
// history. A failure is told when mayTell; false when the history could
// not be written.
bool Form1::SaveFiles(bool mayTell)
{
    QString settingsError;
    const bool settingsSaved = WindowState() != kNormal || SaveSettings(&settingsError);
    QString historyError;
    const bool historySaved = !Modified() || SaveHistory(&historyError);
    if ((settingsSaved && historySaved) || !mayTell)
        return historySaved;

    // The path on a line of its own: a Windows one (AppData) with the
    // sentence around it is wider than the box, which would break the line.
    QString message;
    if (!settingsSaved)
        message += QStringLiteral("設定ファイルを保存できませんでした。\n「%1」\n理由: %2\n\n")
                       .arg(QDir::toNativeSeparators(SettingsPath()), settingsError);
    if (!historySaved)
        message += QStringLiteral("データファイルを保存できませんでした。\n「%1」\n理由: %2\n\n"
                                  "入力したデータは失われていません。\n"
                                  "保存先に書き込めることを確かめてから、もう一度閉じてください。")
                       .arg(QDir::toNativeSeparators(HistoryPath()), historyError);
    MsgBox(nullptr, message.trimmed(), kOkOnly | kExclamation, app_.title);
    return historySaved;
}

void Form1::CentreWindow()
{
    Centre(128);
}

// ---- The history's two edits ----

void Form1::AddDraw()
{
    List2->Clear();
    for (TextBox* box : Text1)
        List2->AddItem(StdText(box));
    std::array<std::string, kNumbersPerDraw> ascending;
    for (int i = 0; i < kNumbersPerDraw; ++i)
        ascending[std::size_t(i)] = List2->List(i);
    const int n = List1->ListCount();
    const std::string body = JoinRecordBody(ascending);
    // A draw is made on demand from its numbers (the item source); a body in another form keeps its text.
    const bool ownForm = IsDrawBody(body);
    EditHistory(n, 0, {{TallyNumbersOf(body), ownForm ? std::string() : MakeDrawRecord(n + 1, body)}}, n);
}

void Form1::DeleteSelectedDraw()
{
    const int index = List1->ListIndex();
    if (index >= 0)
        EditHistory(index, List1->ListCount() - index, HistoryItemsFrom(index + 1), -1);
}

// ---- Tally and chart ----

void Form1::RefreshGraph()
{
    SetEnabled(false);
    const std::int32_t recordCount = List1->ListCount();
    Tally tally = StartTally(recordCount, StdText(Text2));
    // Shown before the count: a long tally keeps the window painting.
    LabSta->SetCaption(QString::fromStdString(tally.caption));
    CountLatest(tally, draws_, [this](std::int32_t) { DoEvents(); });
    // Changed only where the range holds lines that are no draw.
    LabSta->SetCaption(QString::fromStdString(tally.caption));
    DrawGraph(tally.table);
    AnnounceTally();
    RecountStatistics();
    SetEnabled(true);
}

void Form1::BuildGraph()
{
    const std::int32_t barLeft = chart::FirstBarLeft(ShpGraph[0].Width());
    ShpGraph[0].SetLeft(barLeft);
    const std::int32_t countLeft = LabTotal[0].Left();
    const std::int32_t numberLeft = LabNo[0].Left();
    for (int i = 1; i < chart::kColumns; ++i) {
        LoadColumnElement(ShpGraph, i, chart::ColumnLeft(barLeft, i));
        LoadColumnElement(LabTotal, i, chart::ColumnLeft(countLeft, i));
        LoadColumnElement(LabNo, i, chart::ColumnLeft(numberLeft, i))
            .SetCaption(QString::fromStdString(FormatTwoDigits(i + 1)));
    }

    countFont_ = LabTotal[0].Font();
    const QFontMetricsF metrics(countFont_);
    widestDigit_ = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit_))
            widestDigit_ = QLatin1Char(digit);
    const qreal digitWidth = metrics.horizontalAdvance(widestDigit_);
    countDigitsThatFit_ = digitWidth > 0 ? int(chart::kPitch / digitWidth) : 1;
}

void Form1::DrawGraph(const TallyTable& table)
{
    // A count wider than its column (three digits and more) would run into
    // its neighbours: all such counts of this tally take one narrower font,
    // the one that fits the widest; the others keep the label's own.
    const std::int32_t largest = *std::max_element(table.counters.begin(), table.counters.end());
    const QFont& narrow = CountFont(int(QString::number(largest).size()));
    for (int k = 0; k < chart::kColumns; ++k) {
        const std::int32_t count = table.counters[std::size_t(k)];
        const std::int32_t h = chart::BarHeight(count, table.scale);
        toolkit::Shape& bar = ShpGraph[k];
        if (bar.Height() != h)
            bar.Move(bar.Left(), chart::BarTop(h), bar.Width(), h);
        const QString caption = QString::number(count);
        LabTotal[k].SetFont(caption.size() > countDigitsThatFit_ ? narrow : countFont_);
        LabTotal[k].SetCaption(caption);
        LabTotal[k].SetTop(chart::CountLabelTop(count, h));
    }
}

const QFont& Form1::CountFont(int digits)
{
    if (digits <= countDigitsThatFit_)
        return countFont_;
    const auto made = narrowCountFonts_.find(digits);
    if (made != narrowCountFonts_.end())
        return made->second;
    // Narrowed first, down to half the width, then smaller as well, until
    // the digits leave three pixels between neighbouring counts.
    const QString widest(digits, widestDigit_);
    const qreal room = chart::kPitch - 3;
    QFont font = countFont_;
    const int size = std::max(font.pixelSize(), 1);
    for (int pixels = size; pixels >= std::max(size / 2, 1); --pixels) {
        font.setPixelSize(pixels);
        font.setStretch(QFont::Unstretched);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(widest);
        if (natural <= room)
            break;
        int stretch = std::max(int(100 * room / natural), 50);
        font.setStretch(stretch);
        qreal width = QFontMetricsF(font).horizontalAdvance(widest);
        if (width >= natural)
            continue; // the platform cannot narrow this face: smaller only
        while (width > room && stretch > 50) {
            font.setStretch(--stretch);
            width = QFontMetricsF(font).horizontalAdvance(widest);
        }
        if (width <= room)
            break;
    }
    return narrowCountFonts_.emplace(digits, font).first->second;
}

// ---- Number entry row ----

void Form1::Text1_KeyPress(int index, int& keyAscii)
{
    row_->KeyPress(index, keyAscii);
}

void Form1::Text1_Change(int index)
{
    row_->Change(index);
}

void Form1::Text1_KeyDown(int index, int keyCode, int shift)
{
    row_->KeyDown(index, keyCode, shift);
}

void Form1::Text1_LostFocus(int index)
{
    row_->LostFocus(index);
}

void Form1::Com1_Click()
{
    AddDraw();
    // The emptied boxes disable the button; were it still focused, Qt would
    // hand the focus on to the next in the tab order, the tally box, which
    // would repaint (with its spinner) and be announced on its way.
    if (Com1->Widget()->hasFocus())
        Text1[0]->SetFocus();
    for (TextBox* box : Text1)
        box->SetText(QString());
    Text1[0]->SetFocus();
    RefreshGraph();
}

// ---- Tally-count box and spinner ----

void Form1::Text2_KeyPress(int& keyAscii)
{
    DiscardUnlessDigit(keyAscii);
}

void Form1::Text2_Change()
{
    if (Visible()) {
        const QScopedValueRollback changing(countChanging_, true);
        RefreshGraph();
    }
    VScroll1->SetValue(std::clamp(NumberIn(Text2), std::int32_t{-32768}, std::int32_t{32767}));
}

void Form1::Text2_KeyDown(int keyCode, int /*shift*/)
{
    if (keyCode == kKeyReturn)
        Text1[0]->SetFocus();
}

void Form1::VScroll1_Change()
{
    if (!Text2->Text().isEmpty() || VScroll1->Value() != 0)
        Text2->SetText(QString::number(VScroll1->Value()));
}

// ---- History list menu ----

void Form1::List1_MouseUp(int button, int /*shift*/, float /*x*/, float /*y*/)
{
    // The selection, not the row under the pointer, says what the menu
    // deletes: the right button never moves it, and it is the newest draw.
    ShowDeleteMenu(button);
}

void Form1::List1_KeyUp(int keyCode, int /*shift*/)
{
    if (keyCode == kKeyMenu)
        ShowDeleteMenu(2);
}

void Form1::ShowDeleteMenu(int button)
{
    const int s = List1->ListIndex();
    const int c = List1->ListCount();
    if (s == c - 1 && button == kRightButton && s > -1)
        mMenu.Popup(this);
}

void Form1::sMenu_Click(int /*index*/)
{
    DeleteSelectedDraw();
    RefreshGraph();
}

// ---- The files ----

RecordAt Form1::HistoryRecords() const
{
    // A draw's text is made on demand, into one buffer: each view stays valid until the next call.
    return [this, text = std::make_shared<std::string>()](std::int32_t i) {
        if (List1->MadeBySource(i))
            AssignDrawRecord(*text, i + 1, draws_[std::size_t(i)]);
        else
            *text = List1->List(i);
        return std::string_view(*text);
    };
}

QString Form1::SettingsPath() const
{
    return storage::PathIn(app_.folder, storage::kSettingsFileName);
}

QString Form1::HistoryPath() const
{
    return storage::PathIn(app_.folder, storage::kHistoryFileName);
}

// A file the data folder does not hold yet is read from the seed folder, so
// a history kept beside the program is not lost when the data moves to the
// user's own folder; it is written to the data folder.
QString Form1::PathToRead(const QString& name) const
{
    const QString own = storage::PathIn(app_.folder, name);
    const storage::EntryKind kind = storage::EntryAt(own);
    if (app_.seedFolder.isEmpty() || (kind != storage::EntryKind::None && kind != storage::EntryKind::Folder))
        return own; // a link or a special file there is refused by the reader, never passed over
    const QString seed = storage::PathIn(app_.seedFolder, name);
    return storage::IsOrdinaryFile(seed) ? seed : own;
}

void Form1::LoadSettings()
{
    const QString path = PathToRead(storage::kSettingsFileName);
    const storage::Result<storage::Settings> loaded = storage::ReadSettingsFile(path);
    switch (loaded.outcome) {
    case storage::Outcome::Absent: return;
    case storage::Outcome::Rejected: MsgBox(nullptr, kVersionMessage, kOkOnly | kExclamation, app_.title); return;
    case storage::Outcome::Failed:
        MsgBox(nullptr,
               QStringLiteral("設定ファイル「%1」を読み込めませんでした。\n理由: %2\n\n既定の設定で始めます。")
                   .arg(QDir::toNativeSeparators(path), loaded.reason),
               kOkOnly | kExclamation, app_.title);
        return;
    case storage::Outcome::Done: break;
    }
    const storage::Settings& s = loaded.value;
    SetLeft(s.windowLeft);
    SetTop(s.windowTop);
    Text2->SetText(QString::number(s.tallyCount));
    ShpGraph[0].SetWidth(s.barWidth);
    ShpGraph[0].SetBackColor(s.barColor);
}

bool Form1::SaveSettings(QString* error)
{
    const storage::SettingsToSave settings{float(Left()), float(Top()), std::int16_t(VScroll1->Value()),
                                           float(ShpGraph[0].Width()), ShpGraph[0].BackColor()};
    const storage::Result<> written = storage::WriteSettingsFile(SettingsPath(), settings);
    *error = written.reason;
    return written.Ok();
}

bool Form1::LoadHistory()
{
    const QString path = PathToRead(storage::kHistoryFileName);
    storage::Result<storage::HistoryText> loaded = storage::ReadHistoryText(path);
    if (!loaded.Ok()) {
        MsgBox(nullptr,
               QStringLiteral("データファイル「%1」を読み込めませんでした。\n理由: %2\n\n"
                              "データを守るため、終了します。")
                   .arg(QDir::toNativeSeparators(path), loaded.reason),
               kOkOnly | kCritical, app_.title);
        return false;
    }
    storage::HistoryViews& history = loaded.value.views;
    if (!history.notDraws.empty()) {
        constexpr std::size_t kNamed = 5;
        QStringList named;
        for (std::size_t i = 0; i < history.notDraws.size() && i < kNamed; ++i)
            named << QString::number(history.notDraws[i]);
        const QString more = history.notDraws.size() > kNamed ? QStringLiteral("など") : QString();
        MsgBox(nullptr,
               QStringLiteral("データファイル「%1」に、\n"
                              "集計できない行が %2 行あります（%3 行目%4）。\n"
                              "集計するには、行の 1〜2、4〜5、7〜8、10〜11、13〜14、16〜17 文字目の\n"
                              "6 か所がそれぞれ 1〜43 の数でなければなりません。\n\n"
                              "これらの行は集計に含めず、そのまま残します。")
                   .arg(QDir::toNativeSeparators(path))
                   .arg(history.notDraws.size())
                   .arg(named.join(QStringLiteral("、")), more),
               kOkOnly | kExclamation, app_.title);
    }
    // Only a line that is not in the tool's own form keeps a text of its own;
    // a draw's is made from its numbers when shown (the item source), byte
    // for byte the same.
    draws_ = std::move(history.draws);
    std::vector<std::pair<int, std::string>> ownTexts;
    for (std::size_t i = 0; i < history.otherRows.size(); ++i) {
        const int row = int(history.otherRows[i]);
        ownTexts.emplace_back(row, MakeDrawRecord(row + 1, history.otherLines[i]));
    }
    // The file's bytes go before the list grows: with them gone a long
    // history's start needs about half the memory at its peak.
    loaded.value = {};
    List1->AddSourceItems(int(draws_.size()));
    for (auto& [row, text] : ownTexts)
        List1->SetList(row, std::move(text));
    List1->SetListIndex(List1->ListCount() - 1);
    return true;
}

void Form1::RecoverInterruptedSave(const QString& name)
{
    using storage::Standing;
    QString offered;
    storage::LeftoverFacts facts;
    for (const storage::Leftover& leftover : storage::FindLeftovers(app_.folder, name)) {
        if (!leftover.complete) {
            QFile::remove(leftover.path); // it may stop anywhere: never used
            continue;
        }
        const storage::Result<storage::LeftoverFacts> weighed = storage::WeighLeftover(app_.folder, name,
                                                                                       leftover.path);
        if (weighed.outcome != storage::Outcome::Done)
            continue; // unreadable here: left as it is
        if (weighed.value.standing == Standing::Superseded) {
            QFile::remove(leftover.path);
        } else if (weighed.value.standing == Standing::Newer && offered.isEmpty()) {
            offered = leftover.path; // the newest
            facts = weighed.value;
        }
        // An older one that holds what the file lacks stays for the user to look at.
    }
    if (offered.isEmpty())
        return;

    const bool history = name == storage::kHistoryFileName;
    const auto state = [history](const QDateTime& saved, qint64 lines) {
        if (saved.isNull())
            return QStringLiteral("ありません");
        const QString time = saved.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        return history ? QStringLiteral("%1 に保存、%2 回分の抽せん結果").arg(time).arg(lines)
                       : QStringLiteral("%1 に保存").arg(time);
    };
    const QString path = QDir::toNativeSeparators(storage::PathIn(app_.folder, name));
    const QString kept = QDir::toNativeSeparators(storage::KeptCopyPath(app_.folder, name));
    QString text = QStringLiteral("前回「%1」の保存が最後の段階で中断され、\n"
                                  "保存し終えた内容が一時ファイル「%2」に残っています。\n\n"
                                  "一時ファイル: %3\nいまのファイル: %4\n"
                                  "一時ファイルのほうが新しく保存されています。")
                       .arg(path, QDir::toNativeSeparators(offered), state(facts.leftoverSaved, facts.leftoverLines),
                            state(facts.fileSaved, facts.fileLines));
    if (!facts.losesNothing)
        text += QStringLiteral("\nただし、いまのファイルには一時ファイルにない抽せん結果があります。");
    text += facts.fileSaved.isNull() ? QStringLiteral("\n\nはい: 一時ファイルの内容を使います。\n")
                                     : QStringLiteral("\n\nはい: 一時ファイルの内容を使います。\n"
                                                      "　　　いまのファイルは「%1」として残します。\n")
                                           .arg(kept);
    text += QStringLiteral("いいえ: 一時ファイルを捨て、いまのファイルを使います。\n"
                           "キャンセル: 今回はどちらも変えず、次の起動でもう一度尋ねます。");
    // Enter takes the leftover only where that keeps every line of the file;
    // else it changes nothing.
    const int answer = MsgBox(nullptr, text, kYesNoCancel | kQuestion | (facts.losesNothing ? 0 : kDefaultButton3),
                              app_.title);
    if (answer == kNo) {
        QFile::remove(offered);
    } else if (answer == kYes) {
        const storage::Result<storage::KeptCopy> used = storage::UseLeftover(app_.folder, name, offered);
        if (used.outcome == storage::Outcome::Done) {
            keptFiles_.push_back({used.value.name, used.value.path, used.value.bytes});
        } else {
            MsgBox(nullptr,
                   QStringLiteral("一時ファイル「%1」を使えませんでした。\n理由: %2\n\n元のファイルを使います。")
                       .arg(QDir::toNativeSeparators(offered), used.reason),
                   kOkOnly | kExclamation, app_.title); // both stay for the next start
        }
    }
}

// A kept copy goes once the file holds every line it held; one that holds
// more stays for the user.
void Form1::ForgetReplacedFiles()
{
    for (const KeptFile& kept : keptFiles_)
        storage::ForgetKeptCopy(app_.folder, {kept.name, kept.path, kept.bytes});
    keptFiles_.clear();
}

bool Form1::SaveHistory(QString* error)
{
    // A draw's line is written from its numbers; only an item with a text of
    // its own is read from the list, without its sequence number.
    std::string text;
    const auto textOf = [this, &text](std::size_t line) {
        text = List1->List(int(line));
        return BodyOf(text);
    };
    const storage::Result<> written = storage::WriteHistoryFile(HistoryPath(), draws_, List1->ItemsWithText(), textOf);
    *error = written.reason;
    return written.Ok();
}

} // namespace kivora
