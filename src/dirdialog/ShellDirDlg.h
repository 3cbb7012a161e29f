#pragma once

#include "support/ShownPaths.h"

#include <QComboBox>
#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vexelto {

class TShellListView;
class TShellTreeView;

// The folder box of the directory dialog: a combo box whose drop-down button
// appears only once there is a history to drop down.
class TDirComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDirComboBox(QWidget* parent = nullptr);
    void setDropDownVisible(bool visible);
    bool dropDownVisible() const { return dropDownVisible_; }
    void showPopup() override;

private:
    bool dropDownVisible_ = true;
};

// The modal folder picker: root buttons and a folder tree on the left, an
// optional file list on the right, a box with the chosen folder and its
// history, and the folder commands (new, delete, update). One instance lives
// for the whole run, so the history and the "Show files" state carry over
// from one Execute to the next.
class TShellDirDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShellDirDialog(QWidget* parent = nullptr);
    ~TShellDirDialog() override;

    // Returns true when closed with OK; Dir then holds AppendPathDelimiter(box
    // text). On any other close Dir is unchanged. Dir and HomeDir are exact
    // text (platform/NativePath.h: ExactText), so that a folder whose name is
    // not UTF-8 can be started at and chosen.
    //
    // Test seam (DialogAnswers): recorded as kind "directory" with the title,
    // Dir as passed in as text, and details "hidden", "fileView",
    // "zipAsFiles", "homeDir". A queued QString is the folder chosen (added
    // to the history like a confirmed box text); anything else is Cancel.
    bool Execute(const QString& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                 const QString& HomeDir, QString& Dir);

    // Reads history and layout from a section of a settings file; from then
    // on they are written back there when the dialog is destroyed.
    void LoadFromIni(const QString& IniName, const QString& Section);
    void ResetPosition();

    // Whether the Network root is offered: a network share was mounted when
    // the dialog was created.
    bool NetworkOffered() const { return networkOffered_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateLeftPanel();
    QFrame* CreateRootButtons();
    QWidget* CreateBottomPanel();
    void CreatePopupMenu();
    void ConnectHandlers();

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormDestroy();

    void spbRootClick(const QString& root);
    void spbUpClick();
    void spbHomeClick();
    void spbNewClick();
    void itmDeleteClick();
    void itmUpdateClick();
    void PopupMenuPopup(const QPoint& pos);
    void cbxFilesClick(bool checked);
    void cbxSelectedDirChange(const QString& text);
    void cbxSelectedDirCloseUp(int index);
    void btbOKClick();
    void ShellTreeViewChange();

    void GoToDirectory(const QString& dir);
    void ShowFileList(bool show);
    void AddToDirHistory(const QString& s);
    void RemoveFromDirHistory(const QString& s);

    QString BoxText() const;
    QString ShownPath(const QString& shown) const;
    void SetBoxText(const QString& path);
    QString StartFolder() const;
    void CentreOnScreen();
    void ApplyPanelWidths();
    void RememberPanelWidths();
    bool MoveSelectionOff(const QString& doomed);

    ShownPaths boxPaths_;
    QString FDefaultDir;
    QString FIniName;
    QString FIniSection;
    bool networkOffered_ = false;
    // Changes of the tree before the window is shown are not the user's.
    bool shown_ = false;
    int dirWidth_ = 408;
    int fileWidth_ = 390;
    bool panelWidthsPending_ = false;

    QWidget* PanelLeft = nullptr;
    QFrame* panRoot = nullptr;
    QToolButton* spbDesktop = nullptr;
    QToolButton* spbMyFiles = nullptr;
    QToolButton* spbComputer = nullptr;
    QToolButton* spbNetwork = nullptr;
    TShellTreeView* ShellTreeView = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbxFiles = nullptr;
    QToolButton* spbHome = nullptr;
    QToolButton* spbUp = nullptr;
    QToolButton* spbNew = nullptr;
    TDirComboBox* cbxSelectedDir = nullptr;
    QPushButton* btbOK = nullptr;
    QPushButton* btbCancel = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PanelRight = nullptr;
    TShellListView* ShellListView = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* itmCreate = nullptr;
    QAction* itmDelete = nullptr;
    QAction* itmUpdate = nullptr;
};

} // namespace vexelto
