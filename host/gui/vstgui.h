// Everything an editor built on the toolkit uses.
#pragma once

#include "host/gui/aeff_gui_editor.h"
#include "host/gui/bitmap.h"
#include "host/gui/control.h"
#include "host/gui/draw_context.h"
#include "host/gui/frame.h"
#include "host/gui/geometry.h"
#include "host/gui/knob.h"
#include "host/gui/on_off_button.h"
#include "host/gui/param_display.h"
#include "host/gui/splash_screen.h"
