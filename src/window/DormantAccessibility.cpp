#include "window/DormantAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>

#include <algorithm>
#include <vector>

namespace tambrel {

namespace {

bool gDormant = false;

// A widget's interface while nobody listens: it answers, but says nothing of its widget.
class StandIn final : public QAccessibleObject {
public:
    explicit StandIn(QObject* object) : QAccessibleObject(object) { all().push_back(this); }
    ~StandIn() override { std::erase(all(), this); }

    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }

    static std::vector<StandIn*>& all() {
        static std::vector<StandIn*> standIns;
        return standIns;
    }
};

QAccessibleInterface* StandInFor(const QString&, QObject* object) {
    return gDormant && object && object->isWidgetType() ? new StandIn(object) : nullptr;
}

// Wakes the interfaces once assistive technology listens: the stand-ins go from the toolkit's
// cache, and the next question about a widget makes its full interface.
class Waker final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (!active || !gDormant) return;
        gDormant = false;
        const std::vector<StandIn*> standIns = StandIn::all();
        for (StandIn* standIn : standIns)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(standIn));
    }
};

} // namespace

void KeepAccessibilityDormant() {
    static Waker waker;
    if (gDormant || QAccessible::isActive()) return;
    gDormant = true;
    static const bool installed = [] {
        QAccessible::installFactory(&StandInFor);
        QAccessible::installActivationObserver(&waker);
        return true;
    }();
    (void)installed;
}

bool AccessibilityDormant() { return gDormant; }

} // namespace tambrel
