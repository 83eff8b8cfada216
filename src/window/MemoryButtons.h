#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "panel/Controls.h"
#include "panel/Layout.h"
#include "window/DrawnButtons.h"

namespace tambrel {

// The Recall and Store buttons of the memories as one widget that draws them, each at its place of
// the layout and with the look of a plain button of the window's style, inside the group that holds
// both rows (the gaps between them are their groups', so the frames and captions show through).
// Each behaves as a button of its own:
// - The left mouse button clicks the button it went down on when it comes up there; it is drawn
//   down while the pointer is on it. The other buttons click nothing, and go on to the group.
// - Each is a stop of the Tab key, in the layout's order (the Recall row, then the Store row), and
//   so are the arrow keys (Right and Down to the next, Left and Up to the one before), as from one
//   plain button to the next; Space (on its release) and Enter press the one with the focus.
// - Assistive technology finds each as a button with its name and description, which it can press.
// - One Recall button may be marked: its number in the mark's colour and a bar along its foot.
class MemoryButtons final : public QWidget, public DrawnButtons {
public:
    // The buttons of `arrays` in the layout, in its order, in `parent`, the group around them all.
    MemoryButtons(std::vector<ButtonArray*> arrays, QWidget* parent);

    // The widget and its buttons at their places, at the scale of the window's style.
    void placeAll();

    // The slot of member `index` of the array `array`; -1 for none.
    int slotOf(std::string_view array, int index) const;
    const std::string& arrayOf(int slot) const { return at(slot).array->name(); }
    int indexOf(int slot) const { return at(slot).row->index; }

    // What assistive technology says of a button.
    void setButtonText(int slot, const QString& name, const QString& description);

    // The button drawn with the mark; -1 for none.
    void setMarked(int slot);
    int marked() const { return marked_; }
    // Where the mark's bar is drawn, in the widget's pixels; empty for none.
    QRect markRect() const;

    void setCurrentButton(int slot);

    int buttonCount() const override { return static_cast<int>(buttons_.size()); }
    QString buttonName(int slot) const override { return at(slot).name; }
    QString buttonDescription(int slot) const override { return at(slot).description; }
    QRect buttonRect(int slot) const override;
    int buttonAt(QPoint point) const override;
    int currentButton() const override { return current_; }
    bool buttonDown(int slot) const override { return slot == down_ && slot >= 0; }
    bool pressable() const override { return true; }
    void pressButton(int slot) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Button {
        const LayoutRow* row; // its place, caption and index in its array
        ButtonArray* array;
        QRect at;     // in the widget's pixels
        QString name; // for assistive technology
        QString description;
    };
    const Button& at(int slot) const { return buttons_.at(static_cast<std::size_t>(slot)); }
    void updateButton(int slot);
    void setDown(int slot);
    void setHovered(int slot);
    void paintButton(QPainter& painter, int slot);

    std::vector<Button> buttons_;
    int current_ = 0;  // the button with the focus while the widget has it
    int down_ = -1;    // the button drawn down
    int hovered_ = -1; // the button under the pointer
    int marked_ = -1;
    int mousePressed_ = -1; // the button the left mouse button went down on
    bool spacePressed_ = false;
};

} // namespace tambrel
