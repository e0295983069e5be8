#pragma once

struct SearchReport;
class QWidget;

// The responders the last search skipped, with why, in a small window of
// plain text that stays until the user closes it (opened without an event
// loop of its own).
void showSkipDetails(QWidget *window, const SearchReport &report);
