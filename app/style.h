#pragma once

#include <QRgb>

class QApplication;

// The window's colours, each named for what it is used for. Every text colour
// is at least 4.5 times as light (or dark) as the grounds it is drawn on.
namespace colours {

inline constexpr QRgb Window = 0xff121214; // page ground
inline constexpr QRgb Base = 0xff1c1c1e; // lists, fields, closed combo boxes
inline constexpr QRgb Button = 0xff26262a;
inline constexpr QRgb ButtonHover = 0xff34343a;
inline constexpr QRgb Border = 0xff3a3a40;
inline constexpr QRgb HoverBorder = 0xff9a9aa2; // the pointer is over it
inline constexpr QRgb Text = 0xffe6e6e6;
inline constexpr QRgb DisabledText = 0xff8f8f8f;
inline constexpr QRgb GreyText = 0xff9e9e9e; // boxes that are gone or other renderers
inline constexpr QRgb Accent = 0xff4fc3f7; // keyboard focus, the chosen row, the current tab
inline constexpr QRgb OnAccent = 0xff000000;
inline constexpr QRgb HoverRow = 0xff223240; // a row under the pointer in the device list
inline constexpr QRgb TabGround = 0xff1f1f23;
inline constexpr QRgb TabText = 0xffd0d0d0;
inline constexpr QRgb StatusGround = 0xff0c0c0e;
inline constexpr QRgb StatusBorder = 0xff2c2c30;
// The header: the banner's title is blue, which needs a light ground, and its
// notices red, which needs a dark one.
inline constexpr QRgb HeaderGround = 0xffdcebf5;
inline constexpr QRgb TitleGround = HeaderGround;
inline constexpr QRgb NoticeGround = 0xff0c0c0e;
inline constexpr QRgb HeaderLink = 0xff0b57a4; // the Cancel link on the header

} // namespace colours

// The window's look: Fusion with a dark palette and light-blue highlights.
void applyStyle(QApplication &app);

// The contrast of two colours as WCAG measures it, from 1 to 21.
double contrastRatio(QRgb a, QRgb b);
