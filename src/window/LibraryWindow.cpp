/*
 * Joins the panel window to the patch library: menu entries, shortcuts, tips, context menus and
 * file drops come in here, and patches, memory names and banks go out through library_ and
 * design_. The dialogs are opened without waiting, so each choice comes back later through a
 * signal to a callback such as importPatch or openBank. One pointer, dialog_, is shared by the
 * naming and file dialogs, so at most one of them is up at a time. A watch on design_ runs
 * refreshMemoryButtons, which compares what the buttons last showed with what holds now and
 * updates only the differences.
 */
#include "window/LibraryWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolTip>

#include "library/PatchFile.h"
#include "memory/SafeFile.h"
#include "window/MemoryButtons.h"
#include "window/Messages.h"
#include "window/NameField.h"
#include "window/PanelStyle.h"
#include "window/PanelWindow.h"

namespace tambrel {

namespace {

// The two rows of memory buttons, by their layout names, what their tips call them, and the row
// that marks the memory the panel came from.
struct MemoryRow {
    // Matched against the array names of MemoryButtons in slotOf and arrayOf, so it has to stay
    // equal to the name in the layout.
    const char* array;
    const char* verb;
    bool marksCurrent;
};
constexpr MemoryRow kMemoryRows[] = {{"kMemLoad", "Recall", true}, {"kMemStore", "Store", false}};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QString Dots(const char* text) { return QString::fromUtf8(text) + QChar(0x2026); }

QString NameMemoryText(int index) { return QStringLiteral("Name memory %1").arg(index) + QChar(0x2026); }

// The order and form matter: chooseFile takes the default suffix for saving out of the first
// entry, from its first dot up to the next space or closing bracket.
QStringList PatchFilters() {
    return {QStringLiteral("Tambrel patches (*.%1)").arg(QLatin1String(kPatchFileSuffix)),
            QStringLiteral("JSON files (*.json)"), QStringLiteral("All files (*)")};
}

QStringList BankFilters() { return {QStringLiteral("Memory banks (*.TBR *.tbr)"), QStringLiteral("All files (*)")}; }

// A file name made of a memory's name: the characters no file system takes in a name left out.
QString FileNameFor(const std::string& name, int index) {
    QString stem = Q(name);
    stem = stem.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]"))).trimmed();
    if (stem.isEmpty() || stem.startsWith('.')) stem = QStringLiteral("memory %1").arg(index);
    return stem + '.' + QLatin1String(kPatchFileSuffix);
}

} // namespace

