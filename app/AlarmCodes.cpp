/*
 * Builds the alarm-code list from a static table on each call and shows it in an information box
 * through the given Prompter.
 */
#include "app/AlarmCodes.h"

#include "platform/Prompter.h"

QString AlarmCodesText() {
    // One-digit codes take two blanks after "=" so that the texts line up.
    static const char* const Lines[] = {
        "These are the standard Alarm codes for Glemo Chillers.",
        "Please consult your chiller's manual for exact meanings.",
        "",
        "1=  Condenser Hot",
        "2=  Low Freon",
        "3=  RTD Open",
        "4=  Push Reset",
        "5=  Interlock Switch",
        "6=  Fill Tank #1",
        "7=  Fill Tank #2",
        "8=  Low Flow",
        "9=  Fill Tank #3",
        "10= Phase Missing",
        "11= Phase Reversed",
        "12= Test Alarm",
        "13= Low AC Line Voltage",
        "14= Resistance Low",
        "15= Tank x too Hot",
        "",
    };
    QString text;
    // Each entry, the empty ones too, gets CR LF, so the first empty entry gives a blank line
    // after the intro and the last one a trailing blank line.
    for (const char* line : Lines) {
        text += QLatin1String(line);
        text += QLatin1String("\r\n");
    }
    return text;
}

void ShowAlarmCodes(Prompter& prompter) {
    prompter.Show(QStringLiteral("ALARM CODES"), AlarmCodesText(), Prompter::Icon::Information,
                  Prompter::Buttons::Ok);
}
