#pragma once

#include <QString>

// What the user can do about a failure, in one short line for the error box
// under its text and its box line; empty when there is nothing useful to say.
// `refresh`: the failure came while the box's state was read, where a refused
// connection or a missing page means that the box is not an Orvex box.
QString adviceFor(const QString &failure, bool refresh = false);

// A refresh that fails this way shows that the box has no Orvex web
// application: port 80 refuses the connection, or "/orvex" answers 404. A
// time-out is not that: the box may be asleep or slow.
bool meansNotOrvex(const QString &failure);
