#pragma once

#include <QWidget>

namespace tambrel {

class PanelSlider;

// What assistive technology learns of the panel's own controls: a slider's value is the number it
// sends (so an envelope slider, Min at the top, does not read upside down), and the sequencer's
// mode buttons are radio buttons, as they look, though the panel rather than the toolkit keeps
// them exclusive. For the controls of `window`, once it is built.
void ServePanelAccessibility(QWidget& window);

// After the slider's value changed: assistive technology hears the number it sends now.
void TellAssistantsTheValue(PanelSlider& slider);

} // namespace tambrel
