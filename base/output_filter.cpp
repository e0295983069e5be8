/*
 * Cleans and paces the browser engine's standard error. feed splits the incoming bytes into lines
 * and cuts overlong ones; line lets through at most LinesPerSecond lines per second and counts the
 * rest; withoutControls strips escape sequences and control bytes from every line it lets through.
 * A line without its break waits in m_partial across feed calls. finish flushes that line and the
 * pending count.
 */
#include "base/output_filter.h"
#include "base/text_rules.h"

#include <utility>

std::string withoutControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0x1B && i + 1 < text.size()) {
            const char kind = text[i + 1];
            if (kind == '[') {
                // CSI: parameters, then one final byte from @ to ~.
                i += 2;
                // An unterminated CSI swallows everything to the end of this chunk; the for loop's
                // ++i then steps past the final byte.
                while (i < text.size() && !(text[i] >= '@' && text[i] <= '~'))
                    ++i;
                continue;
            }
            if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
                // OSC and the other strings: up to BEL or ESC \.
                i += 2;
                while (i < text.size() && text[i] != '\x07'
                    && !(text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '\\'))
                    ++i;
                if (i < text.size() && text[i] == '\x1B')
                    ++i;
                continue;
            }
            ++i; // a two-byte sequence
            continue;
        }
        // C1 controls as UTF-8 (U+0080 to U+009F: C2 80 to C2 9F).
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Drops both bytes of the C1 control: the lead byte here, the second through the
            // loop's ++i.
            ++i;
            continue;
        }
        if (isAsciiControl(c) && c != '\t')
            continue;
        out += char(c);
    }
    return out;
}

void OutputFilter::newSecond(Clock::time_point now, std::vector<std::string> &out)
{
    // m_second starts at the clock's zero, so the first call normally opens a new second.
    if (now - m_second < std::chrono::seconds(1))
        return;
    // The count for a full second is reported only when a later feed or line arrives, not by a
    // timer.
    if (m_leftOut > 0)
        out.push_back(
            "orvex-manager: " + std::to_string(m_leftOut) + " more line(s) of the browser engine's output left out\n");
    m_second = now;
    m_shown = 0;
    m_leftOut = 0;
}

void OutputFilter::line(std::string text, Clock::time_point now, std::vector<std::string> &out)
{
    newSecond(now, out);
    // With 25 lines inside one second, 20 are shown and 5 counted, then reported as "5 more
    // line(s)" by the first call a second or more later.
    if (m_shown >= LinesPerSecond) {
        ++m_leftOut;
        return;
    }
    ++m_shown;
    out.push_back(withoutControls(text) + '\n');
}

std::vector<std::string> OutputFilter::feed(std::string_view bytes, Clock::time_point now)
{
    std::vector<std::string> out;
    newSecond(now, out);
    for (const char c : bytes) {
        if (c == '\n') {
            // When a line was cut, its newline only clears m_cut; m_partial is empty then, so
            // nothing more is shown. Otherwise even an empty line is shown.
            if (!std::exchange(m_cut, false) || !m_partial.empty())
                line(std::exchange(m_partial, {}), now, out);
            continue;
        }
        // The check comes when a 1025th byte arrives, so a line of exactly 1024 bytes followed by
        // its break is shown whole.
        if (m_partial.size() >= MaxLineBytes) {
            // A line past its bound is shown cut, once; the rest of it goes.
            if (!m_cut) {
                line(std::exchange(m_partial, {}) + "...", now, out);
                m_cut = true;
            }
            continue;
        }
        // After the cut m_partial is empty, so the size check above no longer applies and this
        // guard drops the rest of the line.
        if (!m_cut)
            m_partial += c;
    }
    return out;
}

std::vector<std::string> OutputFilter::finish(Clock::time_point now)
{
    std::vector<std::string> out;
    if (!m_partial.empty())
        line(std::exchange(m_partial, {}), now, out);
    // finish does not call newSecond, so the count is reported here whether or not the second is
    // over.
    if (m_leftOut > 0) {
        out.push_back(
            "orvex-manager: " + std::to_string(m_leftOut) + " more line(s) of the browser engine's output left out\n");
        m_leftOut = 0;
    }
    return out;
}
