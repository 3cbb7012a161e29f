/*
 * Builds the directory dialog's folder tree as a model filled on demand. rebuild makes one node
 * per top folder, under a virtual node when a virtual name is set, and drops everything known
 * below them. A folder's children are read only when the view calls fetchMore or when refresh is
 * called, with at most four reads running at once as background jobs. Each read is keyed by path
 * and generation, so arrive finds its node again by path and drops answers from before a rebuild
 * or for folders that have left the tree. merge then removes and inserts child rows in place,
 * keeping the subtrees it already knows, and indexOfFolder can add the folders along a path before
 * their parents have been read.
 */
#include "dirdialog/ShellTreeModel.h"

#include "dirdialog/FolderReading.h"
#include "platform/NativePath.h"

#include <QFileIconProvider>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <unordered_set>

namespace vexelto {

struct TShellTreeModel::Node {
    Node* parent = nullptr;
    // The node's position among its parent's children. renumber keeps it current, and indexOf
    // relies on it.
    int row = 0;
    std::string name;                     // the name's bytes; a top's whole path
    QString shown;                        // the name as text, or a label
    // Tops and the virtual node have no key. Every other node is placed by comparing keys, with
    // raw bytes breaking ties.
    std::optional<QCollatorSortKey> key;  // below a top: its place among its siblings
    bool isTop = false;
    bool isVirtual = false;
    bool isLink = false;
    // NotYet becomes Asked when the read is queued and Done when its answer arrives; fetchMore
    // only reads NotYet nodes.
    enum class Reading { NotYet, Asked, Done } reading = Reading::NotYet;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Whether path lies below folder (both cleaned, absolute).
bool IsBelow(const std::string& path, const std::string& folder)
{
    // Examples: "/home/u" is below "/home", "/homework" is not because the next character is not
    // "/", and "/x" is below "/" because "/" already ends with the delimiter.
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A root ("/", "C:/") ends with its delimiter already.
    return folder.back() == '/' || path[folder.size()] == '/';
}

std::string CleanAbsolute(const QString& exactPath)
{
    // An empty path stays empty, and rebuild skips it.
    return exactPath.isEmpty() ? std::string() : AbsoluteCleanPath(ExactBytes(exactPath), CurrentFolder());
}

bool IsFolder(const std::string& path)
{
    return StatPath(path).kind == FileStatus::Kind::Folder;
}

} // namespace

TShellTreeModel::TShellTreeModel(QObject* parent)
    : QAbstractItemModel(parent), folderIcon_(QFileIconProvider().icon(QFileIconProvider::Folder)),
      root_(std::make_unique<Node>())
{
}

TShellTreeModel::~TShellTreeModel() = default;

void TShellTreeModel::setTops(const std::vector<Top>& tops, const QString& virtualName, const QIcon& virtualIcon)
{
    topFolders_ = tops;
    virtualName_ = virtualName;
    virtualIcon_ = virtualIcon;
    rebuild();
}

void TShellTreeModel::setShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    showHidden_ = show;
    rebuild();
}

void TShellTreeModel::rebuild()
{
    beginResetModel();
    // The new generation voids every read in flight. Reads still queued are removed from the
    // pending count here; those already running count themselves down when they arrive.
    ++generation_;
    pendingReads_ -= int(toRead_.size());
    toRead_.clear();
    root_ = std::make_unique<Node>();
    tops_.clear();
    Node* holder = root_.get();
    // With a virtual name, one virtual node holds all the tops. It counts as read, so it is never
    // fetched.
    if (!virtualName_.isEmpty()) {
        auto network = std::make_unique<Node>();
        network->parent = holder;
        network->shown = virtualName_;
        network->isVirtual = true;
        network->reading = Node::Reading::Done;
        holder->children.push_back(std::move(network));
        holder = holder->children.back().get();
    }
    for (const Top& top : topFolders_) {
        const std::string path = CleanAbsolute(top.folder);
        // A top that equals or lies below an earlier top is skipped. Only earlier tops are
        // checked, so "/home/u" followed by "/home" keeps both.
        const bool twice = std::any_of(tops_.begin(), tops_.end(), [&](const Node* other) {
            return path == other->name || IsBelow(path, other->name);
        });
        if (path.empty() || twice || !IsFolder(path))
            continue;
        auto node = std::make_unique<Node>();
        node->parent = holder;
        node->row = int(holder->children.size());
        node->name = path;
        // The given label wins. Otherwise the root shows "/", and any other path shows its last
        // name.
        node->shown = !top.label.isEmpty() ? top.label : path == "/" ? QStringLiteral("/") : DisplayPath(NameOf(path));
        node->isTop = true;
        node->isLink = StatPathAndLink(path).isLink;
        tops_.push_back(node.get());
        holder->children.push_back(std::move(node));
    }
    endResetModel();
}

