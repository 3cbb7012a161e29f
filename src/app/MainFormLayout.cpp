// The main window's controls and layout. The designed sizes (at 96 dpi) are
// the defaults; layouts keep the combo boxes at their width and move the
// buttons and the settings box with the right edge as the window grows.
// Made smaller than the fields need, the window scrolls them.

#include "app/VexeltoMain.h"

#include "gui/HandlerBoundary.h"
#include "gui/SmallScreens.h"
#include "support/History.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexelto {

namespace {

// Sets the object name from Latin-1 text and returns the same pointer with its own type, so a
// widget can be created, named and assigned to its member in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The caption is read as UTF-8 and the object name as Latin-1; the parent owns the label.
QLabel* Label(const char* name, const char* text, QWidget* parent)
{
    return Named(new QLabel(QString::fromUtf8(text), parent), name);
}

// An editable box with a history of at most its drop-down count; typed text
// is used as it stands but not added to the history.
QComboBox* HistoryBox(const char* name, int width, QWidget* parent)
{
    auto* box = Named(new QComboBox(parent), name);
    box->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list, so the list holds only entries
    // put there in code.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(HistoryDropDownCount);
    // The fixed width, together with the AlignLeft placement in the grid, leaves any extra row
    // width to the grid's stretch column rather than to the box.
    box->setFixedWidth(width);
    box->lineEdit()->setClearButtonEnabled(false);
    return box;
}

// A flat button with a picture that takes no focus, like a toolbar button.
QToolButton* SpeedButton(const char* name, QStyle::StandardPixmap picture, const char* hint, QWidget* parent)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Fixed at 26 by 26 whatever the style's icon size, so every speed button takes the same cell.
    button->setFixedSize(26, 26);
    button->setIcon(parent->style()->standardIcon(picture));
    // An empty hint gives no tool tip; btnImgFiles is created with "" and so has none. hint must
    // not be null, since its first character is read.
    if (*hint)
        button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// The buttons of an exclusive group are one stop for Tab, the checked one,
// as on every desktop; the arrow keys move between them.
void OneTabStop(QButtonGroup* group)
{
    // The checked button takes Tab and click focus; the others take click focus only, so Tab
    // passes over them.
    auto stopAt = [](QAbstractButton* button, bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // Reads the checked states as they are now, so the default button must be checked before this
    // call, as CreateMainPanel does with rb24Bit.
    for (QAbstractButton* button : group->buttons())
        stopAt(button, button->isChecked());
    // buttonToggled fires for the button that loses its check and for the one that gains it, so
    // one change updates both focus policies. Using the group as context ends the connection
    // together with the group.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, stopAt);
}

} // namespace

// The panel builders assign the member controls that the tab order and the Escape shortcut use, so
// they must run before those calls. The constructor calls this before FormCreate, whose stored
// geometry then replaces the designed size set here.
void TMainForm::CreateControls()
{
    // On a small work area the fields and the preview scroll; the status
    // lines and Quit stay in view below them.
    auto* content = new QWidget;
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->addWidget(CreateTopPanel());
    // Stretch 1 gives any extra height to the main panel, with the preview; the top panel keeps
    // its natural height.
    fields->addWidget(CreateMainPanel(), 1);
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With stretch 1 the scrolled part takes the column's spare height; the bottom panel keeps its
    // natural height below it.
    column->addWidget(ShrinkableArea(content, client), 1);
    column->addWidget(CreateBottomPanel());
    setCentralWidget(client);
    resize(DesignedClientSize);

    // Chain: the three boxes, Convert, Background, the depth buttons, then Quit. Speed buttons and
    // btnInfo take no focus, so they are not in it, and OneTabStop makes Tab skip the unchecked
    // depth buttons.
    setTabOrder(edtImgDir, edtImgFiles);
    setTabOrder(edtImgFiles, edtBmpDir);
    setTabOrder(edtBmpDir, bbConvert);
    setTabOrder(bbConvert, bbBgColor);
    setTabOrder(bbBgColor, rb8Bit);
    setTabOrder(rb8Bit, rb24Bit);
    setTabOrder(rb24Bit, rb32Bit);
    setTabOrder(rb32Bit, btnQuit);

    // Escape presses "Quit".
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Pressing Quit in code runs the same slot as a mouse click, so Escape during a run stops it
    // through closeEvent, as Quit does.
    connect(escape, &QShortcut::activated, btnQuit, &QPushButton::click);
}

// Five grid columns: labels in 0, the boxes in 1 (the folder boxes span 1 and 2), the file button
// in 3 and the other buttons in 4. Only column 2 stretches, so the buttons follow the right edge
// while the boxes stay put. The Images box is 30 narrower than the folder boxes so that its extra
// button fits.
QWidget* TMainForm::CreateTopPanel()
{
    auto* panel = Named(new QWidget(this), "paTop");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 8, 8, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    edtImgDir = HistoryBox("edtImgDir", 301, panel);
    edtImgFiles = HistoryBox("edtImgFiles", 271, panel);
    edtBmpDir = HistoryBox("edtBmpDir", 301, panel);
    btnImgDir = SpeedButton("btnImgDir", QStyle::SP_DirOpenIcon, "Select directory", panel);
    btnImgFiles = SpeedButton("btnImgFiles", QStyle::SP_FileIcon, "", panel);
    btnSubdir = SpeedButton("btnSubdir", QStyle::SP_FileDialogNewFolder, "Use same subdirectory", panel);
    btnBmpDir = SpeedButton("btnBmpDir", QStyle::SP_DirOpenIcon, "Select directory", panel);

    auto* label1 = Label("Label1", "PNG folder:", panel);
    auto* label2 = Label("Label2", "Images:", panel);
    auto* label3 = Label("Label3", "BMP folder:", panel);
    label1->setBuddy(edtImgDir);
    label2->setBuddy(edtImgFiles);
    label3->setBuddy(edtBmpDir);

    grid->addWidget(label1, 0, 0);
    grid->addWidget(edtImgDir, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(btnImgDir, 0, 4);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(edtImgFiles, 1, 1, Qt::AlignLeft);
    grid->addWidget(btnImgFiles, 1, 3);
    grid->addWidget(btnSubdir, 1, 4);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(edtBmpDir, 2, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(btnBmpDir, 2, 4);
    grid->setColumnStretch(2, 1);

    // activated fires only for a choice the user makes in the list, even an unchanged one, and
    // never for setCurrentIndex in code.
    connect(edtImgDir, &QComboBox::activated, this, Guarded(this, &TMainForm::edtImgDirCloseUp));
    connect(edtImgFiles, &QComboBox::activated, this, Guarded(this, &TMainForm::edtImgFilesCloseUp));
    // Enter in a typed folder or mask list shows its preview at once.
    connect(edtImgDir->lineEdit(), &QLineEdit::returnPressed, this, Guarded(this, &TMainForm::edtImgDirReturnPressed));
    // textEdited fires for typing only, not for setEditText, so the flag marks text the user
    // typed; ShowPngFolder clears it.
    connect(edtImgDir->lineEdit(), &QLineEdit::textEdited, this, [this] { m_pngFolderTyped = true; });
    // Enter emits both returnPressed and editingFinished. Whichever handler sees the flag set
    // clears it, so only one of them carries the BMP folder.
    connect(edtImgDir->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded(this, &TMainForm::edtImgDirEditingFinished));
    // Enter refreshes the preview, but leaving this box does not.
    connect(edtImgFiles->lineEdit(), &QLineEdit::returnPressed, this, Guarded(this, &TMainForm::UpdatePreview));
    connect(btnImgDir, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnImgDirClick));
    connect(btnImgFiles, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnImgFilesClick));
    connect(btnSubdir, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnSubdirClick));
    connect(btnBmpDir, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnBmpDirClick));
    return panel;
}

