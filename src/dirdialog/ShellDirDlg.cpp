/*
 * Builds a folder-chooser dialog. A splitter holds root buttons and a folder tree on the left and
 * an optional file list on the right; below them sit an editable path box with history and the OK
 * and Cancel buttons. Execute either returns a queued answer from DialogAnswers, or sets up the
 * tree, box and list, runs the dialog modally and hands back the box's path with native separators
 * and a trailing delimiter. The tree's selection writes the box, and the box's text decides
 * whether OK is enabled. Panel widths are remembered on hide and resize and applied again once the
 * window has its width. LoadFromIni reads history, position and widths; the destructor writes them
 * back to the same section.
 */
#include "dirdialog/ShellDirDlg.h"

#include "dirdialog/FolderReading.h"
#include "dirdialog/ShellIcons.h"
#include "dirdialog/ShellViews.h"
#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"
#include "gui/ScreenMonitors.h"
#include "gui/SmallScreens.h"
#include "gui/TranslateComponent.h"
#include "localization/Translation.h"
#include "platform/FolderLinks.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/ProgramLocations.h"
#include "support/History.h"
#include "support/IniFile.h"
#include "support/PathUtils.h"
#include "support/SafeFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollArea>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexelto {

namespace {

// The client size set in the constructor, before LoadFromIni or PlaceDialog may change the height
// or position.
constexpr int kDesignedWidth = 801;
constexpr int kDesignedHeight = 406;
// Passed to LoadHistory as the count of history keys to read. FormDestroy writes one key for each
// item in the box, so the number of keys written follows the box's count.
constexpr int kHistoryKeysRead = 15;

// Dynamic property that tells NoDropDownStyle to draw a combo box without its arrow; TDirComboBox
// sets it to true while its drop-down is hidden.
const char* const kNoDropDownProperty = "vexeltoNoDropDown";

// False for a null widget and for a widget that lacks the property, since an invalid QVariant
// converts to false.
bool HidesDropDown(const QWidget* widget)
{
    return widget && widget->property(kNoDropDownProperty).toBool();
}

// Draws a combo box marked "no drop-down" as a plain edit field: no arrow,
// the text over the whole width.
class NoDropDownStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_ComboBox || !HidesDropDown(widget))
            return rect;
        if (sub == SC_ComboBoxArrow)
            return QRect();
        // The left inset is mirrored on the right. With the option rect starting at 0 and the edit
        // field at 3, the field ends 3 pixels short of the option's right edge, which takes in the
        // width the arrow had.
        if (sub == SC_ComboBoxEditField)
            rect.setRight(option->rect.right() - (rect.left() - option->rect.left()));
        return rect;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control == CC_ComboBox && HidesDropDown(widget)) {
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                QStyleOptionFrame frame;
                // Copies only the shared QStyleOption part (rect, state, palette, direction) into
                // a frame option, so that a line-edit panel is drawn in place of the combo frame
                // and arrow.
                frame.QStyleOption::operator=(*combo);
                frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, combo, widget);
                frame.features = QStyleOptionFrame::None;
                drawPrimitive(PE_PanelLineEdit, &frame, painter, widget);
                // Returning here skips the base drawing, which would paint the arrow again.
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