// Both callbacks may be left empty, so they are tested before each call. The references are kept
// for the life of this object.
LibraryWindow::LibraryWindow(PanelWindow& window, PatchLibrary& library, SoundDesign& design, BankChosen bankChosen,
                             Remembered remembered)
    : window_(window), library_(library), design_(design), bankChosen_(std::move(bankChosen)),
      remembered_(std::move(remembered)), exportAction_(Dots("Export patch")), importAction_(Dots("Import patch")),
      memoriesAction_(Dots("Memories")) {
    exportAction_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    importAction_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    memoriesAction_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(&memoriesAction_, &QAction::triggered, this, [this] { showMemories(); });
    // The actions are added to the window itself because a shortcut works only while its action
    // belongs to a widget; being in a menu that is built on demand would not be enough.
    for (QAction* action : {&exportAction_, &importAction_, &memoriesAction_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window_.addAction(action);
    }
    connect(&exportAction_, &QAction::triggered, this, [this] {
        // Read when the action is triggered, not when it is connected, so the suggested file name
        // follows the memory the panel comes from at that moment.
        const int current = design_.Origin();
        chooseFile({"ExportPatch", QStringLiteral("Export patch"), PatchFilters(), QFileDialog::AcceptSave,
                    patchFolder(), FileNameFor(library_.NameOf(current), current)},
                   [this](const QString& path) { exportPatch(path); });
    });
    connect(&importAction_, &QAction::triggered, this, [this] {
        chooseFile(
            {"ImportPatch", QStringLiteral("Import patch"), PatchFilters(), QFileDialog::AcceptOpen, patchFolder()},
            [this](const QString& path) { importPatch(path); });
    });
    watchMemoryButtons();
    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
    // The watch reports later changes; the direct call after it gives the buttons their first
    // names and mark.
    watch_ = design_.Watch([this] { refreshMemoryButtons(); });
    refreshMemoryButtons();
}

LibraryWindow::~LibraryWindow() = default;

// On the first run markedMemory_ is -1, so every name is sent. Later, if the origin moves from 3
// to 7, only memories 3 and 7 and those whose name changed are sent again. Without buttons nothing
// is recorded, so the next run still counts as the first.
void LibraryWindow::refreshMemoryButtons() {
    MemoryButtons* buttons = window_.memoryButtons();
    if (!buttons) return;
    const int current = design_.Origin();
    const bool moved = current != markedMemory_;
    for (int i = 0; i < kSlotCount; ++i) {
        const std::string& name = library_.HeldName(i);
        // Both the old and the new origin need new text, since the description "Current memory"
        // has to leave one Recall button and come to the other.
        const bool marking = moved && (i == current || i == markedMemory_);
        if (name == spokenNames_[static_cast<std::size_t>(i)] && markedMemory_ >= 0 && !marking) continue;
        spokenNames_[static_cast<std::size_t>(i)] = name;
        for (const auto& row : kMemoryRows) {
            QString spoken = QStringLiteral("%1 %2").arg(QLatin1String(row.verb)).arg(i);
            if (!name.empty()) spoken += QStringLiteral(", ") + Q(name);
            // Screen readers tell the mark with the button's name.
            const QString described =
                row.marksCurrent && i == current ? QStringLiteral("Current memory: the panel came from it") : QString();
            // slotOf gives -1 for a button the layout lacks, and setButtonText ignores that.
            buttons->setButtonText(buttons->slotOf(row.array, i), spoken, described);
        }
    }
    // Set only after the loop, which still needs the previous origin to find the button that loses
    // the mark.
    markedMemory_ = current;
    for (const auto& row : kMemoryRows)
        if (row.marksCurrent) buttons->setMarked(buttons->slotOf(row.array, current));
}

void LibraryWindow::fillMemories(QMenu& menu) { menu.addAction(&memoriesAction_); }

void LibraryWindow::showMemories() {
    if (!memories_) {
        // The callbacks call memories_.get() when they run, not here, where memories_ is still
        // null; this way the bank dialogs open over the memories window.
        BankActions banks{
            .newBank =
                [this] {
                    chooseBank("NewBank", QStringLiteral("New bank"), QFileDialog::AcceptSave, &LibraryWindow::newBank,
                               memories_.get());
                },
            .openBank =
                [this] {
                    chooseBank("OpenBank", QStringLiteral("Open bank"), QFileDialog::AcceptOpen,
                               &LibraryWindow::openBank, memories_.get());
                },
            .saveBankAs =
                [this] {
                    chooseBank("SaveBankAs", QStringLiteral("Save bank as"), QFileDialog::AcceptSave,
                               &LibraryWindow::saveBankAs, memories_.get());
                },
            .recent = remembered_.recentBanks,
            .openRecent = [this](const std::string& path) { openBank(Q(path)); },
        };
        // The memories window is both owned by memories_ and a child of window_, so this object
        // has to be destroyed before window_ deletes its children.
        memories_ = std::make_unique<MemoriesWindow>(window_.panel(), library_, design_, std::move(banks), &window_);
    }
    memories_->open(window_);
}

void LibraryWindow::chooseBank(const char* name, const QString& caption, QFileDialog::AcceptMode mode,
                               bool (LibraryWindow::*picked)(const QString&), QWidget* over) {
    // chooseFile returns with the dialog already open and held in dialog_, which is why its option
    // can still be changed below.
    chooseFile({name, caption, BankFilters(), mode, Q(FolderOf(library_.BankPath())), {}, over},
               [this, picked](const QString& path) { (this->*picked)(path); });
    // A new bank is never made over a file: the dialog need not ask.
    if (picked == &LibraryWindow::newBank)
        if (auto* dialog = qobject_cast<QFileDialog*>(dialog_.data()))
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
}

void LibraryWindow::watchMemoryButtons() {
    MemoryButtons* buttons = window_.memoryButtons();
    if (!buttons) return;
    buttons->installEventFilter(this);
    buttons->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(buttons, &QWidget::customContextMenuRequested, this, [this, buttons](const QPoint& pos) {
        const int slot = buttons->buttonAt(pos);
        // A point between the buttons belongs to none of them and gets no menu.
        if (slot < 0) return;
        // The slot tells the button, the index the memory: Recall 7 and Store 7 are different
        // slots with the same index, so both offer to name memory 7.
        const int i = buttons->indexOf(slot);
        auto* menu = new QMenu(&window_);
        menu->setObjectName(QStringLiteral("MemoryMenu"));
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(NameMemoryText(i)), &QAction::triggered, this, [this, i] { nameMemory(i); });
        menu->popup(buttons->mapToGlobal(pos));
    });
}

