#pragma once

#include "gui/BackgroundJobs.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <string>
#include <vector>

namespace vexelto {

// The files of one folder for the folder dialog's file list: Name, Size,
// Type and Modified, sizes and dates in the program's locale. Files are known
// by their names' bytes, so one whose name is not UTF-8 is listed too (shown
// with replacement marks). The folder is read on a thread of its own; its
// rows arrive together. Names can be edited: the file is renamed, never over
// another one.
class TShellListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Type, Modified, ColumnCount };
    // Of the Name column: the file's path as exact text (platform/NativePath.h).
    static constexpr int ExactPathRole = Qt::UserRole + 1;

    explicit TShellListModel(QObject* parent = nullptr);
    ~TShellListModel() override;

    // The folder's bytes; empty: no rows.
    void setFolder(const std::string& folder);
    const std::string& folder() const { return folder_; }
    void setShowHidden(bool show);
    // Whether zip archives are listed (otherwise they count as folders).
    void setShowZip(bool show);
    // Reads the folder again.
    void refresh();
    bool isReading() const { return reading_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The folder's files have been read.
    void folderLoaded();

private:
    struct Row;

    void read();
    void arrive(const std::string& folder, quint64 generation, std::vector<Row>& rows);
    bool isShown(const Row& row) const;
    void show();
    void order();
    bool before(const Row& a, const Row& b) const;
    QIcon iconOf(const Row& row) const;

    std::string folder_;
    bool showHidden_ = false;
    bool showZip_ = false;
    int sortColumn_ = Name;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<Row> read_;  // every file of the folder, as read
    std::vector<Row*> rows_; // those shown, in order
    bool reading_ = false;
    quint64 generation_ = 0; // a reading of an earlier folder is dropped
    mutable QHash<QString, QIcon> icons_;
    BackgroundJobs jobs_{this};
};

} // namespace vexelto