QToolButton* RootButton(const QString& name, const QString& text, const QIcon& icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // The designed size, wider where a translation needs it.
    button->setMinimumSize(94, 71);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

QToolButton* SmallButton(const QString& name, const QString& hint, const QIcon& icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setFixedSize(21, 21);
    return button;
}

QAction* MenuItem(QMenu* menu, const QString& name, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

// Keys History0, History1, … follow the order of the items in the box.
QString HistoryKey(int index)
{
    return QStringLiteral("History%1").arg(index);
}

} // namespace

// --- folder box -----------------------------------------------------------

TDirComboBox::TDirComboBox(QWidget* parent) : QComboBox(parent)
{
    auto* style = new NoDropDownStyle;
    // setStyle does not take ownership of the style, so parenting it to the box deletes it
    // together with the box.
    style->setParent(this);
    setStyle(style);
}

void TDirComboBox::setDropDownVisible(bool visible)
{
    // A call with the same value does nothing, which saves a synthetic resize and a repaint.
    if (dropDownVisible_ == visible)
        return;
    dropDownVisible_ = visible;
    setProperty(kNoDropDownProperty, !visible);
    // The edit field is placed on resizing; place it over the freed width.
    QResizeEvent resize(size(), size());
    QApplication::sendEvent(this, &resize);
    update();
}

void TDirComboBox::showPopup()
{
    // While the drop-down is hidden, any click or key that would open the list does nothing.
    if (dropDownVisible_)
        QComboBox::showPopup();
}

// --- creation -------------------------------------------------------------

TShellDirDialog::TShellDirDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShellDirDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Select directory"));
    // Controls must exist before ConnectHandlers wires them. FormCreate comes after resize, so
    // CentreOnScreen centres the designed size.
    CreateControls();
    ConnectHandlers();
    resize(kDesignedWidth, kDesignedHeight);
    FormCreate();
}

TShellDirDialog::~TShellDirDialog()
{
    FormDestroy();
}

void TShellDirDialog::CreateControls()
{
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    // The panels cannot be dragged down to zero width.
    Splitter->setChildrenCollapsible(false);

    PanelLeft = CreateLeftPanel();
    PanelRight = new QWidget;
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    ShellListView = new TShellListView(PanelRight);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    // Every resize of the list reaches eventFilter, so the list columns follow the list's own
    // width as well as the dialog's.
    ShellListView->installEventFilter(this);
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(ShellListView);

    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelRight);
    // Width gained or lost in a resize goes to the left panel; the file list keeps its width.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    // Starts from the remembered widths; ApplyPanelWidths sets them again once the window has its
    // size.
    Splitter->setSizes({dirWidth_, fileWidth_});

    // On a small work area the dialog may be smaller than its panels need;
    // they scroll then.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShrinkableArea(Splitter, this));

    CreatePopupMenu();
}

QWidget* TShellDirDialog::CreateLeftPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelLeft"));
    panRoot = CreateRootButtons();
    ShellTreeView = new TShellTreeView(panel);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    Panel1 = CreateBottomPanel();

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(panRoot);
    top->addWidget(ShellTreeView, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(Panel1);
    return panel;
}

QFrame* TShellDirDialog::CreateRootButtons()
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("panRoot"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setMinimumWidth(96);
    // The root button column keeps a fixed width while the tree beside it stretches.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    spbDesktop = RootButton(QStringLiteral("spbDesktop"), QStringLiteral("Desktop"),
                            ShellIconOf(ShellIcon::Desktop), frame);
    spbMyFiles = RootButton(QStringLiteral("spbMyFiles"), QStringLiteral("My Documents"),
                            ShellIconOf(ShellIcon::Documents), frame);
    spbComputer = RootButton(QStringLiteral("spbComputer"), QStringLiteral("Computer"),
                             ShellIconOf(ShellIcon::Computer), frame);
    spbNetwork = RootButton(QStringLiteral("spbNetwork"), QStringLiteral("Network"),
                            ShellIconOf(ShellIcon::Network), frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    for (QToolButton* button : {spbDesktop, spbMyFiles, spbComputer, spbNetwork})
        layout->addWidget(button);
    layout->addStretch(1);
    return frame;
}

