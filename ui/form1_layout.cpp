// Form1 as it stands before any code runs: every control at its pixel
// rectangle with its texts, fonts and colours, stacked and tab-ordered.

#include "ui/form1.h"

#include "core/version.h"

#include <QIcon>

namespace kivora {

using namespace toolkit;

namespace {

const QString kUiGothic = QStringLiteral("MS UI Gothic");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kMincho = QStringLiteral("ＭＳ 明朝");

constexpr std::uint32_t kDarkGrey = 0x00404040;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0x00000000;

void SetColors(QWidget* widget, std::uint32_t back, std::uint32_t fore)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ColorOf(back));
    palette.setColor(QPalette::Text, ColorOf(fore));
    palette.setColor(QPalette::WindowText, ColorOf(kBlack));
    widget->setPalette(palette);
}

// A label whose caption is drawn as it is: "&" is no access key.
Label* PlainLabel(Surface* surface, QRect rect, const QString& caption)
{
    auto* label = new Label(surface, rect, caption);
    label->SetUseMnemonic(false);
    return label;
}

} // namespace

Form1::Form1(AppInfo app) : app_(std::move(app))
{
    CreateWindowFrame();
    CreateControls();
    StackWindowedControls();
    SetTabOrder();
    CreateMenus();
    ConnectHandlers();
}

Form1::~Form1()
{
    // Lightweight controls detach from the surfaces they are painted on.
    for (Label* label : {LabAbout, LabSta, LabLogo, Lab1})
        delete label;
    delete Img1;
    delete ShpBase;
}

void Form1::CreateWindowFrame()
{
    setWindowTitle(QStringLiteral("Version ") + QString::fromLatin1(kVersion));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(716, 418);
    setFont(MakeFont(kUiGothic, 9));
    setAutoFillBackground(true);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/kivora-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/kivora-16.png"), QSize(16, 16));
    setWindowIcon(icon);
}

void Form1::CreateControls()
{
    List2 = new ListBox(this, /*sorted=*/true);
    List2->setGeometry(16, 128, 64, 76);
    List2->setVisible(false);

    VScroll1 = new VScrollBar(this);
    VScroll1->setGeometry(478, 63, 14, 20);
    VScroll1->SetRange(9999, 0);
    VScroll1->SetValue(15);
    VScroll1->setFocusPolicy(Qt::StrongFocus);

    Frame1 = new Frame(this);
    Frame1->setGeometry(259, 2, 235, 54);
    Frame1->setFocusPolicy(Qt::NoFocus);
    Img1 = new Image(Frame1, QRect(8, 13, 32, 32));
    Img1->SetEnabled(false);
    LabAbout = PlainLabel(Frame1, QRect(52, 12, 181, 41), QStringLiteral("ttps://kivora.example/"));
    LabAbout->SetBackStyle(0);

    Text2 = new TextBox(this);
    Text2->setGeometry(437, 61, 57, 24);
    Text2->setFont(MakeFont(kUiGothic, 12));
    Text2->SetMaxLength(4);
    Text2->SetDigitsOnly(true);
    Text2->setTextMargins(0, 0, 16, 0); // the spinner covers the right end
    Text2->SetText(QStringLiteral("15"));

    List1 = new ListBox(this);
    List1->setGeometry(504, 8, 204, 77);
    List1->setFont(MakeFont(kGothic, 11.25));
    SetColors(List1, kDarkGrey, kWhite);
    List1->setFrameStyle(QFrame::Box | QFrame::Plain);
    List1->setLineWidth(1);
    List1->SetRowHeight(15);

    Com1 = new CommandButton(this, QStringLiteral("データ追加＆グラフ更新"));
    Com1->setGeometry(8, 57, 241, 29);
    Com1->SetEnabled(false);
    Com1->setDefault(true); // the look of a default button; Window handles its Enter key
    SetDefaultButton(Com1);

    for (int i = 5; i >= 0; --i) {
        Text1[i] = new TextBox(this);
        Text1[i]->setGeometry(8 + 40 * i, 8, 41, 42);
        Text1[i]->setFont(MakeFont(kUiGothic, 24, /*bold=*/true));
        Text1[i]->setAlignment(Qt::AlignCenter);
        Text1[i]->setTextMargins(-1, 0, -1, 0); // two bold digits need the whole width
        Text1[i]->SetMaxLength(2);
        Text1[i]->SetDigitsOnly(true);
    }

    auto bar = std::make_unique<toolkit::Shape>(this, QRect(16, 388, 7, 1));
    bar->SetBackColor(0x00FF8080);
    bar->SetBorderColor(kBlack);
    bar->SetBackStyle(1);
    ShpGraph.Add(std::move(bar));

    LabSta = PlainLabel(this, QRect(8, 93, 700, 18), QString());
    LabSta->SetFont(MakeFont(kUiGothic, 11.25));
    LabSta->SetBackColor(kDarkGrey);
    LabSta->SetForeColor(kWhite);
    LabSta->SetBorderStyle(1);

    auto count = std::make_unique<Label>(this, QRect(10, 368, 24, 15), QString());
    count->SetUseMnemonic(false);
    count->SetAlignment(2);
    count->SetBackStyle(0);
    count->SetForeColor(kBlack);
    LabTotal.Add(std::move(count));

    LabLogo = PlainLabel(this, QRect(256, 57, 96, 32), QStringLiteral("-KVR-"));
    LabLogo->SetFont(MakeFont(kMincho, 24, /*bold=*/true, /*italic=*/true));
    LabLogo->SetForeColor(kDarkGrey);
    LabLogo->SetBackStyle(0);

    auto number = std::make_unique<Label>(this, QRect(16, 393, 12, 12), QStringLiteral("01"));
    number->SetUseMnemonic(false);
    number->SetBackStyle(0);
    number->SetForeColor(kBlack);
    number->SetAutoSize(true);
    LabNo.Add(std::move(number));

    Lab1 = new Label(this, QRect(360, 68, 76, 16), QStringLiteral("集計回数(&T) :"));
    Lab1->SetBackStyle(0);
    SetAccessKey(Lab1->Caption(), Text2);

    ShpBase = new toolkit::Shape(this, QRect(8, 93, 700, 317));
    ShpBase->SetBackColor(kWhite);
    ShpBase->SetBorderColor(kBlack);
    ShpBase->SetFillColor(0x00E0E0E0);
    ShpBase->SetBackStyle(1);
    ShpBase->SetFillStyle(4);
}

