// The new name of a field that cannot join the field of its name: its
// partial name with "#" and a number appended, the smallest from 2 up that
// no field of the same parent has yet ("Name", "Name#2", "Name#3", ...).
#pragma once

#include <memory>
#include <string>
#include <string_view>

class PdfValue;

// The bytes of a partial name (as the string decodes to) with "#n"
// appended; a UTF-16 name gets the suffix in UTF-16 too.
std::string SuffixedName(std::string_view name, int n);
// A /T string that decodes to the given bytes.
std::unique_ptr<PdfValue> TitleValue(std::string_view name);