QWidget* TShellDirDialog::CreateBottomPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Directory:"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbxFiles = new QCheckBox(QStringLiteral("Show files"), panel);
    cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
    spbHome = SmallButton(QStringLiteral("spbHome"), QStringLiteral("Go to default folder"),
                          ShellIconOf(ShellIcon::Home), panel);
    spbUp = SmallButton(QStringLiteral("spbUp"), QStringLiteral("One folder up"),
                        ShellIconOf(ShellIcon::Up), panel);
    spbNew = SmallButton(QStringLiteral("spbNew"), QStringLiteral("Create new folder"),
                         ShellIconOf(ShellIcon::NewFolder), panel);
    cbxSelectedDir = new TDirComboBox(panel);
    cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
    cbxSelectedDir->setEditable(true);
    // Pressing Enter in the box adds nothing to its list; history grows only through
    // AddToDirHistory.
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    // No completer, so text the user types stays exactly as typed.
    cbxSelectedDir->setCompleter(nullptr);
    // The box width comes from 20 characters rather than from the longest history entry, so long
    // paths do not widen the dialog.
    cbxSelectedDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxSelectedDir->setMinimumContentsLength(20);
    btbOK = new QPushButton(ShellIconOf(ShellIcon::Ok), QStringLiteral("OK"), panel);
    btbOK->setObjectName(QStringLiteral("btbOK"));
    // keyPressEvent handles Return and Enter itself, including the case where OK is disabled.
    btbOK->setDefault(true);
    btbOK->setMinimumSize(71, 31);
    btbCancel = new QPushButton(ShellIconOf(ShellIcon::Cancel),
                                QStringLiteral("Cancel"), panel);
    btbCancel->setObjectName(QStringLiteral("btbCancel"));
    btbCancel->setMinimumSize(101, 31);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(5, 3, 10, 5);
    layout->setHorizontalSpacing(4);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(cbxFiles, 0, 1);
    layout->addWidget(spbHome, 0, 2);
    layout->addWidget(spbUp, 0, 3);
    layout->addWidget(spbNew, 0, 4);
    // The box and the button row span all five columns of the grid.
    layout->addWidget(cbxSelectedDir, 1, 0, 1, 5);
    layout->addLayout(buttons, 2, 0, 1, 5);
    // The check box column takes the spare width, which pushes the three small buttons to the
    // right edge.
    layout->setColumnStretch(1, 1);
    return panel;
}

void TShellDirDialog::CreatePopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    itmCreate = MenuItem(PopupMenu, QStringLiteral("itmCreate"), QStringLiteral("Create folder"));
    itmDelete = MenuItem(PopupMenu, QStringLiteral("itmDelete"), QStringLiteral("Delete folder"));
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    itmUpdate = MenuItem(PopupMenu, QStringLiteral("itmUpdate"), QStringLiteral("Update"));
    // Closes the menu and does nothing, as any click outside it would.
    MenuItem(PopupMenu, QStringLiteral("cancel1"), QStringLiteral("Cancel"));
}

void TShellDirDialog::ConnectHandlers()
{
    // Each root button passes its own root constant through spbRootClick to the tree.
    connect(spbDesktop, &QToolButton::clicked, this, [this] { spbRootClick(rfDesktop); });
    connect(spbMyFiles, &QToolButton::clicked, this, [this] { spbRootClick(rfPersonal); });
    connect(spbComputer, &QToolButton::clicked, this, [this] { spbRootClick(rfMyComputer); });
    connect(spbNetwork, &QToolButton::clicked, this, [this] { spbRootClick(rfNetwork); });
    connect(spbUp, &QToolButton::clicked, this, &TShellDirDialog::spbUpClick);
    connect(spbHome, &QToolButton::clicked, this, &TShellDirDialog::spbHomeClick);
    connect(spbNew, &QToolButton::clicked, this, &TShellDirDialog::spbNewClick);
    // The menu item and the small button share one handler.
    connect(itmCreate, &QAction::triggered, this, &TShellDirDialog::spbNewClick);
    connect(itmDelete, &QAction::triggered, this, &TShellDirDialog::itmDeleteClick);
    connect(itmUpdate, &QAction::triggered, this, &TShellDirDialog::itmUpdateClick);
    connect(ShellTreeView, &QWidget::customContextMenuRequested, this, &TShellDirDialog::PopupMenuPopup);
    connect(ShellTreeView, &TShellTreeView::selectedFolderChanged, this, &TShellDirDialog::ShellTreeViewChange);
    connect(cbxFiles, &QCheckBox::toggled, this, &TShellDirDialog::cbxFilesClick);
    // textEdited fires only for user edits, not for setEditText, so code that sets the box text
    // has to update btbOK itself, as ShowFileList does.
    connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this, &TShellDirDialog::cbxSelectedDirChange);
    // activated fires when the user picks an item from the drop-down list.
    connect(cbxSelectedDir, &QComboBox::activated, this, &TShellDirDialog::cbxSelectedDirCloseUp);
    connect(btbOK, &QPushButton::clicked, this, &TShellDirDialog::btbOKClick);
    connect(btbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Dragging the splitter records the new widths and refits the list columns through FormResize.
    connect(Splitter, &QSplitter::splitterMoved, this, &TShellDirDialog::FormResize);
}

