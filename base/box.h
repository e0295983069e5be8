#pragma once

#include <QString>

#include <chrono>

// One box as the program knows it: what its description says and where it
// was heard. The commands take its address, renderer port and name; the
// list of boxes keeps the rest.
struct Box
{
    // How the program learnt of it.
    enum class Heard {
        Search, // an answer to a search
        Late, // an answer after the search's silence
        Announced, // an ssdp:alive while the window runs
        Typed, // an address the user typed, asked directly
    };
    // Whether it has the Orvex web application, once that is known.
    enum class Kind { Unknown, Orvex, Other };

    QString identity; // the UDN of its description; its LOCATION when it has none
    QString name;
    QString address; // the address its datagram came from, dotted IPv4
    QString port; // the renderer port, for the DLNA commands; may be empty
    QString location; // its description's address
    Heard heard = Heard::Search;
    Kind kind = Kind::Unknown;
    bool present = true; // it answers; false once it said goodbye or went quiet
    std::chrono::seconds maxAge { 1800 }; // how long it counts as there without a word
};