// Column 0 stretches and holds the sample line above the preview frame, which spans rows 1 and 2.
// Column 1 holds the settings at the top of row 1 and Convert at the bottom of row 2. Row 2 takes
// the extra height, so Convert stays level with the preview's bottom edge.
QWidget* TMainForm::CreateMainPanel()
{
    auto* panel = Named(new QWidget(this), "paMain");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 4, 12, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);

    laSample = Named(new QLabel(panel), "laSample");
    // Long names and messages are cut, not allowed to widen the window.
    laSample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    paImage = Named(new QFrame(panel), "paImage");
    paImage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paImage->setLineWidth(1);
    // The frame fills itself with its palette's Window colour. SetBackgroundColor writes that
    // colour and BackgroundColor reads it, so this palette is where the background colour is kept.
    paImage->setAutoFillBackground(true);
    paImage->setMinimumSize(120, 120);
    auto* imageLayout = new QVBoxLayout(paImage);
    imageLayout->setContentsMargins(2, 2, 2, 2);
    // The paint box fills the frame inside a 2-pixel margin; where it draws nothing, the frame's
    // colour shows.
    PaintBox = Named(new TPaintBox(paImage), "PaintBox");
    imageLayout->addWidget(PaintBox);

    gbSettings = Named(new QGroupBox(QStringLiteral("Settings"), panel), "gbSettings");
    // 141 is also Convert's fixed width, so column 1 is exactly that wide.
    gbSettings->setFixedWidth(141);
    auto* settings = new QVBoxLayout(gbSettings);
    bbBgColor = Named(new QPushButton(QStringLiteral("Background"), gbSettings), "bbBgColor");
    bbBgColor->setMinimumHeight(31);
    rb8Bit = Named(new QRadioButton(QStringLiteral("8-bit color"), gbSettings), "rb8Bit");
    rb24Bit = Named(new QRadioButton(QStringLiteral("24-bit color"), gbSettings), "rb24Bit");
    rb32Bit = Named(new QRadioButton(QStringLiteral("32-bit color"), gbSettings), "rb32Bit");
    // The default before OneTabStop reads the states; SelectPixelFormatButton later checks the
    // stored depth.
    rb24Bit->setChecked(true);
    settings->addWidget(bbBgColor);
    settings->addSpacing(4);
    settings->addWidget(Label("Label4", "Convert to", gbSettings));
    settings->addWidget(rb8Bit);
    settings->addWidget(rb24Bit);
    settings->addWidget(rb32Bit);
    settings->addStretch(1);

    bbConvert = Named(new QToolButton(panel), "bbConvert");
    bbConvert->setText(QStringLiteral("Convert"));
    bbConvert->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bbConvert->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    bbConvert->setIconSize(QSize(32, 32));
    bbConvert->setFixedSize(141, 75);
    // Tool buttons default to Tab focus only; StrongFocus also lets a click give focus.
    bbConvert->setFocusPolicy(Qt::StrongFocus);

    grid->addWidget(laSample, 0, 0);
    grid->addWidget(paImage, 1, 0, 2, 1);
    grid->addWidget(gbSettings, 1, 1, Qt::AlignTop);
    grid->addWidget(bbConvert, 2, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);

    auto* depth = new QButtonGroup(this);
    depth->addButton(rb8Bit);
    depth->addButton(rb24Bit);
    depth->addButton(rb32Bit);
    OneTabStop(depth);
    connect(bbBgColor, &QPushButton::clicked, this, Guarded(this, &TMainForm::bbBgColorClick));
    // clicked, not toggled: setChecked in SelectPixelFormatButton leaves PixelFormat as it is.
    connect(rb8Bit, &QRadioButton::clicked, this, Guarded(this, &TMainForm::rb8BitClick));
    connect(rb24Bit, &QRadioButton::clicked, this, Guarded(this, &TMainForm::rb24BitClick));
    connect(rb32Bit, &QRadioButton::clicked, this, Guarded(this, &TMainForm::rb32BitClick));
    connect(bbConvert, &QToolButton::clicked, this, Guarded(this, &TMainForm::bbConvertClick));
    return panel;
}