void TShellDirDialog::FormCreate()
{
    TranslateComponent(this, QStringLiteral("dialogs"));
    // Cleared so that FormDestroy writes nothing until LoadFromIni supplies a file and a section.
    FIniName.clear();
    FIniSection.clear();
    FDefaultDir.clear();
    CentreOnScreen();
    // The network button appears only when network mounts exist; Execute checks the same flag
    // before it follows a network Dir.
    networkOffered_ = !NetworkMounts().empty();
    spbNetwork->setVisible(networkOffered_);
    // The file list starts hidden; ShowFileList shows it on request.
    PanelRight->hide();
}

void TShellDirDialog::CentreOnScreen()
{
    const std::vector<MonitorArea> monitors = CurrentMonitors().Monitors();
    if (monitors.empty())
        return;
    // Centres on the first monitor in the list. With bounds 0,0 1920×1080 and a frame of 817×445
    // the dialog moves to (551, 317). With no monitor the position stays as it is.
    const QRect bounds = monitors.front().bounds;
    const QSize size = frameGeometry().size();
    move(bounds.left() + (bounds.width() - size.width()) / 2,
         bounds.top() + (bounds.height() - size.height()) / 2);
}

void TShellDirDialog::ResetPosition()
{
    move(50, 50);
}

// --- Execute --------------------------------------------------------------

bool TShellDirDialog::Execute(const QString& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                              const QString& HomeDir, QString& Dir)
{
    ShownDialog record;
    record.kind = QStringLiteral("directory");
    record.title = ATitle;
    record.text = Dir;
    record.details = {{QStringLiteral("hidden"), Hidden},
                      {QStringLiteral("fileView"), FileView},
                      {QStringLiteral("zipAsFiles"), ZipAsFiles},
                      {QStringLiteral("homeDir"), HomeDir}};
    // If DialogAnswers holds an answer for this record, the dialog is never shown.
    if (auto answer = DialogAnswers::take(record, QVariant())) {
        // A non-string answer returns false and leaves Dir unchanged.
        if (answer->typeId() != QMetaType::QString)
            return false;
        // A string answer is recorded in the history and returned in the same form as an OK given
        // in the window.
        AddToDirHistory(answer->toString());
        Dir = AppendPathDelimiter(QDir::toNativeSeparators(answer->toString()));
        return true;
    }

    setWindowTitle(ATitle);
    FDefaultDir = HomeDir;
    ShellTreeView->setShowHidden(Hidden);
    // A network Dir on a system without network mounts shows an error and falls back to HomeDir.
    if (!IsNetworkPath(Dir) || networkOffered_) {
        GoToDirectory(Dir);
    } else {
        ErrorDialog(dgettext("dialogs", "Browsing the network is not supported on this system!"));
        GoToDirectory(HomeDir);
    }
    ShellListView->setShowHidden(Hidden);
    ShellListView->setShowZip(ZipAsFiles);
    // The box shows where the tree actually landed, which is a fallback folder when Dir did not
    // exist.
    SetBoxText(ShellTreeView->path());
    cbxFiles->setVisible(FileView);
    // The check box keeps its state from LoadFromIni; the list is shown only when the caller
    // allows a file view.
    ShowFileList(FileView && cbxFiles->isChecked());

    FormShow();
    // shown_ is true only while exec runs, so tree changes made during setup do not overwrite the
    // box.
    shown_ = true;
    const bool confirmed = exec() == QDialog::Accepted;
    shown_ = false;
    // On cancel, Dir keeps the caller's value.
    if (confirmed)
        Dir = AppendPathDelimiter(QDir::toNativeSeparators(BoxText())); // "C:\\Work\\" on Windows
    return confirmed;
}

