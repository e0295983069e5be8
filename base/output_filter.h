#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// What the browser engine's processes write to standard error, made safe to
// show: lines without control characters or escape sequences (a page can make
// the engine log text of its own choosing), each cut to a bounded length, and
// at most a few lines a second, the rest counted in one line.
class OutputFilter
{
public:
    using Clock = std::chrono::steady_clock;

    // Lines shown in one second at most; a longer line is cut.
    static constexpr int LinesPerSecond = 20;
    static constexpr std::size_t MaxLineBytes = 1024;

    // The lines that may be shown of what arrived, each with its line end.
    std::vector<std::string> feed(std::string_view bytes, Clock::time_point now = Clock::now());
    // What is left at the end: a last line without its break, and the count
    // of what was left out.
    std::vector<std::string> finish(Clock::time_point now = Clock::now());

private:
    void line(std::string text, Clock::time_point now, std::vector<std::string> &out);
    void newSecond(Clock::time_point now, std::vector<std::string> &out);

    std::string m_partial;
    bool m_cut = false; // the line under way is past its bound
    Clock::time_point m_second {};
    int m_shown = 0;
    long m_leftOut = 0;
};

// A line of device or engine text without its escape sequences (CSI, OSC and
// the like) and without any other control character.
std::string withoutControls(std::string_view text);
