#pragma once

#include <QAbstractTableModel>

#include <functional>

#include "design/SoundDesign.h"
#include "library/PatchLibrary.h"

namespace tambrel {

// The 21 memories of the bank in use as an item model: a view of the library, not a copy of
// its names or its bank. A row is a memory: its number (bold for the one the panel came from),
// its name (edited in place: a rename), and whether it still holds the blank patch. A memory
// dragged onto another swaps with it, or with the copy action is copied over it; a patch file
// dropped on one is imported into it. Each of these is one undo step of sound design, saved at
// once.
class MemoryListModel final : public QAbstractTableModel {
public:
    enum Column { Number, Name, Patch, ColumnCount };
    static constexpr const char* kMimeType = "application/x-tambrel-memory";

    // `tell` shows the user why a rename or a drop was not done.
    MemoryListModel(PatchLibrary& library, SoundDesign& design, std::function<void(const QString&)> tell,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A drag that moved never clears the memory it came from.
    bool setItemData(const QModelIndex&, const QMap<int, QVariant>&) override { return false; }

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Shows the memories as the library holds them now.
    void refresh();

private:
    // The memory a drop at (`row`, `parent`) lands on; -1 for none.
    static int TargetOf(int row, const QModelIndex& parent);

    PatchLibrary& library_;
    SoundDesign& design_;
    std::function<void(const QString&)> tell_;
};

} // namespace tambrel
