#pragma once

#include <QString>

// Modal message boxes: a fixed title, a text whose line breaks are CR LF, an icon and a set of buttons.
class Prompter {
public:
    enum class Icon { None, Information, Exclamation, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, RetryCancel };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    virtual ~Prompter() = default;
    virtual Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) = 0;
};