void TShellDirDialog::FormShow()
{
    PlaceDialog(*this, pos(), dmActiveForm);
    // The Home button appears only when a default folder was given, and its tooltip names that
    // folder.
    spbHome->setVisible(!FDefaultDir.isEmpty());
    spbHome->setToolTip(dgettext("dialogs", "Default: ") + DisplayText(FDefaultDir));
    // The drop-down arrow appears only when the history has items.
    cbxSelectedDir->setDropDownVisible(cbxSelectedDir->count() > 0);
    // Runs while shown_ is still false, so the tree follows the box without writing back to it.
    ShellTreeView->setPath(BoxText());
}

void TShellDirDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The first resize after ShowFileList changed the width applies the remembered widths once, at
    // the final size.
    if (panelWidthsPending_) {
        panelWidthsPending_ = false;
        ApplyPanelWidths();
    }
    FormResize();
}

void TShellDirDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ApplyPanelWidths();
    // Once the window is up, as when it becomes active.
    QTimer::singleShot(0, this, &TShellDirDialog::FormActivate);
}

void TShellDirDialog::hideEvent(QHideEvent* event)
{
    RememberPanelWidths();
    QDialog::hideEvent(event);
}

void TShellDirDialog::FormActivate()
{
    // The queued call may arrive after the dialog has already closed.
    if (!isVisible())
        return;
    ShellTreeView->makeSelectedVisible();
    ShellTreeView->setFocus();
}

// --- folders --------------------------------------------------------------

QString TShellDirDialog::StartFolder() const
{
    // A network default is mapped to its local path first.
    const QString home = IsNetworkPath(FDefaultDir) ? LocalPathOfNetworkPath(FDefaultDir) : FDefaultDir;
    // Takes the first folder that exists among the default, the documents folder and the home
    // folder; if none exists, the working directory is used.
    for (const QString& folder : {home, SpecialFolderPath(CSIDL_PERSONAL), QDir::homePath()}) {
        if (IsExistingFolder(folder))
            return folder;
    }
    return QDir::currentPath();
}

void TShellDirDialog::GoToDirectory(const QString& dir)
{
    // An empty request falls back to the default folder.
    const QString wanted = dir.isEmpty() ? FDefaultDir : dir;
    const bool network = IsNetworkPath(wanted);
    QString folder = network ? LocalPathOfNetworkPath(wanted) : wanted;
    // The fallback always roots the tree at the computer, since StartFolder gives a local path.
    QString root = network ? rfNetwork : rfMyComputer;
    if (!IsExistingFolder(folder)) {
        folder = StartFolder();
        root = rfMyComputer;
    }
    ShellTreeView->setRoot(root);
    // Sub-folders still being read arrive later; the tree keeps the folder in view.
    ShellTreeView->setPath(folder);
    // The selected node is expanded so that its sub-folders show.
    if (const QModelIndex node = ShellTreeView->selectedNode(); node.isValid())
        ShellTreeView->expand(node);
}

