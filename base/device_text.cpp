/*
 * Shortens device text for messages, never splitting a surrogate pair, and escapes text for
 * rich-text widgets.
 */
#include "base/device_text.h"

QString quoted(const QString &text)
{
    if (text.size() <= MaxQuotedChars)
        return text;
    qsizetype cut = MaxQuotedChars;
    // Keeping 200 would split a pair that starts at index 199, so the cut falls back to 199
    // characters before the ellipsis.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString richTextOf(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
