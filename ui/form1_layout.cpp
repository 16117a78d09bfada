// Form1 as it stands before any code runs: every control at its pixel
// rectangle with its texts, fonts and colours, stacked and tab-ordered.

#include "ui/form1.h"

#include "core/history.h"
#include "core/version.h"
#include "ui/number_row.h"
#include "ui/window_icon.h"

namespace kivora {

using namespace toolkit;

namespace {

const QString kUiGothic = QStringLiteral("MS UI Gothic");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kMincho = QStringLiteral("ＭＳ 明朝");

constexpr std::uint32_t kDarkGrey = 0x00404040;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0x00000000;

// A control named as in the layout.
template <typename Control>
Control* Named(Control* control, const QString& name)
{
    control->SetName(name);
    return control;
}

// A label whose caption is drawn as it is: "&" is no access key.
Label* PlainLabel(Surface* surface, QRect rect, const QString& caption, const QString& name)
{
    auto* label = Named(new Label(surface, rect, caption), name);
    label->SetUseMnemonic(false);
    return label;
}

} // namespace

Form1::Form1(AppInfo app) : app_(std::move(app))
{
    InstallAccessibleFactory();
    CreateWindowFrame();
    CreateControls();
    StackWindowedControls();
    SetTabOrder();
    CreateMenus();
    ConnectHandlers();
    // A draw's record is made from its numbers when it is shown or read;
    // only a line that is not a draw keeps its own text.
    List1->SetItemSource([this](int row) {
        std::string record;
        AssignDrawRecord(record, row + 1, draws_[std::size_t(row)]);
        return record;
    });
}

// Every control belongs to the window or to Frame1 and goes with it.
Form1::~Form1() = default;

void Form1::CreateWindowFrame()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Version ") + QString::fromLatin1(kVersion));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(716, 418);
    SetFont(MakeFont(kUiGothic, 9));
    setAutoFillBackground(true);
    setWindowIcon(WindowIcon());
}

void Form1::CreateControls()
{
    List2 = Named(new ListBox(this, /*sorted=*/true), QStringLiteral("List2"));
    List2->Move(16, 128, 64, 76);
    List2->SetVisible(false);

    VScroll1 = Named(new VScrollBar(this), QStringLiteral("VScroll1"));
    VScroll1->Move(478, 63, 14, 20);
    VScroll1->SetRange(9999, 0);
    VScroll1->SetValue(15);
    VScroll1->SetTabStop(true);

    Frame1 = Named(new Frame(this), QStringLiteral("Frame1"));
    Frame1->Move(259, 2, 235, 54);
    Frame1->SetTabStop(false);
    // Disabled in the layout: clicks pass to the frame, as every image's do (toolkit::Image).
    Img1 = Named(new Image(Frame1->Container(), QRect(8, 13, 32, 32)), QStringLiteral("Img1"));
    // Its design caption: the web address without its first letter. Form_Load
    // makes the about text of it (title and version, copyright, then "h" and
    // this caption): the layout holds the design captions, start-up what it
    // writes over them.
    LabAbout = PlainLabel(Frame1->Container(), QRect(52, 12, 181, 41), QStringLiteral("ttps://kivora.example/"),
                          QStringLiteral("LabAbout"));
    LabAbout->SetBackStyle(kTransparent);

    Text2 = Named(new TextBox(this), QStringLiteral("Text2"));
    Text2->Move(437, 61, 57, 24);
    Text2->SetFont(MakeDigitsFont(kUiGothic, 12));
    Text2->SetMaxLength(4);
    Text2->SetDigitsOnly(true);
    Text2->SetTextMargins(0, 16); // the spinner covers the right end
    Text2->SetText(QStringLiteral("15"));

    List1 = Named(new ListBox(this), QStringLiteral("List1"));
    List1->Move(504, 8, 204, 77);
    List1->SetFont(MakeFont(kGothic, 11.25));
    List1->SetColors(kDarkGrey, kWhite);
    List1->SetFlatBorder();
    List1->SetRowHeight(15);

    Com1 = Named(new CommandButton(this, QStringLiteral("データ追加＆グラフ更新")), QStringLiteral("Com1"));
    Com1->Move(8, 57, 241, 29);
    Com1->SetEnabled(false);
    SetDefaultButton(Com1);

    for (int i = kNumbersPerDraw - 1; i >= 0; --i) {
        Text1[i] = Named(new TextBox(this), QStringLiteral("Text1_%1").arg(i));
        Text1[i]->Move(8 + 40 * i, 8, 41, 42);
        Text1[i]->SetFont(MakeDigitsFont(kUiGothic, 24, /*bold=*/true));
        Text1[i]->SetCentred(true);
        Text1[i]->SetTextMargins(-1, -1); // two bold digits need the whole width
        Text1[i]->SetMaxLength(2);
        Text1[i]->SetDigitsOnly(true);
    }

    auto* bar = Named(new toolkit::Shape(this, QRect(16, 388, 7, 1)), QStringLiteral("ShpGraph_0"));
    bar->SetBackColor(0x00FF8080);
    bar->SetBorderColor(kBlack);
    bar->SetBackStyle(kOpaque);
    ShpGraph.Add(bar);

    LabSta = PlainLabel(this, QRect(8, 93, 700, 18), QString(), QStringLiteral("LabSta"));
    LabSta->SetFont(MakeFont(kUiGothic, 11.25));
    LabSta->SetBackColor(kDarkGrey);
    LabSta->SetForeColor(kWhite);
    LabSta->SetBorderStyle(kFixedSingle);

    auto* count = PlainLabel(this, QRect(10, 368, 24, 15), QString(), QStringLiteral("LabTotal_0"));
    count->SetFont(MakeDigitsFont(kUiGothic, 9));
    count->SetAlignment(kCenter);
    count->SetBackStyle(kTransparent);
    count->SetForeColor(kBlack);
    LabTotal.Add(count);

    LabLogo = PlainLabel(this, QRect(256, 57, 96, 32), QStringLiteral("-KVR-"), QStringLiteral("LabLogo"));
    LabLogo->SetFont(MakeFont(kMincho, 24, /*bold=*/true, /*italic=*/true));
    LabLogo->SetForeColor(kDarkGrey);
    LabLogo->SetBackStyle(kTransparent);

    auto* number = PlainLabel(this, QRect(16, 393, 12, 12), QStringLiteral("01"), QStringLiteral("LabNo_0"));
    number->SetFont(MakeDigitsFont(kUiGothic, 9));
    number->SetBackStyle(kTransparent);
    number->SetForeColor(kBlack);
    number->SetAutoSize(true);
    LabNo.Add(number);

    Lab1 = Named(new Label(this, QRect(360, 68, 76, 16), QStringLiteral("集計回数(&T) :")), QStringLiteral("Lab1"));
    Lab1->SetBackStyle(kTransparent);
    SetAccessKey(Lab1->Caption(), Text2);

    ShpBase = Named(new toolkit::Shape(this, QRect(8, 93, 700, 317)), QStringLiteral("ShpBase"));
    ShpBase->SetBackColor(kWhite);
    ShpBase->SetBorderColor(kBlack);
    ShpBase->SetFillColor(0x00E0E0E0);
    ShpBase->SetBackStyle(kOpaque);
    ShpBase->SetFillStyle(kUpwardDiagonal);
}