void TShellDirDialog::ShowFileList(bool show)
{
    // Saves the current widths before the window width changes.
    RememberPanelWidths();
    // The panels pass through other widths until the window has its new one.
    panelWidthsPending_ = true;
    // For example, with a left panel of 400, a handle of 3 and a list of 300, the window asks for
    // 703 pixels.
    int width = dirWidth_;
    if (show) {
        width += Splitter->handleWidth() + fileWidth_;
        PanelRight->show();
        ShellTreeView->setLinkedList(ShellListView);
        const QString box = BoxText();
        // A box holding an existing folder moves the tree there, so the list shows that folder.
        if (!box.isEmpty() && IsExistingFolder(box))
            ShellTreeView->setPath(box);
    } else {
        PanelRight->hide();
        ShellTreeView->setLinkedList(nullptr);
    }
    // The width never exceeds the room available for the client area.
    width = qMin(width, ClientRoom(*this).width());
    // If the width stays the same, no resize event will follow, so the pending flag is cleared
    // here and the widths are applied at once.
    if (width != this->width()) {
        if (isVisible()) {
            // Moved so that it stays inside the work area at its new width.
            int x = this->x();
            int y = this->y();
            // The frame width passed in is the current frame width minus the client width plus the
            // new client width.
            FitIntoWorkArea(x, y, frameGeometry().width() - this->width() + width, frameGeometry().height());
            move(x, y);
        }
        resize(width, height());  // on a real display the width arrives later, as a resize
    } else {
        panelWidthsPending_ = false;
    }
    ApplyPanelWidths();
    SetBoxText(ShellTreeView->path());
    // OK is enabled only when the box names an existing folder.
    btbOK->setEnabled(IsExistingFolder(BoxText()));
}

void TShellDirDialog::ApplyPanelWidths()
{
    // With the list hidden, the left panel keeps the whole width.
    if (!PanelRight->isHidden())
        Splitter->setSizes({dirWidth_, fileWidth_});
}

void TShellDirDialog::RememberPanelWidths()
{
    // Skipped while the dialog is hidden, and during a pending width change, whose passing widths
    // would overwrite the remembered ones.
    if (!isVisible() || panelWidthsPending_)
        return;
    dirWidth_ = PanelLeft->width();
    // The list width is kept only while the list is shown.
    if (!PanelRight->isHidden())
        fileWidth_ = PanelRight->width();
}

void TShellDirDialog::FormResize()
{
    RememberPanelWidths();
    const int x = ShellListView->fontMetrics().horizontalAdvance(QLatin1Char('X'));
    // Widths are counted in 'X' widths. A list 800 pixels wide with an 8-pixel 'X' gives 100, so
    // the name column gets 52. A zero-width 'X' gives 0 and avoids a division by zero.
    const int w = x > 0 ? ShellListView->width() / x : 0;
    // A narrow list keeps a usable name column.
    ShellListView->SetColWidths({qMax(w - 48, 12), 12, 15, 17});
}

bool TShellDirDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ShellListView && event->type() == QEvent::Resize)
        FormResize();
    // The base filter's result is returned, so the resize still reaches the list.
    return QDialog::eventFilter(watched, event);
}

// --- box and history ------------------------------------------------------

// The box and its history show paths as text, bytes that are not UTF-8 as
// replacement marks; each shown text stands for the bytes it was shown for,
// a typed one for itself. Paths in and out are exact text.
QString TShellDirDialog::BoxText() const
{
    return ShownPath(cbxSelectedDir->currentText());
}

QString TShellDirDialog::ShownPath(const QString& shown) const
{
    return ExactText(boxPaths_.pathOf(shown));
}

void TShellDirDialog::SetBoxText(const QString& path)
{
    // boxPaths_ records which bytes the shown text stands for, and BoxText maps it back.
    cbxSelectedDir->setEditText(boxPaths_.show(ExactBytes(path)));
}

