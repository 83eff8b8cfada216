#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QVariant>

#include <functional>

#include "design/SoundDesign.h"
#include "midi/OutputPort.h"
#include "window/PanelWindow.h"

namespace tambrel {

// The window's side of sound design: the keys and menu entries of undo, redo, compare, sending
// the whole patch, mutating and the locks; the gestures on the patch's controls, told to the
// core as they begin and end; the caption and the locked groups' titles. The mutation amount and
// the locks are remembered with the user's settings.
class DesignActions final : public QObject {
public:
    using OutputStateOf = std::function<OutputState()>;
    using Remembered = std::function<QVariant(const char* key)>;
    using Remember = std::function<void(const char* key, const QVariant& value)>;

    DesignActions(PanelWindow& window, SoundDesign& design, OutputStateOf output, Remembered remembered = {},
                  Remember remember = {}, QObject* parent = nullptr);
    ~DesignActions() override;

    // Starts watching the application's events for the gestures on the window's controls.
    void install();
    // The caption for the panel and the output as they stand.
    void refreshCaption();
    // What the caption tells after the output's state: the MIDI input's.
    void setCaptionTail(std::function<std::string()> tail) {
        tail_ = std::move(tail);
        refreshCaption();
    }
    // The context menu's entries for the point `at` of the screen (a group there offers its lock).
    void fill(QMenu& menu, const QPoint& at);

    QAction& undoAction() { return undo_; }
    QAction& redoAction() { return redo_; }
    QAction& compareAction() { return compare_; }

    static constexpr const char* kMutationAmountKey = "design/mutationAmount";
    static constexpr const char* kLockedKey = "design/locked";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshTitles();
    void setLocked(std::string_view group, bool locked);
    void postTouched();

    PanelWindow& window_;
    SoundDesign& design_;
    OutputStateOf output_;
    std::function<std::string()> tail_;
    Remember remember_;
    QAction undo_, redo_, compare_, send_, mutate_, backToSession_;
    bool touchedPosted_ = false;
};

} // namespace tambrel