void LibraryWindow::fill(QMenu& menu) {
    // Captured once for both the label and the action, so the entry names the memory it shows even
    // if the origin changes while the menu is open.
    const int current = design_.Origin();
    connect(menu.addAction(NameMemoryText(current)), &QAction::triggered, this,
            [this, current] { nameMemory(current); });
    menu.addAction(&exportAction_);
    menu.addAction(&importAction_);
    connect(menu.addAction(Dots("Open bank")), &QAction::triggered, this, [this] {
        chooseBank("OpenBank", QStringLiteral("Open bank"), QFileDialog::AcceptOpen, &LibraryWindow::openBank);
    });
    connect(menu.addAction(Dots("Save bank as")), &QAction::triggered, this, [this] {
        chooseBank("SaveBankAs", QStringLiteral("Save bank as"), QFileDialog::AcceptSave, &LibraryWindow::saveBankAs);
    });
}

// Looks the name up anew for each tip: a named memory reads "Recall 7: Fat bass", one without a
// name just "Recall 7".
QString LibraryWindow::tipOf(const MemoryButtons& buttons, int slot) const {
    const int index = buttons.indexOf(slot);
    const std::string name = library_.NameOf(index);
    QString tip;
    for (const auto& row : kMemoryRows)
        if (buttons.arrayOf(slot) == row.array) tip = QLatin1String(row.verb);
    tip += ' ' + QString::number(index);
    if (!name.empty()) tip += QStringLiteral(": ") + Q(name);
    // A name is shown as it was typed, even where it looks like markup.
    return Qt::mightBeRichText(tip) ? QStringLiteral("<qt>%1</qt>").arg(tip.toHtmlEscaped()) : tip;
}

// Call it only for DragEnter, DragMove and Drop, the events the cast holds for. It accepts exactly
// one local file, so two files or a web address are turned down, and `path` is written only when
// it returns true. The file's type is not looked at here; importPatch finds out whether it can be
// read.
bool LibraryWindow::dropsPatch(QEvent* event, QString* path) const {
    const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile()) return false;
    *path = data->urls().first().toLocalFile();
    return true;
}

// Installed on both the window and the memory buttons, so each case first checks which of them the
// event is for. Returning true keeps the event from the watched widget; false lets it go on as
// usual.
bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    QString path;
    switch (event->type()) {
    case QEvent::ToolTip: {
        MemoryButtons* buttons = window_.memoryButtons();
        if (!buttons || watched != buttons) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const int slot = buttons->buttonAt(help->pos());
        if (slot < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The tip goes when the pointer leaves the button.
            QToolTip::showText(help->globalPos(), tipOf(*buttons, slot), buttons, buttons->buttonRect(slot));
        }
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched != &window_ || !dropsPatch(event, &path)) return false;
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop:
        if (watched != &window_ || !dropsPatch(event, &path)) return false;
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        importPatch(path);
        return true;
    default:
        return false;
    }
}

