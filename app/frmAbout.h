#pragma once

#include <QByteArray>
#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The About box: program title, version, description and the release notes.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent);

    // Replaces the placeholder text of Text1 with the release notes (8-bit, lines ending CR LF).
    void SetNotes(const QByteArray& versionNotes);

private:
    void Load();

    QWidget* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPlainTextEdit* Text1;
    std::array<QFrame*, 2> Line1;
    QWidget* Image1;
    QPushButton* cmdOK;
};