void TShellDirDialog::AddToDirHistory(const QString& s)
{
    const QString entry = boxPaths_.show(ExactBytes(s));
    // Empty paths and duplicates are skipped. MatchFixedString ignores case, so "/Work" counts as
    // a duplicate of "/work".
    if (s.isEmpty() || cbxSelectedDir->findText(entry, Qt::MatchFixedString) >= 0)
        return;
    // Adding the first item would put it into the box.
    const QString shown = cbxSelectedDir->currentText();
    cbxSelectedDir->addItem(entry);
    cbxSelectedDir->setEditText(shown);
}

void TShellDirDialog::RemoveFromDirHistory(const QString& s)
{
    // Uses the same case-insensitive match as AddToDirHistory.
    const int at = cbxSelectedDir->findText(boxPaths_.show(ExactBytes(s)), Qt::MatchFixedString);
    if (at >= 0)
        cbxSelectedDir->removeItem(at);
    // After a removal the box shows the first remaining item; with no history left, the box text
    // stays as it was.
    if (cbxSelectedDir->count() > 0) {
        cbxSelectedDir->setCurrentIndex(0);
        cbxSelectedDir->setEditText(cbxSelectedDir->itemText(0));
    }
}

void TShellDirDialog::cbxSelectedDirChange(const QString&)
{
    btbOK->setEnabled(IsExistingFolder(BoxText()));
}

void TShellDirDialog::cbxSelectedDirCloseUp(int index)
{
    // An index of -1 means nothing was picked.
    if (index >= 0)
        GoToDirectory(ShownPath(cbxSelectedDir->itemText(index)));
}

void TShellDirDialog::btbOKClick()
{
    // Only confirming through the OK button adds the path to the history.
    AddToDirHistory(BoxText());
    accept();
}

void TShellDirDialog::cbxFilesClick(bool checked)
{
    // Changes made while the dialog is hidden, such as the one in LoadFromIni, are left to
    // Execute, which applies the box state.
    if (isVisible())
        ShowFileList(checked);
}

// --- tree -----------------------------------------------------------------

void TShellDirDialog::ShellTreeViewChange()
{
    // No updates while the dialog is not executing.
    if (!shown_)
        return;
    const QModelIndex node = ShellTreeView->selectedNode();
    // OK is enabled only for nodes the tree reports as file-system nodes.
    btbOK->setEnabled(ShellTreeView->isFileSystemNode(node));
    QString text = ShellTreeView->pathOf(node);
    // A linked folder shows where it leads; a link that cannot be read keeps its own path.
    if (ShellTreeView->isLink(node)) {
        QString target;
        // When the link cannot be resolved, the box shows the link's own path.
        if (ResolveShortcut(text, target))
            text = target;
    }
    SetBoxText(text);
}

void TShellDirDialog::spbRootClick(const QString& root)
{
    ShellTreeView->setRoot(root);
    ShellTreeView->setFocus();
}

