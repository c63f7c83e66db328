#pragma once

#include "platform/Prompter.h"

// Message boxes shown with QMessageBox, modal over the whole application.
class QtPrompter : public Prompter {
public:
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    void Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
             Answered answered) override;
};