// --- nodes and paths ---------------------------------------------------------

TShellTreeModel::Node* TShellTreeModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the invisible root; each valid index carries its Node.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex TShellTreeModel::indexOf(Node* node) const
{
    return !node || node == root_.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

std::string TShellTreeModel::pathOf(const Node* node) const
{
    if (!node || node->isVirtual || node == root_.get())
        return {};
    // A top holds its whole path, so a deeper node's path is its top's path joined with every name
    // down to it.
    return node->isTop ? node->name : JoinedPath(pathOf(node->parent), node->name);
}

TShellTreeModel::Node* TShellTreeModel::childNamed(Node* parent, const std::string& name) const
{
    for (const auto& child : parent->children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

TShellTreeModel::Node* TShellTreeModel::findNode(const std::string& path) const
{
    for (Node* top : tops_) {
        if (path == top->name)
            return top;
        if (!IsBelow(path, top->name))
            continue;
        Node* node = top;
        // The rest of the path after the top's is walked child by child. findNode never adds
        // nodes: a part not yet in the tree gives null.
        for (const std::string& part : PathParts(path.substr(top->name.size())))
            if (!(node = childNamed(node, part)))
                return nullptr;
        return node;
    }
    return nullptr;
}

bool TShellTreeModel::isVirtual(const QModelIndex& index) const
{
    return index.isValid() && nodeOf(index)->isVirtual;
}

bool TShellTreeModel::isLink(const QModelIndex& index) const
{
    return index.isValid() && nodeOf(index)->isLink;
}

QString TShellTreeModel::folderPath(const QModelIndex& index) const
{
    return index.isValid() ? ExactText(pathOf(nodeOf(index))) : QString();
}

QModelIndex TShellTreeModel::indexOfFolder(const QString& path)
{
    const std::string wanted = CleanAbsolute(path);
    for (Node* top : tops_) {
        if (wanted == top->name)
            return indexOf(top);
        if (!IsBelow(wanted, top->name))
            continue;
        Node* node = top;
        for (const std::string& part : PathParts(wanted.substr(top->name.size()))) {
            Node* child = childNamed(node, part);
            if (!child) {
                // Unlike findNode, a missing part is added when it exists on disk as a folder; a
                // part that is not a folder gives an invalid index.
                if (!IsFolder(JoinedPath(pathOf(node), part)))
                    return QModelIndex();
                child = addPathNode(node, part);
            }
            node = child;
        }
        return indexOf(node);
    }
    return QModelIndex();
}

// A folder on the way to one asked for, before its parent has been read:
// put where the reading will find it.
TShellTreeModel::Node* TShellTreeModel::addPathNode(Node* parent, const std::string& name)
{
    auto node = std::make_unique<Node>();
    node->name = name;
    node->shown = DisplayPath(name);
    // The node is placed by key, then by bytes, the same order merge uses, so a later read of the
    // parent keeps it where it is. Its own reading stays NotYet, so it can still be fetched.
    node->key = NameOrder().keyOf(node->shown);
    node->isLink = StatPathAndLink(JoinedPath(pathOf(parent), name)).isLink;
    const auto at = std::find_if(parent->children.begin(), parent->children.end(), [&](const auto& sibling) {
        const int order = node->key->compare(*sibling->key);
        return order != 0 ? order < 0 : name < sibling->name;
    });
    const int row = int(at - parent->children.begin());
    Node* added = node.get();
    std::vector<std::unique_ptr<Node>> one;
    one.push_back(std::move(node));
    insertRows(parent, row, std::move(one));
    return added;
}

// --- reading -----------------------------------------------------------------

void TShellTreeModel::refresh(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    // refresh reads a folder again even when it is Done. The root and the virtual node have no
    // path to read.
    if (index.isValid() && !node->isVirtual)
        read(node);
}

void TShellTreeModel::read(Node* node)
{
    // The read is queued by path rather than by node, because the node can be removed before the
    // read starts or ends.
    node->reading = Node::Reading::Asked;
    ++pendingReads_;
    toRead_.push_back(pathOf(node));
    startReading();
}

void TShellTreeModel::startReading()
{
    constexpr int kReadersAtOnce = 4;
    // At most four reads run at once. The rest wait in toRead_, and each finished read starts the
    // next one.
    for (; reading_ < kReadersAtOnce && !toRead_.empty(); toRead_.pop_front()) {
        ++reading_;
        jobs_.start<ReadFolder>(
            "folder tree",
            [path = toRead_.front()](std::stop_token) {
                try {
                    return ReadFolderEntries(path, true);
                } catch (const std::bad_alloc&) {
                    // Running out of memory is reported as an error code, so merge removes none of
                    // the node's children.
                    return ReadFolder{{}, ENOMEM}; // read as a folder that cannot be read
                }
            },
            [this, path = toRead_.front(), generation = generation_](ReadFolder& read) {
                --reading_;
                arrive(path, generation, read);
                startReading();
            });
    }
}

void TShellTreeModel::arrive(const std::string& path, quint64 generation, ReadFolder& read)
{
    --pendingReads_;
    // Answers from an older generation, or for a path no longer in the tree, are dropped, but they
    // still counted down pendingReads_ above.
    Node* node = generation == generation_ ? findNode(path) : nullptr;
    if (!node)
        return; // rebuilt, or the folder left the tree meanwhile
    node->reading = Node::Reading::Done;
    merge(node, read);
    const QModelIndex at = indexOf(node);
    // The view asks hasChildren again, which now that reading is Done depends on the children
    // alone.
    emit dataChanged(at, at); // it may have no children after all
    emit folderLoaded(ExactText(path));
}

// Brings the node's children in line with what was read, keeping those that
// stay (with what is known below them): a folder reached by its path stays
// even where dot folders are not listed. A folder that could not be read to
// its end loses nothing.
void TShellTreeModel::merge(Node* node, ReadFolder& read)
{
    std::vector<ReadEntry*> listed;
    std::unordered_set<std::string> names;
    for (ReadEntry& entry : read.entries) {
        // A hidden entry is listed when hidden entries are shown, or when it is already a child,
        // for example one added by indexOfFolder.
        if (showHidden_ || !entry.hidden || childNamed(node, entry.entry.name)) {
            listed.push_back(&entry);
            names.insert(entry.entry.name);
        }
    }
    auto& children = node->children;
    // Children missing from the read are removed, but only when the whole read succeeded. The walk
    // runs from the end and removes each gap in one call: with children a, b, c, d and names {a,
    // d}, it removes rows 1 to 2 together.
    for (int last = int(children.size()) - 1; last >= 0 && read.error == 0; --last) {
        if (names.count(children[std::size_t(last)]->name))
            continue;
        int first = last;
        while (first > 0 && !names.count(children[std::size_t(first - 1)]->name))
            --first;
        removeRows(node, first, last);
        last = first;
    }
    std::unordered_set<std::string> present;
    for (const auto& child : children)
        present.insert(child->name);
    const auto comesBefore = [](const ReadEntry& entry, const Node& child) {
        const int order = entry.key.compare(*child.key);
        return order != 0 ? order < 0 : entry.entry.name < child.name;
    };
    // at walks the children while k walks the listed entries, and both follow the same
    // key-then-bytes order.
    std::size_t at = 0;
    for (std::size_t k = 0; k < listed.size();) {
        Node* existing = at < children.size() ? children[at].get() : nullptr;
        // An entry that is already a child only gets its link flag refreshed. at moves on only
        // when that child is the one at at.
        if (present.count(listed[k]->entry.name)) {
            if (Node* same = childNamed(node, listed[k]->entry.name))
                same->isLink = listed[k]->entry.isLink;
            if (existing && existing->name == listed[k]->entry.name)
                ++at;
            ++k;
            continue;
        }
        std::vector<std::unique_ptr<Node>> run;
        // New entries that come before the child at at are gathered into a run and inserted with
        // one insertRows call.
        for (; k < listed.size() && !present.count(listed[k]->entry.name)
               && (!existing || comesBefore(*listed[k], *existing));
             ++k) {
            auto child = std::make_unique<Node>();
            child->name = listed[k]->entry.name;
            child->shown = listed[k]->shown;
            child->key = listed[k]->key;
            child->isLink = listed[k]->entry.isLink;
            run.push_back(std::move(child));
        }
        if (run.empty()) {
            // No new entry comes before the child at at, so that child stays first and the walk
            // moves past it.
            ++at; // one that stays comes first
            continue;
        }
        const std::size_t count = run.size();
        insertRows(node, int(at), std::move(run));
        at += count;
    }
}

void TShellTreeModel::removeRows(Node* parent, int first, int last)
{
    beginRemoveRows(indexOf(parent), first, last);
    parent->children.erase(parent->children.begin() + first, parent->children.begin() + last + 1);
    // Every later sibling has shifted, so rows are renumbered from the first one removed.
    renumber(parent, std::size_t(first));
    endRemoveRows();
}

void TShellTreeModel::insertRows(Node* parent, int at, std::vector<std::unique_ptr<Node>> nodes)
{
    // Inserting three nodes at row 2 announces rows 2 to 4.
    beginInsertRows(indexOf(parent), at, at + int(nodes.size()) - 1);
    for (auto& node : nodes)
        node->parent = parent;
    parent->children.insert(parent->children.begin() + at, std::make_move_iterator(nodes.begin()),
                            std::make_move_iterator(nodes.end()));
    renumber(parent, std::size_t(at));
    endInsertRows();
}

void TShellTreeModel::renumber(Node* parent, std::size_t from)
{
    for (std::size_t i = from; i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
}

// --- the model's interface ---------------------------------------------------

QModelIndex TShellTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // One column only, and only column-0 indexes can have children.
    if (column != 0 || row < 0 || parent.column() > 0)
        return QModelIndex();
    const Node* holder = nodeOf(parent);
    if (std::size_t(row) >= holder->children.size())
        return QModelIndex();
    return createIndex(row, 0, holder->children[std::size_t(row)].get());
}

QModelIndex TShellTreeModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int TShellTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int TShellTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : 1;
}

bool TShellTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (!node->children.empty())
        return true;
    // Not read yet: it may hold folders.
    return parent.isValid() && !node->isVirtual && node->reading != Node::Reading::Done;
}

QVariant TShellTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node* node = nodeOf(index);
    if (role == Qt::DisplayRole)
        return node->shown;
    if (role == Qt::DecorationRole)
        return node->isVirtual ? virtualIcon_ : folderIcon_;
    return QVariant();
}

Qt::ItemFlags TShellTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TShellTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // Only NotYet nodes are fetched, so a node that is Asked is not queued a second time while its
    // answer is on the way.
    return parent.isValid() && !node->isVirtual && node->reading == Node::Reading::NotYet;
}

void TShellTreeModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        read(nodeOf(parent));
}

} // namespace vexelto