void TShellDirDialog::spbUpClick()
{
    const QModelIndex node = ShellTreeView->selectedNode();
    if (node.isValid()) {
        const QModelIndex parent = node.parent();
        if (!parent.isValid()) {
            // A top node: show it within the whole file system, from one level up.
            const QString top = ShellTreeView->pathOf(node);
            ShellTreeView->setRoot(rfMyComputer);
            if (!top.isEmpty())
                ShellTreeView->setPath(QDir::cleanPath(top + QLatin1String("/..")));
        } else if (ShellTreeView->isFileSystemNode(parent)) {
            ShellTreeView->setPath(ShellTreeView->pathOf(parent));
        }
        ShellTreeView->makeSelectedVisible();
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::spbHomeClick()
{
    const QString home = IsNetworkPath(FDefaultDir) ? LocalPathOfNetworkPath(FDefaultDir) : FDefaultDir;
    if (IsExistingFolder(home)) {
        // Under the network root, or for a mount point, the default folder becomes the tree's
        // root; otherwise it is selected under the computer root.
        if (ShellTreeView->root() == rfNetwork || IsMountPoint(home)) {
            ShellTreeView->setRoot(home);
        } else {
            ShellTreeView->setRoot(rfMyComputer);
            ShellTreeView->setPath(home);
            ShellTreeView->makeSelectedVisible();
        }
    } else {
        ErrorDialog(SafeFormat(dgettext("dialogs", "Directory not found:\r\n%s!"), {DisplayText(FDefaultDir)}));
        // A default folder that no longer exists is also dropped from the history.
        RemoveFromDirHistory(FDefaultDir);
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // OK even while the button is disabled: a folder typed here may not
        // exist yet. Only the button records the history entry.
        if (btbOK->isEnabled())
            btbOK->click();
        else
            accept();
        return;
    }
    // F5 without modifiers refreshes, just like the Update menu item.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        itmUpdateClick();
        return;
    }
    // Other keys, Escape among them, keep QDialog's handling.
    QDialog::keyPressEvent(event);
}

// --- settings -------------------------------------------------------------

void TShellDirDialog::LoadFromIni(const QString& IniName, const QString& Section)
{
    FIniName = IniName;
    FIniSection = Section;
    const QString box = BoxText();
    // clear() also empties the edit text, so the box text is saved first and set again afterwards.
    cbxSelectedDir->clear();
    SetBoxText(box);
    // The file and section are stored before this check, so FormDestroy still writes a missing
    // file when a section is given.
    if (!QFileInfo::exists(IniName) || Section.isEmpty())
        return;
    const TIniFile ini(IniName);
    QStringList history;
    LoadHistory(ini, Section, QString(), history, kHistoryKeysRead);
    cbxSelectedDir->addItems(history);
    SetBoxText(box);
    // A Top of 0, the default when none is stored, leads to centring below.
    const int top = ini.ReadInteger(Section, QStringLiteral("Top"), 0);
    const int left = ini.ReadInteger(Section, QStringLiteral("Left"), x());
    const int height = ini.ReadInteger(Section, QStringLiteral("Height"), this->height());
    // Stored panel widths below 100 are raised to 100.
    dirWidth_ = qMax(100, ini.ReadInteger(Section, QStringLiteral("DirWidth"), dirWidth_));
    fileWidth_ = qMax(100, ini.ReadInteger(Section, QStringLiteral("FileWidth"), fileWidth_));
    move(left, top);
    // Only the height is read back; the width stays as the file-view setting makes it.
    resize(width(), qMax(100, height));
    cbxFiles->setChecked(ini.ReadBool(Section, QStringLiteral("Fileview"), false));
    if (top == 0)
        CentreOnScreen();
}

void TShellDirDialog::FormDestroy()
{
    // Nothing is saved unless LoadFromIni supplied both a file name and a section.
    if (FIniName.isEmpty() || FIniSection.isEmpty())
        return;
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < cbxSelectedDir->count(); ++i)
        values.append({HistoryKey(i), cbxSelectedDir->itemText(i)});
    values.append({QStringLiteral("Top"), QString::number(y())});
    values.append({QStringLiteral("Left"), QString::number(x())});
    values.append({QStringLiteral("Height"), QString::number(height())});
    values.append({QStringLiteral("DirWidth"), QString::number(dirWidth_)});
    values.append({QStringLiteral("FileWidth"), QString::number(fileWidth_)});
    // Stored as "1" or "0" and read back with ReadBool.
    values.append({QStringLiteral("Fileview"), cbxFiles->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
    try {
        // One save: the file holds the new section whole or keeps the old one.
        TIniFile(FIniName).WriteStrings(FIniSection, values, true);
    } catch (const IniWriteError& error) {
        // A failed write is reported in a dialog instead of propagating out of the destructor.
        ErrorDialog(QString::fromStdString(error.what()));
    }
}

} // namespace vexelto