void Form1::StackWindowedControls()
{
    // Front to back: List2, VScroll1, Frame1, Text2, List1, Com1, Text1(5) .. Text1(0).
    WindowedControl* frontToBack[] = {List2,    VScroll1, Frame1,   Text2,    List1,    Com1,
                                      Text1[5], Text1[4], Text1[3], Text1[2], Text1[1], Text1[0]};
    for (int i = int(std::size(frontToBack)) - 1; i >= 0; --i)
        frontToBack[i]->ZOrder();
}

void Form1::SetTabOrder()
{
    Window::SetTabOrder({Text1[0], Text1[1], Text1[2], Text1[3], Text1[4], Text1[5], Com1, Text2, VScroll1, List1});
    setFocusPolicy(Qt::NoFocus);
    List2->SetTabStop(false);
    Text1[0]->SetFocus();
}

void Form1::CreateMenus()
{
    mMenu.AddItem(QStringLiteral("削除(&D)")); // sMenu(0)
    mChartMenu.AddItem(QStringLiteral("グラフを画像として保存(&S)..."));
    mChartMenu.AddItem(QStringLiteral("グラフをコピー(&C)"));
    mChartMenu.AddItem(QStringLiteral("履歴を CSV で保存(&E)..."));
    mChartMenu.AddItem(QStringLiteral("印刷(&P)..."));
    mChartMenu.AddItem(QStringLiteral("統計(&T)..."));
}

void Form1::ConnectHandlers()
{
    row_ = std::make_unique<NumberRow>(NumberRow::Boxes{Text1[0], Text1[1], Text1[2], Text1[3], Text1[4], Text1[5]},
                                       Com1);
    row_->Refused = [this](int index, std::int32_t number, int heldBy) { TellRefused(index, number, heldBy); };
    Com1->Click = [this] { Com1_Click(); };
    for (int i = 0; i < kNumbersPerDraw; ++i) {
        Text1[i]->Change = [this, i] { Text1_Change(i); };
        Text1[i]->KeyDown = [this, i](int keyCode, int shift) { Text1_KeyDown(i, keyCode, shift); };
        Text1[i]->KeyPress = [this, i](int& keyAscii) { Text1_KeyPress(i, keyAscii); };
        Text1[i]->LostFocus = [this, i] { Text1_LostFocus(i); };
    }
    Text2->Change = [this] { Text2_Change(); };
    Text2->KeyDown = [this](int keyCode, int shift) { Text2_KeyDown(keyCode, shift); };
    Text2->KeyPress = [this](int& keyAscii) { Text2_KeyPress(keyAscii); };
    VScroll1->Change = [this] { VScroll1_Change(); };
    List1->KeyDown = [this](int keyCode, int shift) {
        List1_KeyDown(keyCode, shift);
        List1_EditKeyDown(keyCode, shift);
    };
    List1->DblClick = [this] { List1_DblClick(); };
    List1->KeyUp = [this](int keyCode, int shift) { List1_KeyUp(keyCode, shift); };
    List1->MouseUp = [this](int button, int shift, float x, float y) { List1_MouseUp(button, shift, x, y); };
    mMenu.Click = [this](int index) { sMenu_Click(index); };
    mChartMenu.Click = [this](int index) { mChartMenu_Click(index); };
    SetOLEDropMode(kOLEDropManual);
    ConnectEditing();
    ConnectStatistics();
    ConnectHelp();
    NameControlsForAccessibility();
    DescribeControls();
}

} // namespace kivora
