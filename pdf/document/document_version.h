// The version an input document declares: its header's, or its catalog's
// /Version where that is higher (a document updated in place raises its
// version in the catalog and keeps its first header).
#pragma once

#include <string_view>

class PdfValue;

// "1.7" as 17; 0 for anything but 1.0 to 1.7 and 2.0.
int VersionTenths(std::string_view text);

// The higher of the header's version and the catalog's /Version (a name,
// resolved by the caller), in tenths; 0 when neither reads as a version.
int EffectiveVersion(std::string_view header, const PdfValue* catalogVersion);
