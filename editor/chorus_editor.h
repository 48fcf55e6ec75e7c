// The plug-in's editor window.
#pragma once

#include "host/gui/aeff_gui_editor.h"

class ChorusEditor : public AEffGUIEditor {
public:
    explicit ChorusEditor(AudioEffect* effect);

    void setParameter(VstInt32 index, float value) override;
};
