/*
 * Builds a window listing the memories of the bank in use and passes on what the user does there:
 * edits and drops go to the model, an activated row clicks the matching panel button, and the bank
 * buttons call the functions in BankActions. The window keeps no memory data; refresh() rereads
 * the library and the design. That happens at the end of construction, on show, on activation, and
 * when the design reports a change while the window is visible. Show and activation call
 * LookAgain() first, so the refresh comes after it.
 */
#include "window/MemoriesWindow.h"

#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "window/Messages.h"
#include "window/NameField.h"
#include "window/WindowPlace.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Dots(const char* text) { return QString::fromUtf8(text) + QChar(0x2026); }

// The name's field in place takes no more than a name keeps.
class NameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // For a text value the toolkit's default editor is a line edit; an editor of another type
        // passes through without a validator. The field is the validator's parent and deletes it.
        if (auto* field = qobject_cast<QLineEdit*>(editor)) field->setValidator(new NameValidator(field));
        return editor;
    }
};

} // namespace

// The model lets only the Name column be edited, so F2 on another cell would open nothing; the
// current index moves to the Name cell of the same row first. While a field is open, the key goes
// to the base class.
void MemoryListView::keyPressEvent(QKeyEvent* event) {
    // F2 renames the memory, whichever of its cells is current.
    if (event->key() == Qt::Key_F2 && currentIndex().isValid() && state() != EditingState) {
        const QModelIndex name = currentIndex().siblingAtColumn(MemoryListModel::Name);
        setCurrentIndex(name);
        edit(name);
        return event->accept();
    }
    QTreeView::keyPressEvent(event);
}

// Replaces the base class's drag, which clears or removes the dragged rows after a move. Here the
// result of exec() is ignored, so only the model's drop handling changes memories.
void MemoryListView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    // What the drop did is the whole of it: the memory dragged stays as the move left it.
    drag->exec(supportedActions, Qt::MoveAction);
}

MemoriesWindow::MemoriesWindow(Panel& panel, PatchLibrary& library, SoundDesign& design, BankActions actions,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), panel_(panel), library_(library), design_(design), actions_(std::move(actions)),
      model_(library, design, [this](const QString& text) { ShowPanelMessage(QMessageBox::Warning, text, this); }),
      view_(new MemoryListView(this)), recent_(new QToolButton(this)) {
    setObjectName(QStringLiteral("Memories"));
    resize(340, 0);

    view_->setObjectName(QStringLiteral("MemoryList"));
    view_->setAccessibleName(QStringLiteral("Memories"));
    view_->setModel(&model_);
    // The view does not take ownership of a column's delegate, so it is made the parent to delete
    // it.
    view_->setItemDelegateForColumn(MemoryListModel::Name, new NameDelegate(view_));
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click is left out of the edit triggers, so that it activates the row instead of
    // opening the name's field.
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view_->setDragEnabled(true);
    view_->setAcceptDrops(true);
    view_->setDropIndicatorShown(true);
    view_->setDragDropMode(QAbstractItemView::DragDrop);
    // In overwrite mode a drop is aimed at a row, not at the gap between two, which suits a fixed
    // list where nothing can be inserted.
    view_->setDragDropOverwriteMode(true);
    view_->setDefaultDropAction(Qt::MoveAction);
    // A tree view stretches its last section by default; that is off so that the Name column alone
    // takes the spare width.
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(MemoryListModel::Number, QHeaderView::ResizeToContents);
    view_->header()->setSectionResizeMode(MemoryListModel::Name, QHeaderView::Stretch);
    view_->header()->setSectionResizeMode(MemoryListModel::Patch, QHeaderView::ResizeToContents);
    // Enter, or a double-click: as the memory's Recall button.
    connect(view_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { panel_.buttonArray("kMemLoad").userClick(index.row()); });

    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* name, const char* text, const std::function<void()>& action) {
        auto* button = new QPushButton(Dots(text), this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        buttons->addWidget(button);
    };
    add("NewBank", "New bank", actions_.newBank);
    add("OpenBank", "Open bank", actions_.openBank);
    add("SaveBankAs", "Save bank as", actions_.saveBankAs);
    recent_->setObjectName(QStringLiteral("RecentBanks"));
    recent_->setText(QStringLiteral("Recent"));
    recent_->setToolTip(QStringLiteral("The banks opened last"));
    recent_->setPopupMode(QToolButton::InstantPopup);
    auto* recentMenu = new QMenu(recent_);
    recent_->setMenu(recentMenu);
    connect(recentMenu, &QMenu::aboutToShow, this, [this] { fillRecent(); });
    buttons->addWidget(recent_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    // Tall enough for every memory at once.
    view_->setMinimumHeight(view_->sizeHintForRow(0) * kSlotCount + view_->header()->sizeHint().height() +
                            2 * view_->frameWidth());
    // Comes after the minimum height is set, because the layout's hint includes it. This replaces
    // the height of 0 given at the top and keeps the width.
    resize(width(), layout->sizeHint().height());

    // A hidden window skips the work; showEvent() refreshes and so catches up.
    watch_ = design_.Watch([this] {
        if (isVisible()) refresh();
    });
    refresh();
}

void MemoriesWindow::fillRecent() {
    QMenu* menu = recent_->menu();
    menu->clear();
    const std::vector<std::string> banks = actions_.recent ? actions_.recent() : std::vector<std::string>{};
    for (const auto& bank : banks) {
        // A bank that is gone is not offered.
        if (!QFileInfo(Q(bank)).isFile()) continue;
        // A menu takes a single & as the mark of a shortcut letter, so "R&B.bank" is passed as
        // "R&&B.bank" to show as written.
        QAction* open = menu->addAction(Q(bank).replace('&', QStringLiteral("&&")));
        open->setCheckable(true);
        open->setChecked(bank == library_.BankPath());
        connect(open, &QAction::triggered, this, [this, bank] {
            if (actions_.openRecent) actions_.openRecent(bank);
        });
    }
    // Also reached when banks were listed but none of their files exist any more.
    if (menu->isEmpty()) menu->addAction(QStringLiteral("No banks opened yet"))->setEnabled(false);
}

void MemoriesWindow::refresh() {
    const QString path = Q(library_.BankPath());
    setWindowTitle(QStringLiteral("Memories - ") + QFileInfo(path).fileName());
    setToolTip(path);
    model_.refresh();
    // The current row follows the panel's memory, unless a name is being edited.
    if (!view_->editing()) {
        const QModelIndex current = model_.index(design_.Origin(), MemoryListModel::Number);
        view_->selectionModel()->setCurrentIndex(current,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void MemoriesWindow::open(const QWidget& panel) { OpenBesidePanel(*this, panel, placed_, kGapToPanel); }

void MemoriesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    library_.LookAgain(); // what other panels did meanwhile
    refresh();
}

void MemoriesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange arrives both when the window becomes active and when it stops being so;
    // isActiveWindow() picks out the first.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        library_.LookAgain();
        refresh();
    }
}

} // namespace tambrel
