#pragma once

#include "platform/Prompter.h"

// Message boxes shown with QMessageBox, modal over the window the user is working in.
class QtPrompter : public Prompter {
public:
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
};
