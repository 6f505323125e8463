// Dates as the document information dictionary writes them
// ("D:20081023140501+02'00'") and as an XMP packet writes the same instant
// ("2008-10-23T14:05:01+02:00").
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The local time of now as a PDF date with its offset from UTC; empty when
// the system cannot break the time down.
std::string PdfDateText(std::time_t now);

// The same instant as a PDF date in the ISO 8601 form XMP uses. Missing
// parts take their defaults (month and day 1, time 0); a date without an
// offset stays without one, as it is unknown. Nothing when the text is no
// PDF date.
std::optional<std::string> XmpDateOf(std::string_view pdfDate);
