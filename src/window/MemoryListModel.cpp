/*
 * Presents the library's memories as a flat table, one row to a memory, and turns edits and drops
 * into calls on the sound design. data() asks the library anew at each call, so the model has no
 * copy to keep in step. setData() and dropMimeData() change memories only through design_, and
 * report a refused name or an unreadable patch file through tell_. Neither emits dataChanged;
 * views redraw when refresh() does.
 */
#include "window/MemoryListModel.h"

#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <QUrl>

#include "library/PatchFile.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The one local file a drop brings, if that is what it brings.
QString DroppedFile(const QMimeData* data) {
    // Two files at once, or a link that is not a local file, give an empty string, which
    // canDropMimeData() takes as nothing to import.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile()) return {};
    return data->urls().first().toLocalFile();
}

} // namespace

MemoryListModel::MemoryListModel(PatchLibrary& library, SoundDesign& design, std::function<void(const QString&)> tell,
                                 QObject* parent)
    : QAbstractTableModel(parent), library_(library), design_(design), tell_(std::move(tell)) {}

// Zero under a valid parent keeps the table flat; a tree view would otherwise find child rows
// under each memory.
int MemoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSlotCount; }

int MemoryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MemoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int memory = index.row();
    const bool current = memory == design_.Origin();
    const bool blank = library_.HoldsBlank(memory);
    const QString name = Q(library_.HeldName(memory));
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Number:
            return QString::number(memory);
        case Name:
            return name;
        case Patch:
            return blank ? QStringLiteral("blank") : QString();
        }
        return {};
    case Qt::EditRole:
        return index.column() == Name ? QVariant(name) : QVariant();
    case Qt::FontRole: {
        if (!current) return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        if (blank && index.column() == Patch) return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    // Memory 7, named "Fat bass" and the panel's origin, reads "Memory 7, Fat bass, current: the
    // panel came from it"; without a name, the name and its comma are left out.
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        QString text = QStringLiteral("Memory %1").arg(memory);
        if (!name.isEmpty()) text += QStringLiteral(", ") + name;
        if (blank) text += QStringLiteral(", blank");
        if (current) text += QStringLiteral(", current: the panel came from it");
        return text;
    }
    default:
        return {};
    }
}

QVariant MemoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Number:
        return QStringLiteral("Memory");
    case Name:
        return QStringLiteral("Name");
    case Patch:
        return QStringLiteral("Patch");
    }
    return {};
}

Qt::ItemFlags MemoryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == Name) flags |= Qt::ItemIsEditable;
    return flags;
}

// Spaces at both ends are trimmed before the name is passed on. What NameMemory() returns is the
// reason for a refusal, shown to the user; no value means the name was taken.
bool MemoryListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != Name || role != Qt::EditRole || !value.isValid()) return false;
    const QString name = value.toString().trimmed();
    if (auto problem = design_.NameMemory(index.row(), name.toStdString())) {
        if (tell_) tell_(QStringLiteral("Memory %1 keeps its name: %2.").arg(index.row()).arg(Q(*problem)));
        return false;
    }
    return true;
}

QStringList MemoryListModel::mimeTypes() const { return {QLatin1String(kMimeType), QStringLiteral("text/uri-list")}; }

QMimeData* MemoryListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kMimeType), QByteArray::number(indexes.first().row()));
    return data;
}

// A drop on a row comes with that row as the parent and a row of -1; a drop between rows has no
// parent and counts for the row below the gap. With 21 memories, a drop just past the last has row
// 21 and gives -1, as does one on empty space.
int MemoryListModel::TargetOf(int row, const QModelIndex& parent) {
    const int target = parent.isValid() ? parent.row() : row;
    return target >= 0 && target < kSlotCount ? target : -1;
}

bool MemoryListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const {
    if (TargetOf(row, parent) < 0 || !data) return false;
    // The memory format is tested before files, in the same order as in dropMimeData(), so both
    // agree on the kind of drop. Whether a file really is a patch shows only once it is dropped.
    if (data->hasFormat(QLatin1String(kMimeType))) return action == Qt::MoveAction || action == Qt::CopyAction;
    return !DroppedFile(data).isEmpty();
}

bool MemoryListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const int target = TargetOf(row, parent);
    if (data->hasFormat(QLatin1String(kMimeType))) {
        bool ok = false;
        const int source = data->data(QLatin1String(kMimeType)).toInt(&ok);
        if (!ok || source < 0 || source >= kSlotCount) return false;
        if (action == Qt::CopyAction)
            design_.CopyMemory(source, target);
        else
            design_.SwapMemories(source, target);
        return true;
    }
    const QString file = DroppedFile(data);
    const PatchRead read = ReadPatchFile(file.toStdString());
    // Returning here, ahead of ImportIntoMemory(), is what makes the message's last sentence true.
    if (!read.patch) {
        if (tell_)
            tell_(QStringLiteral("Could not import the patch file \"%1\" into memory %2: %3. The memory is as it was.")
                      .arg(file)
                      .arg(target)
                      .arg(Q(read.problem)));
        return false;
    }
    design_.ImportIntoMemory(target, read.patch->record, read.patch->name);
    return true;
}

// The number of rows is fixed, so one dataChanged over the whole table is enough; a model reset
// would cost the views their selection and current row.
void MemoryListModel::refresh() { emit dataChanged(index(0, 0), index(kSlotCount - 1, ColumnCount - 1)); }

} // namespace tambrel