void Form1::StackWindowedControls()
{
    // Front to back: List2, VScroll1, Frame1, Text2, List1, Com1, Text1(5) .. Text1(0).
    QWidget* frontToBack[] = {List2, VScroll1, Frame1, Text2, List1, Com1,
                              Text1[5], Text1[4], Text1[3], Text1[2], Text1[1], Text1[0]};
    for (int i = int(std::size(frontToBack)) - 1; i >= 0; --i)
        frontToBack[i]->raise();
}

void Form1::SetTabOrder()
{
    QWidget* order[] = {Text1[0], Text1[1], Text1[2], Text1[3], Text1[4], Text1[5], Com1, Text2, VScroll1, List1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    setFocusPolicy(Qt::NoFocus);
    List2->setFocusPolicy(Qt::NoFocus);
    Text1[0]->setFocus(Qt::OtherFocusReason);
}

void Form1::CreateMenus()
{
    mMenu.AddItem(QStringLiteral("削除(&D)")); // sMenu(0)
}

void Form1::ConnectHandlers()
{
    Com1->Click = [this] { Com1_Click(); };
    for (int i = 0; i < 6; ++i) {
        Text1[i]->Change = [this, i] { Text1_Change(i); };
        Text1[i]->KeyDown = [this, i](int keyCode, int shift) { Text1_KeyDown(i, keyCode, shift); };
        Text1[i]->KeyPress = [this, i](int& keyAscii) { Text1_KeyPress(i, keyAscii); };
        Text1[i]->LostFocus = [this, i] { Text1_LostFocus(i); };
    }
    Text2->Change = [this] { Text2_Change(); };
    Text2->KeyDown = [this](int keyCode, int shift) { Text2_KeyDown(keyCode, shift); };
    Text2->KeyPress = [this](int& keyAscii) { Text2_KeyPress(keyAscii); };
    VScroll1->Change = [this] { VScroll1_Change(); };
    List1->KeyUp = [this](int keyCode, int shift) { List1_KeyUp(keyCode, shift); };
    List1->MouseUp = [this](int button, int shift, float x, float y) { List1_MouseUp(button, shift, x, y); };
    mMenu.Click = [this](int index) { sMenu_Click(index); };
}

} // namespace kivora
