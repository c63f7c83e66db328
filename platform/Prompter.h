#pragma once

#include <QString>

#include <functional>

// Modal message boxes: a fixed title, a text whose line breaks are CR LF, an icon and a set of buttons.
class Prompter {
public:
    enum class Icon { None, Information, Exclamation, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, RetryCancel };
    enum class Answer { Ok, Cancel, Yes, No, Retry };
    using Answered = std::function<void(Answer)>;

    virtual ~Prompter() = default;
    // Shows the box and returns the answer: for questions before anything runs (Start's checks, the file
    // dialogs' questions), where the caller cannot go on without it.
    virtual Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) = 0;
    // Shows the box and returns at once; `answered` (may be empty) gets the answer when the user gives it,
    // never inside this call. What runs meanwhile goes on: a run asks its boxes so.
    virtual void Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
                     Answered answered) = 0;
};