void LibraryWindow::nameMemory(int index) {
    // Closing the earlier dialog also deletes it, and dialog_, a QPointer, never dangles.
    if (dialog_) dialog_->close();
    auto* dialog = new QInputDialog(&window_);
    dialog->setObjectName(QStringLiteral("NameMemory"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Name memory %1").arg(index));
    dialog->setLabelText(QStringLiteral("Name of memory %1 (up to %2 characters; empty for none):")
                             .arg(index)
                             .arg(kMemoryNameMaxCharacters));
    dialog->setTextValue(Q(library_.NameOf(index)));
    // QInputDialog has no setting for a validator, so its line edit is fetched from among its
    // children.
    if (auto* field = dialog->findChild<QLineEdit*>()) field->setValidator(new NameValidator(field));
    // Sent only when the dialog is accepted, so cancelling leaves the name alone. Spaces at the
    // ends are trimmed first: a text of spaces only counts as empty, which means no name.
    connect(dialog, &QInputDialog::textValueSelected, this, [this, index](const QString& text) {
        if (auto problem = design_.NameMemory(index, S(text.trimmed())))
            ShowPanelMessage(QMessageBox::Warning,
                             QStringLiteral("Memory %1 keeps its name: %2.").arg(index).arg(Q(*problem)), &window_);
    });
    dialog_ = dialog;
    dialog->open();
}

// Tries this run's folder, then the one kept in the settings, then the folder of the bank. The
// kept one is checked because it may have been deleted or unmounted since.
QString LibraryWindow::patchFolder() const {
    if (!patchFolder_.isEmpty()) return patchFolder_;
    const QString remembered = remembered_.patchFolder ? remembered_.patchFolder() : QString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    return Q(FolderOf(library_.BankPath()));
}

// Keeps the folder, not the file: "/music/patches/bass.json" leaves "/music/patches". Import and
// export call it before touching the file, so the next dialog starts there even after a failure.
void LibraryWindow::patchFileUsed(const QString& path) {
    patchFolder_ = QFileInfo(path).absolutePath();
    if (remembered_.rememberPatchFolder) remembered_.rememberPatchFolder(patchFolder_);
}

// Returns as soon as the dialog is open; `picked` runs later, and not at all if the user cancels.
void LibraryWindow::chooseFile(const FileChoice& choice, std::function<void(const QString&)> picked) {
    if (dialog_) dialog_->close();
    auto* dialog = new QFileDialog(choice.over ? choice.over : &window_, choice.caption, choice.folder);
    dialog->setObjectName(QString::fromLatin1(choice.name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(choice.mode);
    // Opening takes only a file that exists, while saving must also take a new name.
    dialog->setFileMode(choice.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // When saving, the first filter also yields the default suffix: "Memory banks (*.TBR *.tbr)"
    // is cut after its first dot to "TBR *.tbr)", then at the space to "TBR".
    dialog->setNameFilters(choice.filters);
    if (!choice.suggested.isEmpty()) dialog->selectFile(choice.suggested);
    // The first filter's type, for a name typed without one.
    if (choice.mode == QFileDialog::AcceptSave)
        dialog->setDefaultSuffix(choice.filters.first().section('.', 1).section(' ', 0, 0).remove(')'));
    // `picked` is moved into the connection because it outlives this call. `choice` must not be
    // captured by reference, as callers pass a temporary.
    connect(dialog, &QFileDialog::fileSelected, this,
            [picked = std::move(picked)](const QString& path) { picked(path); });
    dialog_ = dialog;
    dialog->open();
    dialog->activateWindow();
}

// A file that cannot be read returns before design_.Import, which is what keeps the message's
// promise that the panel is as it was.
bool LibraryWindow::importPatch(const QString& path) {
    patchFileUsed(path);
    const PatchRead read = ReadPatchFile(S(path));
    if (!read.patch) {
        ShowPanelMessage(QMessageBox::Warning,
                         QStringLiteral("Could not import the patch file \"%1\": %2. The panel is as it was.")
                             .arg(path, Q(read.problem)),
                         &window_);
        return false;
    }
    design_.Import(read.patch->record, read.patch->name);
    return true;
}

bool LibraryWindow::exportPatch(const QString& path) {
    patchFileUsed(path);
    const int current = design_.Origin();
    // The patch comes from the panel but the name from its memory of origin, so a panel edited
    // since the recall is exported under that memory's name.
    if (auto problem = WritePatchFile(S(path), {library_.PanelPatch(), library_.NameOf(current)})) {
        ShowPanelMessage(QMessageBox::Warning, Q(*problem), &window_);
        return false;
    }
    return true;
}

// bankChosen_ is told only after the library has accepted the bank, so a refused path is not
// remembered for the next start. saveBankAs and newBank keep the same order.
bool LibraryWindow::openBank(const QString& path) {
    if (!library_.OpenBank(S(path))) return false;
    if (bankChosen_) bankChosen_(S(path));
    return true;
}

// The path is reported as chosen because the user goes on working in the bank saved under it.
bool LibraryWindow::saveBankAs(const QString& path) {
    if (!library_.SaveBankAs(S(path))) return false;
    if (bankChosen_) bankChosen_(S(path));
    return true;
}

// chooseBank turns the overwrite question off for this one, so the path of an existing file gets
// as far as NewBank, whose answer decides.
bool LibraryWindow::newBank(const QString& path) {
    if (!library_.NewBank(S(path))) return false;
    if (bankChosen_) bankChosen_(S(path));
    return true;
}

} // namespace tambrel