// Column 0 stretches and holds the header (label and progress bar) above the status line; Info and
// Quit span both rows at the top right.
QWidget* TMainForm::CreateBottomPanel()
{
    auto* panel = Named(new QWidget(this), "paBottom");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(15, 4, 10, 5);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);

    lblStatusHeader = Named(new QLabel(panel), "lblStatusHeader");
    lblStatus = Named(new QLabel(panel), "lblStatus");
    // The line shows a path shortened to its width; the path never widens it.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Keeps some width for ShortenPathToWidth, which fits the path to lblStatus->width(), when the
    // window is narrow.
    lblStatus->setMinimumWidth(100);
    pbProgress = Named(new QProgressBar(panel), "pbProgress");
    // Capped at the header label's height, so showing or hiding the bar leaves the row's height
    // unchanged.
    pbProgress->setMaximumHeight(lblStatusHeader->sizeHint().height());
    pbProgress->setTextVisible(true);
    // Shows value and maximum: after setRange(0, 300) with 12 handled, it reads "12 / 300".
    pbProgress->setFormat(QStringLiteral("%v / %m"));
    // Hidden until FilesListed shows it; RunEnded hides it again.
    pbProgress->hide();

    btnInfo = Named(new QToolButton(panel), "btnInfo");
    btnInfo->setAutoRaise(true);
    btnInfo->setFocusPolicy(Qt::NoFocus);
    btnInfo->setFixedSize(31, 31);
    btnInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnQuit = Named(new QPushButton(QStringLiteral("Quit"), panel), "btnQuit");
    btnQuit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Its height matches btnInfo's fixed 31, so the two line up at the top of their cells.
    btnQuit->setMinimumSize(76, 31);

    auto* header = new QHBoxLayout;
    header->addWidget(lblStatusHeader);
    header->addWidget(pbProgress, 1);
    grid->addLayout(header, 0, 0);
    grid->addWidget(lblStatus, 1, 0);
    grid->addWidget(btnInfo, 0, 1, 2, 1, Qt::AlignTop);
    grid->addWidget(btnQuit, 0, 2, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);

    connect(btnInfo, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnInfoClick));
    connect(btnQuit, &QPushButton::clicked, this, Guarded(this, &TMainForm::btnQuitClick));
    return panel;
}

} // namespace vexelto
