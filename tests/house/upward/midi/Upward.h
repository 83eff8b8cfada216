#pragma once

// A MIDI routine that reaches up into the window: the house check must refuse it.
#include "midi/Midi.h"
#include "window/PanelWindow.h"
