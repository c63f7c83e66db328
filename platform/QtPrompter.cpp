#include "platform/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

QMessageBox::Icon BoxIcon(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(Prompter::Buttons buttons) {
    switch (buttons) {
    case Prompter::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Prompter::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Prompter::Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Prompter::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// The first button of each set is the default, as the texts of the questions expect.
QMessageBox::StandardButton DefaultButton(Prompter::Buttons buttons) {
    switch (buttons) {
    case Prompter::Buttons::YesNo:
        return QMessageBox::Yes;
    case Prompter::Buttons::RetryCancel:
        return QMessageBox::Retry;
    default:
        return QMessageBox::Ok;
    }
}

// Closing a box without a button counts as its last button (Cancel, No, or the only OK).
Prompter::Answer ClosedAnswer(Prompter::Buttons buttons) {
    switch (buttons) {
    case Prompter::Buttons::OkCancel:
    case Prompter::Buttons::RetryCancel:
        return Prompter::Answer::Cancel;
    case Prompter::Buttons::YesNo:
        return Prompter::Answer::No;
    case Prompter::Buttons::Ok:
        break;
    }
    return Prompter::Answer::Ok;
}

// A box over the window the user is working in; chiller text and file names may hold '<' and '&'.
QMessageBox* NewBox(const QString& title, const QString& text, Prompter::Icon icon,
                    Prompter::Buttons buttons) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = new QMessageBox(BoxIcon(icon), title, shown, BoxButtons(buttons), parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(DefaultButton(buttons));
    return box;
}

Prompter::Answer AnswerOf(const QMessageBox& box, Prompter::Buttons buttons) {
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return Prompter::Answer::Ok;
    case QMessageBox::Cancel:
        return Prompter::Answer::Cancel;
    case QMessageBox::Yes:
        return Prompter::Answer::Yes;
    case QMessageBox::No:
        return Prompter::Answer::No;
    case QMessageBox::Retry:
        return Prompter::Answer::Retry;
    default:
        return ClosedAnswer(buttons);
    }
}

} // namespace

Prompter::Answer QtPrompter::Show(const QString& title, const QString& text, Icon icon, Buttons buttons) {
    const std::unique_ptr<QMessageBox> box(NewBox(title, text, icon, buttons));
    box->exec();
    return AnswerOf(*box, buttons);
}

void QtPrompter::Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
                     Answered answered) {
    QMessageBox* box = NewBox(title, text, icon, buttons);
    // Modal as a box that waits, but the caller's handler has ended: the answer comes through `finished`.
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered = std::move(answered)](int) {
        if (answered)
            answered(AnswerOf(*box, buttons));
    });
    box->show();
}
