#pragma once
// Number texts shared by the trace, the views, the statistics and the server protocol.
// Every decimal text of the system goes through here so that one decimal separator
// (the user's, set once at start-up; '.' headless) and one rounding rule apply everywhere.

#include <orvek/kernel/KernelTypes.h>

#include <string>

namespace orvek {

// The decimal separator of the current kernel ('.' outside any kernel): the desktop program
// sets the user's one after start-up.
void SetDecimalSeparator(char separator);
char DecimalSeparator();

// `decimals` digits after the separator, halves rounded away from zero ("0.00", "0.0").
// Magnitudes of 1E18 and more are written in exponent form ("1.7E307").
std::string FormatFixed(double value, int decimals);
// The same with a given separator: '.' for texts that other programs read, such as the
// server protocol's times, whatever the user's separator.
std::string FormatFixed(double value, int decimals, char separator);

// The shortest text that reads back as the same double, with a point whatever the locale
// ("1", "1e+16", "1e-17"; "nan", "inf" and "-inf" as they are): for messages that must show
// a number exactly, such as the one that made a model error.
std::string ShortestText(double value);

// FormatFixed right-aligned in a field of `width` characters (wider when it does not fit).
std::string FormatFixedWidth(double value, int width, int decimals);

std::string ClockText12(double clock); // trace lines and error messages
std::string ClockText10(double clock); // the default-process warning
std::string Time10(double time);       // times inside trace lines

// Removes blanks and control characters at both ends.
std::string Trimmed(const std::string& text);

// Reads a number written with the current decimal separator; false when the whole
// trimmed text is not one number.
bool ParseNumber(const std::string& text, double& value);
bool ParseNumber(const std::string& text, double& value, char separator);

} // namespace orvek
