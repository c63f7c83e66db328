#pragma once

#include <QString>

class Prompter;

// The chiller's standard alarm codes as the Help menu lists them, every line ending in CR LF.
QString AlarmCodesText();

// One information box titled "ALARM CODES" with the list and an OK button.
void ShowAlarmCodes(Prompter& prompter);
