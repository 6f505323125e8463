// A PDF text string (PDFDocEncoding, UTF-16BE or UTF-8 with their byte
// order marks) as UTF-8 that XML may carry: characters XML cannot hold
// (controls but tab and line ends, unpaired surrogates) are left out.
#pragma once

#include <string>
#include <string_view>

std::string TextStringToUtf8(std::string_view bytes);
